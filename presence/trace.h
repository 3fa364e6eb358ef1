#pragma once

#include "buddygraph.h"
#include "parameters.h"
#include "randomstream.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace presence {

// A sampled log of a run's events, one JSON object a line:
//   {"time": 1.250000000, "kind": "send", "node": 12, "buddy": 40, "server": null}
// time in simulated seconds since the counted part began (after the
// warm-up), kind one of "online", "offline" (node switched), "send", "drop"
// and "deliver" (a message of node to buddy: sent, then lost or delivered),
// server null. Under the load model a message is sent as "notify", "probe"
// or "probe_reply", lost on its link ("drop") or refused by a full queue
// ("overload_drop"), or delivered; server is the server the event happens
// at: the node's for a switch, the sender's for a send or a loss on the
// link, the refusing one for an overload, the receiver's for a delivery
// (null without servers). Lines come in the order the engine handles the
// events, which within one second is not the order of their times.
//
// Each switch, and each message with all its events, is kept with
// probability `share`, by a hash of the seed, the node and the switch's or
// message's number, so the same run keeps the same events. The counts of a
// kind divided by the share estimate the summary's switches, sent (notify,
// probe, probe_reply), dropped, overload_dropped and delivered, with the
// binomial error of the sample.
class TraceLog
{
public:
    TraceLog(std::FILE *out, double share, std::uint64_t seed, Nanos countedFrom);

    // Whether switch `number` of node u is kept.
    bool keepsSwitch(NodeId u, std::uint64_t number) const { return keeps(switchBase, u, number); }
    // Whether message `number` of node u is kept.
    bool keepsMessage(NodeId u, std::uint64_t number) const { return keeps(messageBase, u, number); }

    enum Kind { Online, Offline, Send, Drop, Deliver, Notify, Probe, ProbeReply, OverloadDrop };
    static constexpr NodeId NoBuddy = ~NodeId(0);
    static constexpr std::uint32_t NoServer = ~std::uint32_t(0);
    // An event kept; none from before the counted part.
    void write(Nanos at, Kind kind, NodeId node, NodeId buddy = NoBuddy, std::uint32_t server = NoServer);

    std::uint64_t lines() const { return written; }

private:
    bool keeps(std::uint64_t base, NodeId u, std::uint64_t number) const
    {
        return threshold == UINT64_MAX || mix64(base + u * Golden + mix64(number)) < threshold;
    }

    std::FILE *file;
    std::uint64_t threshold;
    std::uint64_t switchBase, messageBase;
    Nanos from;
    std::uint64_t written = 0;
};

} // namespace presence
