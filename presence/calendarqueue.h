#pragma once

#include <algorithm>
#include <cstdint>
#include <queue>
#include <vector>

namespace presence {

// Events taken in the order of `Later` (earliest first, a total order), as a
// priority queue would give them, but cheaper for many events close in time:
// a ring of buckets of 2^Shift ns of time, each a plain list until its turn
// comes; then it is sorted once and read from the front, while the events
// planned into it meanwhile (a message's delivery after its service, say)
// wait in a small heap beside it. Events beyond the ring wait in an ordinary
// heap. The ring spans about the travel of a message, so messages pass
// through it while the nodes' next switches, seconds ahead, wait in the heap;
// its buckets keep their room, so a longer ring would keep as much room as
// the events of its whole span. `Event` has a `time` (ns, not negative) and is
// never earlier than the last one taken.
//
// ahead(k) shows the sorted bucket's k-th event after the next one, so that a
// caller can fetch what those will touch before their turn.
template <typename Event, typename Later> class CalendarQueue
{
public:
    static constexpr int Shift = 16; // buckets of about 65 us
    static_assert(Shift % 8 == 0, "the bucket is sorted a byte of its time at a time");
    static constexpr std::int64_t Ring = 2048; // about 134 ms ahead

    CalendarQueue()
        : ring(static_cast<std::size_t>(Ring))
    {
    }

    void push(const Event &e)
    {
        const std::int64_t b = e.time >> Shift;
        if (b <= current) {
            late.push_back(e);
            std::push_heap(late.begin(), late.end(), Later());
        } else if (b < current + Ring) {
            std::vector<Event> &slot = ring[static_cast<std::size_t>(b & (Ring - 1))];
            slot.push_back(e);
            // The next pushes here come after many elsewhere: their line is
            // asked for now (past the end of the room it only asks).
            __builtin_prefetch(slot.data() + slot.size() + 64 / sizeof(Event), 1);
            ++inRing;
        } else {
            far.push(e);
        }
        ++count;
    }

    bool empty() const { return count == 0; }
    std::size_t size() const { return count; }

    // The earliest event; only when not empty.
    const Event &top()
    {
        settle();
        return fromLate() ? late.front() : now[next];
    }

    void pop()
    {
        settle();
        if (fromLate()) {
            std::pop_heap(late.begin(), late.end(), Later());
            late.pop_back();
        } else {
            ++next;
        }
        --count;
    }

    // The event k places after the next one of the sorted bucket, null past
    // its end (the events planned into it since are not counted).
    const Event *ahead(std::size_t k) const { return next + k < now.size() ? &now[next + k] : nullptr; }

private:
    bool fromLate() const
    {
        return !late.empty() && (next == now.size() || Later()(now[next], late.front()));
    }

    // Moves on to the next bucket that holds an event.
    void settle()
    {
        while (next == now.size() && late.empty()) {
            if (inRing == 0 && !far.empty())
                current = std::max(current, (far.top().time >> Shift) - 1);
            ++current;
            std::vector<Event> &slot = ring[static_cast<std::size_t>(current & (Ring - 1))];
            inRing -= slot.size();
            now.clear();
            next = 0;
            now.swap(slot);
            while (!far.empty() && (far.top().time >> Shift) == current) {
                now.push_back(far.top());
                far.pop();
            }
            sortNow();
        }
    }

    // The current bucket in the order of `Later`: by the time within the
    // bucket, its Shift low bits, a byte at a time (a stable radix sort),
    // and then the events of one instant among themselves. A comparison sort
    // of thousands of events mispredicts about one branch in two; this reads
    // and writes each event twice.
    void sortNow()
    {
        const auto earlier = [](const Event &a, const Event &b) { return Later()(b, a); };
        if (now.size() < 64) {
            std::sort(now.begin(), now.end(), earlier);
            return;
        }
        spare.resize(now.size());
        for (int low = 0; low < Shift; low += 8) {
            std::size_t at[257] = {};
            for (const Event &e : now)
                ++at[((e.time >> low) & 0xFF) + 1];
            for (int k = 1; k < 257; ++k)
                at[k] += at[k - 1];
            for (const Event &e : now)
                spare[at[(e.time >> low) & 0xFF]++] = e;
            now.swap(spare);
        }
        for (auto from = now.begin(); from != now.end();) {
            auto to = from + 1;
            while (to != now.end() && to->time == from->time)
                ++to;
            if (to - from > 1)
                std::sort(from, to, earlier);
            from = to;
        }
    }

    std::vector<std::vector<Event>> ring;
    std::vector<Event> now;   // the current bucket, sorted, taken from `next` on
    std::vector<Event> late;  // planned into the current bucket since: a heap
    std::vector<Event> spare; // room for sorting `now`
    std::size_t next = 0;
    std::priority_queue<Event, std::vector<Event>, Later> far;
    std::int64_t current = 0;
    std::size_t inRing = 0, count = 0;
};

} // namespace presence
