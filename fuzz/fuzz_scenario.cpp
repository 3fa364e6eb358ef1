// Fuzzes the reading of scenario files (brisku-cli --scenario): whatever the
// text, either one line naming a line of the text, or a timeline in time
// order whose numbers are within their ranges and whose session lengths
// draw finite, positive times.

#include "fuzzcheck.h"
#include "randomstream.h"
#include "scenario.h"

#include <algorithm>
#include <cstdint>
#include <string>

using namespace presence;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 65536)
        return 0;
    const std::string text(reinterpret_cast<const char *>(data), size);
    Scenario sc;
    const std::string why = readScenario(text, "f", &sc);
    if (!why.empty()) {
        FUZZ_CHECK(why.rfind("f:", 0) == 0);
        FUZZ_CHECK(why.find('\n') == std::string::npos);
        for (const char c : why)
            FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20 && c != 0x7f);
        const auto lines = static_cast<std::uint64_t>(std::count(text.begin(), text.end(), '\n')) + 1;
        FUZZ_CHECK(std::stoull(why.substr(2)) >= 1 && std::stoull(why.substr(2)) <= lines);
        FUZZ_CHECK(sc.phases.empty() && sc.rate.empty() && !sc.sessions);
        return 0;
    }
    for (std::size_t k = 0; k < sc.phases.size(); ++k) {
        const Phase &ph = sc.phases[k];
        FUZZ_CHECK(k == 0 || sc.phases[k - 1].at <= ph.at);
        FUZZ_CHECK(ph.at >= 0 && ph.window >= 0 && ph.share >= 0 && ph.share <= 1);
        FUZZ_CHECK(ph.kind == Phase::Wave || ph.back >= ph.at);
        Nanos delay = -1;
        if (sc.chosen(1, k, 7, &delay))
            FUZZ_CHECK(delay >= 0 && (ph.exponential || delay <= ph.window));
    }
    for (std::size_t k = 0; k < sc.rate.size(); ++k)
        FUZZ_CHECK(sc.rate[k].factor > 0 && (k == 0 || sc.rate[k - 1].at < sc.rate[k].at));
    if (sc.sessions) {
        RandomStream s(5);
        for (const SessionLength *l : {&sc.online, &sc.offline}) {
            const double mean = l->meanMillis();
            FUZZ_CHECK(mean > 0 && mean < 1e300);
            for (int i = 0; i < 8; ++i) {
                FUZZ_CHECK(l->draw(s) >= 1);
                FUZZ_CHECK(l->drawResidual(s) >= 1);
            }
        }
    }
    Parameters p;
    p.scenario = std::make_shared<Scenario>(sc);
    (void)p.check();
    return 0;
}
