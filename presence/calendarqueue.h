#pragma once

#include <algorithm>
#include <cstdint>
#include <queue>
#include <vector>

namespace presence {

// Events taken in the order of `Later` (earliest first, a total order), as a
// priority queue would give them, but cheaper for many events close in time:
// a ring of buckets of 2^Shift ns of time, each a plain list until its turn
// comes and then a heap of its own, small enough to stay in cache; events
// beyond the ring wait in an ordinary heap. The ring spans about the travel
// of a message, so messages pass through it while the nodes' next switches,
// seconds ahead, wait in the heap; its buckets keep their room, so a longer
// ring would keep as much room as the events of its whole span. `Event` has a `time` (ns, not
// negative) and is never earlier than the last one taken.
template <typename Event, typename Later> class CalendarQueue
{
public:
    static constexpr int Shift = 16;           // buckets of about 65 us
    static constexpr std::int64_t Ring = 2048; // about 134 ms ahead

    CalendarQueue()
        : ring(static_cast<std::size_t>(Ring))
    {
    }

    void push(const Event &e)
    {
        const std::int64_t b = e.time >> Shift;
        if (b <= current) {
            now.push_back(e);
            std::push_heap(now.begin(), now.end(), Later());
        } else if (b < current + Ring) {
            ring[static_cast<std::size_t>(b & (Ring - 1))].push_back(e);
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
        return now.front();
    }

    void pop()
    {
        settle();
        std::pop_heap(now.begin(), now.end(), Later());
        now.pop_back();
        --count;
    }

private:
    // Moves on to the next bucket that holds an event.
    void settle()
    {
        while (now.empty()) {
            if (inRing == 0 && !far.empty())
                current = std::max(current, (far.top().time >> Shift) - 1);
            ++current;
            std::vector<Event> &slot = ring[static_cast<std::size_t>(current & (Ring - 1))];
            inRing -= slot.size();
            now.swap(slot);
            while (!far.empty() && (far.top().time >> Shift) == current) {
                now.push_back(far.top());
                far.pop();
            }
            std::make_heap(now.begin(), now.end(), Later());
        }
    }

    std::vector<std::vector<Event>> ring;
    std::vector<Event> now; // the current bucket, a heap
    std::priority_queue<Event, std::vector<Event>, Later> far;
    std::int64_t current = 0;
    std::size_t inRing = 0, count = 0;
};

} // namespace presence
