#include "webapi.h"

#include "examples.h"
#include "optioncompare.h"
#include "programfile.h"
#include "run.h"

#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <array>
#include <cstring>

namespace WebApi {

// Scripts, styles and pictures from this server only, nothing inline, no
// frames around the page and nowhere to post a form to.
const QByteArray contentSecurityPolicy =
    "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self' data:; connect-src 'self'; "
    "base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

const QByteArray jsonType = "application/json";

namespace {
Headers headersOf(const QByteArray &type, bool api)
{
    return {{"Content-Type", type},
            {"Content-Security-Policy", contentSecurityPolicy},
            {"X-Content-Type-Options", "nosniff"},
            {"Referrer-Policy", "no-referrer"},
            {"Cross-Origin-Resource-Policy", "same-origin"},
            // An answer is computed for one request: nothing keeps it.
            // The page's files are asked again whenever the program changes.
            {"Cache-Control", api ? "no-store" : "no-cache"}};
}
} // namespace

Response respond(int status, const QByteArray &type, const QByteArray &body, bool api)
{
    Response r;
    r.status = status;
    r.body = body;
    // Every answer of the API has the same headers: built once, shared.
    static const Headers apiHeaders = headersOf(jsonType, true);
    r.headers = api && type == jsonType ? apiHeaders : headersOf(type, api);
    return r;
}

Response json(const QJsonDocument &doc)
{
    return respond(200, jsonType, doc.toJson(QJsonDocument::Indented), true);
}

Response error(int status, const QString &sentence)
{
    return respond(status, jsonType,
                   QJsonDocument(QJsonObject{{"error", sentence}}).toJson(QJsonDocument::Compact), true);
}

Response wrongMethod(const QByteArray &allowed)
{
    Response r = error(
        405, QStringLiteral("This address answers %1 requests only.").arg(QString::fromLatin1(allowed)));
    r.headers.append(qMakePair(QByteArray("Allow"), allowed));
    return r;
}

// A name the client sent, as an error sentence quotes it: short, and with
// its control characters written out so that the sentence stays one line.
QString quoted(const QString &name)
{
    QString out;
    for (const QChar c : name.left(40)) {
        const char16_t u = c.unicode();
        if (u < 0x20 || (u >= 0x7f && u <= 0x9f) || u == 0x2028 || u == 0x2029)
            out += QStringLiteral("\\u%1").arg(uint(u), 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

// The body of a POST as a JSON object with none but `fields`, or the reason it is not.
bool readObject(const QByteArray &body, const QStringList &fields, QJsonObject *object, QString *why)
{
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isObject()) {
        *why = QStringLiteral("The request body is not a JSON object.");
        return false;
    }
    *object = doc.object();
    for (auto it = object->constBegin(); it != object->constEnd(); ++it)
        if (!fields.contains(it.key())) {
            *why = QStringLiteral("Unknown field \"%1\"; the fields are %2.")
                       .arg(quoted(it.key()), fields.join(QStringLiteral(", ")));
            return false;
        }
    return true;
}

namespace {

// The fields of a run's body, and its options as the command line spells
// them, each read into its flag of optionFlags.
const QStringList runFields = {"program", "options", "lite", "layout"};
const QStringList optionNames = {"forwarding", "branch-prediction", "delayed-branch", "dependence"};

std::array<bool *, 4> optionFlags(RunOptions &o)
{
    return {&o.forwarding, &o.branchPrediction, &o.delayedBranch, &o.dependence};
}

// The program's text as tavrin-cli takes a file's bytes: decoded, a byte
// order mark dropped (its lines are split as the editor splits them by
// programLines, or by computeRunOfText as it runs).
bool readProgram(const QJsonObject &o, QString *text, QString *why)
{
    const QJsonValue v = o.value(QStringLiteral("program"));
    if (!v.isString()) {
        *why = QStringLiteral("The field \"program\" must be a string holding the program's text.");
        return false;
    }
    const ProgramFile::ReadResult read = ProgramFile::decode(v.toString().toUtf8());
    if (!read.ok) {
        *why = QStringLiteral("The program cannot be read: %1.").arg(read.error);
        return false;
    }
    *text = read.text;
    return true;
}

bool readFlag(const QJsonObject &o, const QString &name, bool *flag, QString *why)
{
    const QJsonValue v = o.value(name);
    if (v.isUndefined())
        return true;
    if (!v.isBool()) {
        *why = QStringLiteral("The field \"%1\" must be true or false.").arg(name);
        return false;
    }
    *flag = v.toBool();
    return true;
}

Response run(const QByteArray &body)
{
    RunRequest r;
    QString why;
    if (!readPlainRunRequest(body, &r) && !readRunRequest(body, &r, &why))
        return error(400, why);
    const RevealedTable table =
        computeRunOfText(r.program, r.options, r.lite ? PipelineBuild::Lite : PipelineBuild::Full);
    return respond(200, jsonType, toJsonText(table, r.layout), true);
}

// Reads the plain bodies readPlainRunRequest takes, from `at` on; each step
// false where the body is anything else.
class PlainReader
{
public:
    explicit PlainReader(const QByteArray &body)
        : at(body.constData())
        , end(body.constData() + body.size())
    {
    }

    void skipSpace()
    {
        while (at != end && (*at == ' ' || *at == '\n' || *at == '\r' || *at == '\t'))
            ++at;
    }
    bool take(char c)
    {
        skipSpace();
        if (at == end || *at != c)
            return false;
        ++at;
        return true;
    }
    bool atEnd()
    {
        skipSpace();
        return at == end;
    }
    // A string of printable ASCII; its escapes other than \u read into `out`.
    bool string(QByteArray *out)
    {
        if (!take('"'))
            return false;
        out->clear();
        const char *from = at;
        for (; at != end; ++at) {
            const char c = *at;
            if (c < 0x20 || c > 0x7e)
                return false;
            if (c == '"') {
                out->append(from, at - from);
                ++at;
                return true;
            }
            if (c != '\\')
                continue;
            out->append(from, at - from);
            if (++at == end)
                return false;
            switch (*at) {
            case '"':
            case '\\':
            case '/':
                out->append(*at);
                break;
            case 'b':
                out->append('\b');
                break;
            case 'f':
                out->append('\f');
                break;
            case 'n':
                out->append('\n');
                break;
            case 'r':
                out->append('\r');
                break;
            case 't':
                out->append('\t');
                break;
            default:
                return false;
            }
            from = at + 1;
        }
        return false;
    }
    bool flag(bool *value)
    {
        skipSpace();
        if (end - at >= 4 && std::memcmp(at, "true", 4) == 0) {
            at += 4;
            *value = true;
            return true;
        }
        if (end - at >= 5 && std::memcmp(at, "false", 5) == 0) {
            at += 5;
            *value = false;
            return true;
        }
        return false;
    }
    // The members of an object, each once and named in `names` (the index
    // of its name to `member`, which reads its value).
    template <class Member> bool object(const QStringList &names, Member member)
    {
        if (!take('{'))
            return false;
        if (take('}'))
            return true;
        unsigned seen = 0;
        QByteArray name;
        do {
            if (!string(&name) || !take(':'))
                return false;
            const qsizetype index = names.indexOf(QLatin1String(name));
            if (index < 0 || (seen & (1u << index)) || !member(index))
                return false;
            seen |= 1u << index;
        } while (take(','));
        return take('}');
    }

private:
    const char *at;
    const char *const end;
};

} // namespace

bool readPlainRunRequest(const QByteArray &body, RunRequest *request)
{
    PlainReader in(body);
    RunRequest r;
    bool program = false;
    QByteArray programText, text;
    const bool read = in.object(runFields, [&](qsizetype field) {
        switch (field) {
        case 0:
            program = in.string(&programText);
            return program;
        case 1: {
            const std::array<bool *, 4> flags = optionFlags(r.options);
            return in.object(optionNames, [&](qsizetype option) { return in.flag(flags[size_t(option)]); });
        }
        case 2:
            return in.flag(&r.lite);
        default:
            if (!in.string(&text))
                return false;
            r.layout = text == "instructions" ? DiagramLayout::InstructionRows : DiagramLayout::StageRows;
            return text == "stages" || text == "instructions";
        }
    });
    if (!read || !in.atEnd() || !program || (!r.options.allowed() && !r.lite))
        return false;
    // printable ASCII, so its UTF-8 decoding is its Latin-1
    r.program = QString::fromLatin1(programText);
    *request = std::move(r);
    return true;
}

bool readRunRequest(const QByteArray &body, RunRequest *request, QString *why)
{
    QJsonObject o;
    RunRequest r;
    if (!readObject(body, runFields, &o, why) || !readProgram(o, &r.program, why))
        return false;

    const QJsonValue givenOptions = o.value(QStringLiteral("options"));
    if (!givenOptions.isUndefined()) {
        if (!givenOptions.isObject()) {
            *why = QStringLiteral("The field \"options\" must be an object of true or false values.");
            return false;
        }
        const QJsonObject given = givenOptions.toObject();
        for (auto it = given.constBegin(); it != given.constEnd(); ++it)
            if (!optionNames.contains(it.key())) {
                *why = QStringLiteral("Unknown option \"%1\"; the options are %2.")
                           .arg(quoted(it.key()), optionNames.join(QStringLiteral(", ")));
                return false;
            }
        const std::array<bool *, 4> flags = optionFlags(r.options);
        for (int i = 0; i < optionNames.size(); ++i)
            if (!readFlag(given, optionNames[i], flags[size_t(i)], why)) {
                *why = QStringLiteral("The option \"%1\" must be true or false.").arg(optionNames[i]);
                return false;
            }
    }
    if (!readFlag(o, QStringLiteral("lite"), &r.lite, why))
        return false;
    const QJsonValue layoutValue = o.value(QStringLiteral("layout"));
    const QString layoutName = layoutValue.isUndefined() ? QStringLiteral("stages") : layoutValue.toString();
    if (layoutName != QLatin1String("stages") && layoutName != QLatin1String("instructions")) {
        *why = QStringLiteral("The field \"layout\" must be \"stages\" or \"instructions\".");
        return false;
    }
    if (!r.options.allowed() && !r.lite) {
        *why = QStringLiteral("The options branch-prediction and delayed-branch exclude each other.");
        return false;
    }
    r.layout = layoutName == QLatin1String("instructions") ? DiagramLayout::InstructionRows
                                                           : DiagramLayout::StageRows;
    *request = std::move(r);
    return true;
}

namespace {

Response compare(const QByteArray &body)
{
    QJsonObject o;
    QString why;
    QString program;
    if (!readObject(body, {"program"}, &o, &why) || !readProgram(o, &program, &why))
        return error(400, why);
    return json(QJsonDocument(compareToJson(compareOptionSets(programLines(program)))));
}

Response examples()
{
    QJsonArray list;
    for (const bool lite : {false, true})
        for (const Example &e : lite ? Examples::lite() : Examples::all())
            list.append(QJsonObject{{"name", e.fileName},
                                    {"title", e.title},
                                    {"summary", e.summary},
                                    {"program", e.text},
                                    {"lite", lite}});
    return json(QJsonDocument(QJsonObject{{"examples", list}}));
}

} // namespace

bool isLabPage(const QString &name)
{
    return name == QLatin1String("lab") || name == QLatin1String("teacher")
           || name.startsWith(QLatin1String("lab-"));
}

Response pageFile(const QByteArray &path, bool lab)
{
    static const QRegularExpression plainName(QStringLiteral("^/([a-z0-9-]+)\\.(html|css|js|svg)$"));
    const QString name = path == "/" ? QStringLiteral("/index.html") : QString::fromLatin1(path);
    const QRegularExpressionMatch m = plainName.match(name);
    QFile file(QStringLiteral(":/tavrin-web") + name);
    if (!m.hasMatch() || (!lab && isLabPage(m.captured(1))) || !file.open(QIODevice::ReadOnly))
        return error(404, QStringLiteral("There is nothing at this address."));
    const QString ext = m.captured(2);
    const QByteArray type = ext == QLatin1String("html")  ? "text/html; charset=utf-8"
                            : ext == QLatin1String("css") ? "text/css; charset=utf-8"
                            : ext == QLatin1String("js")  ? "text/javascript; charset=utf-8"
                                                          : "image/svg+xml";
    return respond(200, type, file.readAll(), false);
}

QByteArray Response::header(const QByteArray &name) const
{
    for (const auto &h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    return {};
}

bool isRun(const Request &request)
{
    return request.method == "POST" && (request.path == "/api/run" || request.path == "/api/compare");
}

Response tooManyRuns(int perSecond)
{
    Response r =
        error(429, QStringLiteral("Too many runs from this address: at most %1 a second.").arg(perSecond));
    r.headers.append(qMakePair(QByteArray("Retry-After"), QByteArray("1")));
    return r;
}

Response tooLarge()
{
    return error(413, QStringLiteral("The request body is larger than 64 KiB."));
}

QByteArray serialize(const Response &response, bool closing)
{
    static const QHash<int, QByteArray> reasons = {{200, "OK"},
                                                   {400, "Bad Request"},
                                                   {401, "Unauthorized"},
                                                   {403, "Forbidden"},
                                                   {404, "Not Found"},
                                                   {405, "Method Not Allowed"},
                                                   {413, "Payload Too Large"},
                                                   {429, "Too Many Requests"},
                                                   {500, "Internal Server Error"},
                                                   {503, "Service Unavailable"}};
    // one allocation: the headers' room is counted before the body is copied in
    qsizetype room = 64 + response.body.size();
    for (const auto &h : response.headers)
        room += h.first.size() + h.second.size() + 4;
    QByteArray out;
    out.reserve(room + (closing ? 19 : 0));
    out.append("HTTP/1.1 ").append(QByteArray::number(response.status)).append(' ');
    out.append(reasons.value(response.status, "Unknown")).append("\r\n");
    for (const auto &h : response.headers)
        out.append(h.first).append(": ").append(h.second).append("\r\n");
    out.append("Content-Length: ").append(QByteArray::number(response.body.size())).append("\r\n");
    if (closing)
        out.append("Connection: close\r\n");
    out.append("\r\n").append(response.body);
    return out;
}

Response handle(const Request &request)
{
    const QByteArray &path = request.path;
    const bool post = request.method == "POST";
    if (path == "/api/run" || path == "/api/compare") {
        if (!post)
            return wrongMethod("POST");
        if (request.body.size() > MaxBodyBytes)
            return tooLarge();
        return path == "/api/run" ? run(request.body) : compare(request.body);
    }
    if (path == "/api/examples")
        return request.method == "GET" ? examples() : wrongMethod("GET");
    Response r = pageFile(path, false);
    if (r.status == 200 && request.method != "GET")
        return wrongMethod("GET");
    return r;
}

} // namespace WebApi
