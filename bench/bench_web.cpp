// tavrin-web's cost of one POST /api/run, piece by piece, on the program
// scripts/web-scaling loads the server with (bench/web-30-lines.s, forwarding
// and branch prediction): the run, its JSON through QJsonDocument and written
// directly, and the whole handler from request bytes to response bytes.

#include "run.h"
#include "webapi.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <benchmark/benchmark.h>

namespace {

QString loadProgram()
{
    QFile f(QStringLiteral(WEB_PROGRAM));
    if (!f.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", WEB_PROGRAM);
    return QString::fromUtf8(f.readAll());
}

const QStringList &programLinesOnce()
{
    static const QStringList lines = programLines(loadProgram());
    return lines;
}

RunOptions loadOptions()
{
    RunOptions o;
    o.forwarding = true;
    o.branchPrediction = true;
    return o;
}

void BM_Web_ComputeRun(benchmark::State &state)
{
    const QStringList &lines = programLinesOnce();
    for (auto _ : state) {
        const RevealedTable t = computeRun(lines, loadOptions());
        benchmark::DoNotOptimize(t.columns);
    }
}
BENCHMARK(BM_Web_ComputeRun);

void toJsonBench(benchmark::State &state, DiagramLayout layout, bool direct)
{
    const RevealedTable t = computeRun(programLinesOnce(), loadOptions());
    qsizetype bytes = 0;
    for (auto _ : state) {
        const QByteArray text =
            direct ? toJsonText(t, layout) : QJsonDocument(toJson(t, layout)).toJson(QJsonDocument::Indented);
        bytes = text.size();
        benchmark::DoNotOptimize(text.constData());
    }
    state.counters["bytes"] = double(bytes);
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
}

void BM_Web_ToJson_ThroughQJsonDocument(benchmark::State &state)
{
    toJsonBench(state, DiagramLayout(state.range(0)), false);
}
BENCHMARK(BM_Web_ToJson_ThroughQJsonDocument)
    ->Arg(int(DiagramLayout::StageRows))
    ->Arg(int(DiagramLayout::InstructionRows));

void BM_Web_ToJsonText(benchmark::State &state)
{
    toJsonBench(state, DiagramLayout(state.range(0)), true);
}
BENCHMARK(BM_Web_ToJsonText)->Arg(int(DiagramLayout::StageRows))->Arg(int(DiagramLayout::InstructionRows));

// From the parsed request to the bytes on the wire, as WebServer answers it.
void BM_Web_HandleApiRun(benchmark::State &state)
{
    WebApi::Request request;
    request.method = "POST";
    request.path = "/api/run";
    request.headers = {{"Content-Type", "application/json"}};
    request.body =
        QJsonDocument(
            QJsonObject{{"program", loadProgram()},
                        {"options", QJsonObject{{"forwarding", true}, {"branch-prediction", true}}}})
            .toJson(QJsonDocument::Compact);
    qsizetype bytes = 0;
    for (auto _ : state) {
        const WebApi::Response r = WebApi::handle(request);
        if (r.status != 200)
            state.SkipWithError("the run was refused");
        const QByteArray wire = WebApi::serialize(r);
        bytes = wire.size();
        benchmark::DoNotOptimize(wire.constData());
    }
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_Web_HandleApiRun);

} // namespace
