// Fuzzes tavrin-web's request handler with whatever a client may send: the
// input is a method line, a path line, header lines up to a blank one and a
// body. Every answer must carry its type and the security headers; every
// refusal is a JSON {"error"} of one sentence; a run or a comparison that
// succeeds is a JSON object no cache keeps; only the API and the page's
// plain file names ever answer 200; and a run's body read in one pass is
// read as the JSON document reads it.

#include "fuzzcheck.h"
#include "webapi.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QRegularExpression>

#include <cstdint>

namespace {

// The next line of `in` from `*at`, without its "\n".
QByteArray takeLine(const QByteArray &in, qsizetype *at)
{
    const qsizetype end = in.indexOf('\n', *at);
    const QByteArray line = in.mid(*at, end < 0 ? -1 : end - *at);
    *at = end < 0 ? in.size() : end + 1;
    return line;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    QLoggingCategory::setFilterRules(QStringLiteral("tavrin.pipeline.debug=false"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 2 * WebApi::MaxBodyBytes)
        return 0;
    const QByteArray in(reinterpret_cast<const char *>(data), qsizetype(size));
    qsizetype at = 0;
    WebApi::Request request;
    request.method = takeLine(in, &at);
    request.path = takeLine(in, &at);
    for (QByteArray line = takeLine(in, &at); !line.isEmpty() && at < in.size(); line = takeLine(in, &at)) {
        const qsizetype colon = line.indexOf(':');
        request.headers.append({line.left(colon), colon < 0 ? QByteArray() : line.mid(colon + 1).trimmed()});
    }
    request.body = in.mid(at);

    // A run's body read in one pass is read as the JSON document reads it;
    // whatever that pass leaves is the document's to answer.
    WebApi::RunRequest plain;
    if (WebApi::readPlainRunRequest(request.body, &plain)) {
        WebApi::RunRequest read;
        QString why;
        FUZZ_CHECK(WebApi::readRunRequest(request.body, &read, &why));
        FUZZ_CHECK(plain.program == read.program && plain.options == read.options && plain.lite == read.lite
                   && plain.layout == read.layout);
    }

    const WebApi::Response r = WebApi::handle(request);
    FUZZ_CHECK(!r.header("Content-Type").isEmpty());
    FUZZ_CHECK(r.header("X-Content-Type-Options") == "nosniff");
    FUZZ_CHECK(r.header("Content-Security-Policy").contains("script-src 'self'"));
    FUZZ_CHECK(!r.header("Content-Security-Policy").contains("unsafe-inline"));

    // Nothing the client sent reaches the head of the answer.
    const QByteArray wire = WebApi::serialize(r);
    FUZZ_CHECK(wire.startsWith("HTTP/1.1 " + QByteArray::number(r.status) + ' '));
    for (const auto &h : r.headers)
        FUZZ_CHECK(!h.first.contains('\n') && !h.second.contains('\n') && !h.second.contains('\r'));
    FUZZ_CHECK(wire.endsWith("\r\n\r\n" + r.body));

    const bool api = request.path.startsWith("/api/");
    if (api)
        FUZZ_CHECK(r.header("Cache-Control") == "no-store");
    static const QRegularExpression pageName(QStringLiteral("^/([a-z0-9-]+\\.(html|css|js|svg))?$"));
    if (r.status == 200) {
        FUZZ_CHECK(api || pageName.match(QString::fromLatin1(request.path)).hasMatch());
        if (api) {
            FUZZ_CHECK(QJsonDocument::fromJson(r.body).isObject());
            FUZZ_CHECK(r.header("Content-Type") == "application/json");
        }
        return 0;
    }
    FUZZ_CHECK(r.status == 400 || r.status == 404 || r.status == 405 || r.status == 413);
    FUZZ_CHECK(r.status != 413 || request.body.size() > WebApi::MaxBodyBytes);
    const QJsonDocument answer = QJsonDocument::fromJson(r.body);
    FUZZ_CHECK(answer.isObject() && answer.object().size() == 1);
    const QString sentence = answer.object().value(QStringLiteral("error")).toString();
    FUZZ_CHECK(sentence.endsWith(QLatin1Char('.')) && !sentence.contains(QLatin1Char('\n')));
    FUZZ_CHECK(sentence.size() < 400);
    return 0;
}
