/*
 * Formats run events as JSON lines on a stdio stream and sets up the numbers for sampling; write()
 * does no sampling itself, so a caller has to ask keepsSwitch() or keepsMessage() first.
 */
#include "trace.h"

#include <algorithm>
#include <cinttypes>

namespace presence {

// A share below 1 is scaled to the 64-bit hash range: 0.25 gives 2^62, so about a quarter of the
// hashes lie below it. From 1 up, UINT64_MAX tells keeps() to skip the hash.
TraceLog::TraceLog(std::FILE *out, double share, std::uint64_t seed, Nanos countedFrom)
    : file(out)
    , threshold(share >= 1 ? UINT64_MAX
                           : static_cast<std::uint64_t>(std::max(0.0, share) * 18446744073709551616.0))
    , switchBase(streamBase(seed, TraceStream))
    , messageBase(streamKeyFromBase(streamBase(seed, TraceStream), 1))
    , from(countedFrom)
{
}

void TraceLog::write(Nanos at, Kind kind, NodeId node, NodeId buddy, std::uint32_t server)
{
    if (at < from)
        return;
    // Indexed by Kind, so the order must match the enum.
    static const char *const names[] = {"online", "offline", "send",        "drop",         "deliver",
                                        "notify", "probe",   "probe_reply", "overload_drop"};
    const Nanos t = at - from;
    char buddyText[16] = "null";
    if (buddy != NoBuddy)
        std::snprintf(buddyText, sizeof buddyText, "%" PRIu32, buddy);
    char serverText[16] = "null";
    if (server != NoServer)
        std::snprintf(serverText, sizeof serverText, "%" PRIu32, server);
    std::fprintf(file,
                 "{\"time\": %" PRId64 ".%09" PRId64 ", \"kind\": \"%s\", \"node\": %" PRIu32
                 ", \"buddy\": %s, \"server\": %s}\n",
                 t / Second, t % Second, names[kind], node, buddyText, serverText);
    ++written;
}

} // namespace presence
