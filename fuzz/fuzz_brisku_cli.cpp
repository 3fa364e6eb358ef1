// Fuzzes brisku-cli's reading of its arguments and the planning of its runs;
// nothing is run. Input: one byte that picks the memory the runs may take,
// then the arguments, separated by NUL bytes.

#include "fuzzcheck.h"
#include "options.h"

#include <clocale>
#include <cstdint>
#include <cwchar>
#include <cwctype>
#include <string>
#include <vector>

using namespace briskucli;
using presence::MemoryRoom;
using presence::Parameters;

namespace {

// One line of UTF-8 text that says what was refused, with the option at
// fault first when it names one: no control character, C0 or C1.
bool oneHarmlessLine(const std::string &why)
{
    static const bool utf8 = std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr;
    FUZZ_CHECK(utf8);
    std::mbstate_t state{};
    for (std::size_t i = 0; i < why.size();) {
        wchar_t c = 0;
        const std::size_t n = std::mbrtowc(&c, why.data() + i, why.size() - i, &state);
        if (n == 0 || n > why.size() - i || std::iswcntrl(static_cast<wint_t>(c)))
            return false;
        i += n;
    }
    return true;
}

MemoryRoom roomOf(std::uint8_t bits)
{
    MemoryRoom room;
    const double gib = 1024.0 * 1024.0 * 1024.0;
    room.available = (bits & 1) ? 16 * gib : -1;
    room.addressSpace = (bits & 2) ? 3 * gib : -1;
    if (bits & 4) {
        room.processShare = 0.25;
        room.machineShare = (bits & 8) ? 0.5 : 0.25;
    }
    return room;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0 || size > 4096)
        return 0;
    const MemoryRoom room = roomOf(data[0]);
    std::vector<std::string> words{"brisku-cli"};
    std::string word;
    for (size_t i = 1; i < size; ++i) {
        if (data[i] == 0) {
            words.push_back(word);
            word.clear();
        } else {
            word += static_cast<char>(data[i]);
        }
    }
    if (size > 1)
        words.push_back(word);
    std::vector<const char *> argv;
    for (const std::string &w : words)
        argv.push_back(w.c_str());

    Options o;
    std::string answer;
    const std::string why = parse(static_cast<int>(argv.size()), argv.data(), o, &answer);
    FUZZ_CHECK(oneHarmlessLine(why));
    if (!answer.empty()) {
        FUZZ_CHECK(why.empty());
        return 0;
    }
    if (!why.empty())
        return 0;

    // What the reading lets through stays within the stated limits.
    FUZZ_CHECK(o.repeat >= 1 && o.repeat <= MaxRuns);
    FUZZ_CHECK(static_cast<long long>(o.sweepValues.size()) <= MaxSweepValues);
    FUZZ_CHECK(o.sweepName.empty() || !o.sweepValues.empty());
    for (size_t k = 1; k < o.sweepValues.size(); ++k)
        FUZZ_CHECK(o.sweepValues[k] > o.sweepValues[k - 1]);
    const long long points = o.sweepName.empty() ? 1 : static_cast<long long>(o.sweepValues.size());
    FUZZ_CHECK(points * o.repeat <= MaxRuns);
    // --graph names a file of the user's, which may be a pipe that never
    // ends; the reading of edge lists has its own target.
    if (!o.graphFile.empty())
        return 0;

    std::vector<std::optional<double>> planned;
    std::vector<Parameters> runs;
    const std::string bad = planRuns(o, room, &planned, &runs);
    FUZZ_CHECK(oneHarmlessLine(bad));
    if (!bad.empty()) {
        FUZZ_CHECK(bad.rfind("--", 0) == 0);
        return 0;
    }
    FUZZ_CHECK(static_cast<long long>(planned.size()) == points);
    FUZZ_CHECK(static_cast<long long>(runs.size()) == points * o.repeat);
    for (size_t k = 0; k < runs.size(); ++k) {
        const Parameters &p = runs[k];
        FUZZ_CHECK(p.nodes >= 0 && p.nodes <= Parameters::MaxNodes);
        FUZZ_CHECK(p.seconds >= 0 && p.seconds <= Parameters::MaxSeconds);
        FUZZ_CHECK(p.buddyProb >= 0 && p.buddyProb <= 1);
        FUZZ_CHECK(p.dropRate >= 0 && p.dropRate <= 100);
        FUZZ_CHECK(p.switchLow >= 0 && p.switchLow <= p.switchHigh && p.switchHigh > 0);
        FUZZ_CHECK(p.seed
                   == runs[k - k % static_cast<size_t>(o.repeat)].seed + k % static_cast<size_t>(o.repeat));
        // The load model's parts within their ranges, and all the runs of
        // one command line of the same model, so that they print one table.
        const presence::LoadModel &m = p.load;
        FUZZ_CHECK(m.servers >= 0 && m.servers <= presence::LoadModel::MaxServers);
        FUZZ_CHECK(m.queueLimit >= 0 && m.queueLimit <= presence::LoadModel::MaxQueueLimit);
        FUZZ_CHECK(m.rateLimit >= 0 && m.rateLimit <= presence::LoadModel::MaxRateLimit);
        for (const presence::Nanos w : {m.coalesce, m.deferOffline, m.batch})
            FUZZ_CHECK(w >= 0 && w <= presence::LoadModel::MaxWindow);
        FUZZ_CHECK(m.servers > 0 || (m.queueLimit == 0 && m.batch == 0));
        FUZZ_CHECK(m.service.meanNanos() > 0 || m.service.kind == presence::ServiceTime::Constant
                   || m.service.kind == presence::ServiceTime::Uniform);
        FUZZ_CHECK(m.active() == runs.front().load.active());
        // Every run fits the room it was planned for.
        const double need = p.estimatedBytes();
        FUZZ_CHECK(need >= 0);
        if (room.addressSpace >= 0)
            FUZZ_CHECK(need * room.processShare <= room.addressSpace);
        if (room.available >= 0)
            FUZZ_CHECK(need * room.machineShare <= room.available);
    }
    return 0;
}
