// brisku-cli's table of options: every row is read, refused, swept, listed
// in --help and in the manual page as the table says, and the engine's last
// check words a refusal as the reading does.

#include "options.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

using namespace briskucli;
using presence::Parameters;

Q_DECLARE_METATYPE(std::string)
Q_DECLARE_METATYPE(presence::Parameters)

namespace {

const Option &row(const std::string &name)
{
    for (const Option &o : optionTable())
        if (name == o.name)
            return o;
    qFatal("no option %s", name.c_str());
}

std::string label(const Option &o)
{
    return o.name + std::string(*o.value ? " " : "") + o.value;
}

bool valued(const Option &o)
{
    return o.kind != Option::Flag && o.kind != Option::Answer;
}

// What parse says of the arguments, and the options it read.
std::string parsed(const std::vector<std::string> &args, Options *out = nullptr,
                   std::string *answer = nullptr)
{
    std::vector<const char *> argv{"brisku-cli"};
    for (const std::string &a : args)
        argv.push_back(a.c_str());
    Options o;
    std::string said;
    const std::string why = parse(static_cast<int>(argv.size()), argv.data(), o, answer ? answer : &said);
    if (out)
        *out = o;
    return why;
}

// The arguments with the option that `o` needs beside it, at its lowest value.
std::vector<std::string> withNeeded(const Option &o, std::vector<std::string> args)
{
    if (o.needs) {
        args.push_back(o.needs);
        // --trace takes the name of a JSON-lines file, not a number.
        args.push_back(std::string(o.needs) == "--trace" ? std::string("needed.jsonl")
                                                         : presence::report::exact(row(o.needs).low));
    }
    return args;
}

// The value of the option in o as it would be given, as defaultText() gives
// the default's.
std::string valueIn(const Option &r, const Options &o)
{
    if (r.shown)
        return r.shown(o);
    const double v = r.get(o);
    return r.kind == Option::Whole ? std::to_string(static_cast<long long>(v)) : presence::report::exact(v);
}

// A number as the shortest text that reads back as it.
std::string text(double v)
{
    return presence::report::exact(v);
}

// The text of a manual page's lines, without the roff: the arguments of a
// macro line, alternating fonts (.BI, .BR...) run together, B and I spaced.
QString roffText(const QStringList &lines)
{
    QStringList words;
    for (const QString &line : lines) {
        if (!line.startsWith('.')) {
            words << line;
            continue;
        }
        const QString macro = line.section(' ', 0, 0).mid(1);
        QStringList args;
        static const QRegularExpression arg(QStringLiteral("\"([^\"]*)\"|(\\S+)"));
        auto it = arg.globalMatch(line.section(' ', 1));
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            args << (m.captured(1).isNull() ? m.captured(2) : m.captured(1));
        }
        if (macro == "B" || macro == "I")
            words << args.join(' ');
        else if (macro.size() == 2 && QStringLiteral("BIR").contains(macro[0]))
            words << args.join(QString());
    }
    return words.join(' ').replace(QStringLiteral("\\-"), QStringLiteral("-"));
}

// The manual page's list of options: each tag with the text of its entry.
QList<QPair<QString, QString>> manPageOptions()
{
    QFile page(QStringLiteral(BRISKU_MAN_PAGE));
    if (!page.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", BRISKU_MAN_PAGE);
    const QStringList lines = QString::fromUtf8(page.readAll()).split('\n');
    const int start = int(lines.indexOf(QStringLiteral(".SH OPTIONS")));
    QList<QPair<QString, QString>> entries;
    for (int i = start + 1; i >= 1 && i < lines.size() && !lines[i].startsWith(".SH"); ++i) {
        if (lines[i] != ".TP" || i + 1 >= lines.size())
            continue;
        QStringList body;
        int k = i + 2;
        for (; k < lines.size() && lines[k] != ".TP" && !lines[k].startsWith(".SH"); ++k)
            body << lines[k];
        entries.append({roffText({lines[i + 1]}), roffText(body)});
        i = k - 1;
    }
    return entries;
}

// Whether a clause of the text (between '.', ';') that says "default" names
// `value` as a word of its own: "100 by default", "The default, 0:4000, is".
bool saysDefault(const QString &text, const QString &value)
{
    const QRegularExpression word("(?<![0-9A-Za-z:.])" + QRegularExpression::escape(value)
                                  + "(?![0-9A-Za-z:]|\\.[0-9])");
    static const QRegularExpression clauses(QStringLiteral(";|\\.(\\s|$)"));
    for (const QString &clause : text.split(clauses))
        if (clause.contains(QStringLiteral("default")) && word.match(clause).hasMatch())
            return true;
    return false;
}

// The part of --help that lists one option: its line and those of its help.
QString helpEntry(const QString &help, const Option &o)
{
    const QStringList lines = help.split('\n');
    QString entry;
    const QString lead = QStringLiteral("  %1").arg(QString::fromStdString(label(o)));
    for (int i = 0; i < lines.size(); ++i)
        if (lines[i] == lead || lines[i].startsWith(lead + ' ')) {
            entry = lines[i];
            for (int k = i + 1; k < lines.size() && lines[k].startsWith(QString(21, ' ')); ++k)
                entry += '\n' + lines[k];
        }
    return entry;
}

} // namespace

class TestBriskuOptions : public QObject
{
    Q_OBJECT

private slots:
    void everyOption_data()
    {
        QTest::addColumn<QString>("name");
        for (const Option &o : optionTable())
            QTest::newRow(o.name) << QString(o.name);
    }

    // --help lists each row in the table's order: its value, its help, and
    // the range and default the row says it lists.
    void everyOption()
    {
        QFETCH(QString, name);
        const Option &o = row(name.toStdString());
        std::string answer;
        QCOMPARE(parsed({"--help"}, nullptr, &answer), std::string());
        QCOMPARE(answer, usage());
        const QString help = QString::fromStdString(answer);
        if (o.help.empty()) {
            QVERIFY(help.contains(QStringLiteral("  --help, --version\n")));
            return;
        }
        const QString entry = helpEntry(help, o);
        QVERIFY2(!entry.isEmpty(), qPrintable(help));
        const QString lead = entry.section('\n', 0, 0);
        const QString listed = QString::fromStdString(label(o));
        // The help begins at column 21, on the option's line or the next.
        const QString first = QString::fromStdString(o.help).section('\n', 0, 0).section('{', 0, 0);
        const bool sameLine = lead.left(21).trimmed() == listed && lead.mid(21).startsWith(first);
        const bool nextLine =
            lead.trimmed() == listed && entry.section('\n', 1, 1).startsWith(QString(21, ' ') + first);
        QVERIFY2(sameLine || nextLine, qPrintable(entry));
        if (o.listsRange)
            QVERIFY2(entry.contains(", " + QString::fromStdString(presence::rangeText(o.low, o.high))),
                     qPrintable(entry));
        const QString byDefault = QStringLiteral("(default %1)").arg(QString::fromStdString(o.defaultText()));
        QCOMPARE(entry.endsWith(byDefault), o.listsDefault && !o.defaultText().empty());
        // The table's order.
        const int at = int(help.indexOf(lead));
        for (const Option &other : optionTable()) {
            if (&other == &o)
                break;
            if (!other.help.empty())
                QVERIFY2(help.indexOf(helpEntry(help, other)) < at, other.name);
        }
        // The usage line names every option but --help and --version.
        const QString usageLine = help.section(QStringLiteral("\n\n"), 0, 0);
        const QString n = QString(o.name);
        QVERIFY2(usageLine.contains("[" + n + " ") || usageLine.contains("[" + n + "]")
                     || usageLine.contains("| " + n + " "),
                 qPrintable(usageLine));
    }

    // A few lines exactly as they were written by hand before the table.
    void helpLines_data()
    {
        QTest::addColumn<QString>("line");
        QTest::newRow("range and default") << "\n  --nodes N          nodes, 0 to 100000000 (default 100)\n";
        QTest::newRow("default of a text option") << "\n  --switch-ms A:B    time between a node's switches, "
                                                     "uniform in [A, B) ms (default 0:4000)\n";
        QTest::newRow("a long option on its own line, help on the next")
            << "\n  --sweep NAME=FROM:TO:STEP\n                     one summary per value of drop-rate, "
               "nodes, "
               "degree, seconds or coalesce-ms,\n                     at most 10001 values; with --repeat at "
               "most 100000 runs in all\n";
        QTest::newRow("the answers together") << "\n  --help, --version\n\n";
        QTest::newRow("the usage line, wrapped")
            << "Usage: brisku-cli [--nodes N] [--degree K | --buddy-prob P] [--drop-rate R] [--seconds S]\n"
               "                  [--warmup S] [--seed X] [--switch-ms A:B] [--latency SPEC] [--format "
               "text|csv|json]\n";
    }
    void helpLines()
    {
        QFETCH(QString, line);
        QVERIFY2(QString::fromStdString(usage()).contains(line), qPrintable(QString::fromStdString(usage())));
    }

    // Each value a row takes from its range is read back as given; a value
    // just outside is refused. Given as "--opt V" or "--opt=V", the same.
    void ranges_data()
    {
        QTest::addColumn<std::string>("name");
        QTest::addColumn<std::string>("value");
        QTest::addColumn<bool>("allowed");
        for (const Option &o : optionTable()) {
            if (o.kind != Option::Whole && o.kind != Option::Number)
                continue;
            const bool whole = o.kind == Option::Whole;
            const auto add = [&](const char *what, double v, bool allowed) {
                char buf[64];
                std::snprintf(buf, sizeof buf, whole ? "%.0f" : "%.17g", v);
                QTest::addRow("%s %s %s", o.name, what, buf)
                    << std::string(o.name) << std::string(buf) << allowed;
            };
            add("lowest", o.low, true);
            add("below", whole ? o.low - 1 : std::nextafter(o.low, -HUGE_VAL), false);
            if (std::isinf(o.high)) {
                add("large", 1e300, true);
                continue;
            }
            add("highest", o.high, true);
            add("above", whole ? o.high + 1 : std::nextafter(o.high, HUGE_VAL), false);
            if (whole)
                QTest::addRow("%s a fraction", o.name) << std::string(o.name) << text(o.low + 0.5) << false;
        }
    }
    void ranges()
    {
        QFETCH(std::string, name);
        QFETCH(std::string, value);
        QFETCH(bool, allowed);
        const Option &o = row(name);
        Options read;
        const std::string why = parsed(withNeeded(o, {name, value}), &read);
        QCOMPARE(parsed(withNeeded(o, {name + "=" + value})), why);
        if (allowed) {
            QCOMPARE(why, std::string());
            if (o.get)
                QCOMPARE(o.get(read), std::stod(value));
        } else {
            QCOMPARE(why, presence::notWithin(name, value, o.what, o.low, o.high));
        }
    }

    // Whatever a valued option is given that it cannot take is refused in
    // one line that begins with the option, in either form.
    void hostileValues_data()
    {
        QTest::addColumn<std::string>("name");
        QTest::addColumn<std::string>("value");
        const std::vector<std::pair<const char *, std::string>> values = {
            {"empty", ""},
            {"blank", " "},
            {"negative", "-1"},
            {"past a double", "1e400"},
            {"minus past a double", "-1e400"},
            {"nan", "nan"},
            {"NaN", "NaN"},
            {"infinity", "inf"},
            {"minus infinity", "-inf"},
            {"hexadecimal", "0x10"},
            {"trailing blank", "1 "},
            {"leading blank", " 1"},
            {"two signs", "+-1"},
            {"half an exponent", "1e"},
            {"decimal comma", "1,5"},
            {"minus past 64 bits", "-99999999999999999999999"},
            {"newline", "1\n2"},
            {"escape sequence", "\x1b[2J"},
            {"not UTF-8", "\xff\xfe"},
            {"a thousand digits", std::string(1000, '9')},
            {"another option", "--nodes"},
            {"colons only", "::"},
            {"an equals sign", "="},
        };
        for (const Option &o : optionTable()) {
            if (!valued(o))
                continue;
            for (const auto &[what, v] : values)
                QTest::addRow("%s %s", o.name, what) << std::string(o.name) << v;
        }
    }
    void hostileValues()
    {
        QFETCH(std::string, name);
        QFETCH(std::string, value);
        const std::string why = parsed({name, value});
        QVERIFY2(why.rfind(name + ": ", 0) == 0, why.c_str());
        for (const char c : why)
            QVERIFY2(static_cast<unsigned char>(c) >= 0x20 && c != 0x7f, why.c_str());
        QCOMPARE(parsed({name + "=" + value}), why);
    }

    // A flag or an answer given a value, an option at the end without its
    // value: one line naming it.
    void misuse_data()
    {
        QTest::addColumn<std::string>("name");
        for (const Option &o : optionTable())
            QTest::newRow(o.name) << std::string(o.name);
    }
    void misuse()
    {
        QFETCH(std::string, name);
        const Option &o = row(name);
        if (valued(o))
            QCOMPARE(parsed({name}), name + ": needs a value");
        else
            QCOMPARE(parsed({name + "=1"}), name + ": takes no value ('" + name + "=1' given)");
    }

    // Every default is read back by its option as itself.
    void defaults_data()
    {
        QTest::addColumn<std::string>("name");
        for (const Option &o : optionTable())
            if (!o.defaultText().empty())
                QTest::newRow(o.name) << std::string(o.name);
    }
    void defaults()
    {
        QFETCH(std::string, name);
        const Option &o = row(name);
        Options read;
        QCOMPARE(parsed(withNeeded(o, {name, o.defaultText()}), &read), std::string());
        QCOMPARE(valueIn(o, read), o.defaultText());
        QCOMPARE(valueIn(o, Options{}), o.defaultText());
    }

    // A swept value the option would refuse is refused in the option's own
    // words, said to come from the sweep.
    void sweptValues_data()
    {
        QTest::addColumn<std::string>("name");
        QTest::addColumn<double>("value");
        for (const Option &o : optionTable()) {
            if (!o.swept)
                continue;
            QTest::addRow("%s below", o.swept) << std::string(o.name) << o.low - 1;
            if (!std::isinf(o.high))
                QTest::addRow("%s above", o.swept) << std::string(o.name) << o.high + 1;
            if (o.kind == Option::Whole)
                QTest::addRow("%s a fraction", o.swept) << std::string(o.name) << o.low + 0.5;
        }
    }
    void sweptValues()
    {
        QFETCH(std::string, name);
        QFETCH(double, value);
        Options o;
        const std::string v = text(value);
        QCOMPARE(parsed({"--sweep", row(name).swept + ("=" + v + ":" + v + ":1")}, &o), std::string());
        std::vector<std::optional<double>> points;
        std::vector<Parameters> runs;
        const std::string why = planRuns(o, presence::MemoryRoom{}, &points, &runs);
        const std::string alone = parsed({name, v});
        QVERIFY(!alone.empty());
        QCOMPARE(why, alone + " (in --sweep)");
        QVERIFY(runs.empty());
    }

    // The engine's own check, the last guard, says what the reading says.
    void engineCheck_data()
    {
        QTest::addColumn<std::string>("name");
        QTest::addColumn<std::string>("value");
        QTest::addColumn<Parameters>("params");
        Parameters p;
        p.nodes = -1;
        QTest::newRow("nodes") << std::string("--nodes") << std::string("-1") << p;
        p = {};
        p.buddyProb = 1.5;
        QTest::newRow("buddy-prob") << std::string("--buddy-prob") << std::string("1.5") << p;
        p = {};
        p.dropRate = 101;
        QTest::newRow("drop-rate") << std::string("--drop-rate") << std::string("101") << p;
        p = {};
        p.seconds = Parameters::MaxSeconds + 1;
        QTest::newRow("seconds") << std::string("--seconds") << std::to_string(p.seconds) << p;
        p = {};
        p.warmup = -7;
        QTest::newRow("warmup") << std::string("--warmup") << std::string("-7") << p;
        p = {};
        p.switchLow = 500 * presence::Millisecond;
        p.switchHigh = 100 * presence::Millisecond;
        QTest::newRow("switch-ms backwards") << std::string("--switch-ms") << std::string("500:100") << p;
        p.switchLow = p.switchHigh = 0;
        QTest::newRow("switch-ms never") << std::string("--switch-ms") << std::string("0:0") << p;
        p = {};
        p.load.servers = presence::LoadModel::MaxServers + 1;
        QTest::newRow("servers") << std::string("--servers") << std::string("100001") << p;
        p = {};
        p.load.rateLimit = -3;
        QTest::newRow("rate-limit") << std::string("--rate-limit") << std::string("-3") << p;
        p = {};
        p.load.coalesce = presence::LoadModel::MaxWindow + presence::Millisecond;
        QTest::newRow("coalesce-ms") << std::string("--coalesce-ms") << std::string("3600001") << p;
        p = {};
        p.load.queueLimit = 5;
        QTest::newRow("queue-limit without servers") << std::string("--queue-limit") << std::string("5") << p;
    }
    void engineCheck()
    {
        QFETCH(std::string, name);
        QFETCH(std::string, value);
        QFETCH(Parameters, params);
        const std::string why = params.check();
        QVERIFY(!why.empty());
        QCOMPARE(why, parsed({name, value}));
    }

    // An option and the one it excludes, in either order; and the excluded
    // one cannot be swept beside it.
    void exclusions_data()
    {
        QTest::addColumn<std::string>("name");
        for (const Option &o : optionTable())
            if (o.excludes)
                QTest::newRow(o.name) << std::string(o.name);
    }
    void exclusions()
    {
        QFETCH(std::string, name);
        const Option &o = row(name);
        const Option &other = row(o.excludes);
        const std::string said = other.name + std::string(" and ") + o.name + " exclude each other";
        const std::string mine = o.defaultText().empty() ? text(o.low) : o.defaultText();
        const std::string its = text(other.low);
        QCOMPARE(parsed({o.name, mine, other.name, its}), said);
        QCOMPARE(parsed({other.name, its, o.name, mine}), said);
        if (other.swept)
            QCOMPARE(parsed({o.name, mine, "--sweep", other.swept + std::string("=1:2:1")}),
                     "--sweep: " + std::string(other.swept) + " cannot be swept with " + o.name);
    }

    // The manual page lists the table's options in its order, and states
    // what --help lists of them: the range and the default.
    void manPage()
    {
        const auto entries = manPageOptions();
        QStringList tags, table;
        for (const auto &e : entries)
            tags << e.first;
        for (const Option &o : optionTable())
            table << QString::fromStdString(label(o));
        QCOMPARE(tags, table);
        for (int i = 0; i < entries.size(); ++i) {
            const Option &o = optionTable()[static_cast<std::size_t>(i)];
            const QString entry = entries[i].second;
            if (o.listsRange)
                QVERIFY2(entry.contains(QString::fromStdString(presence::rangeText(o.low, o.high))),
                         qPrintable(entry));
            if (!o.listsDefault || o.defaultText().empty())
                continue;
            QVERIFY2(saysDefault(entry, QString::fromStdString(o.defaultText())),
                     qPrintable(o.name + (": " + entry)));
        }
    }
};

QTEST_APPLESS_MAIN(TestBriskuOptions)
#include "tst_brisku_options.moc"
