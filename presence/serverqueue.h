#pragma once

#include "parameters.h"
#include "randomstream.h"

#include <cstdint>
#include <vector>

namespace presence {

// One server: a FIFO queue in front of one worker. Messages arrive in time
// order, so each one's start and end of service follow at its arrival
// (Lindley's recursion: it starts when it arrives or when the one before it
// ends, whichever is later), and the queue keeps only the ends of the
// messages still there. Service times are the server's own stream, drawn in
// the order of the arrivals.
//
// The figures of a stretch of time (a second) are kept from openStretch() on:
// the busy time and the area under the number of messages present, both
// within the stretch, the most present at once and the most arrivals in any
// window of PeakWindow.
// A first-in first-out list in one block of memory that doubles when full:
// a server's arrivals pass through it by the million, and a block reused in a
// ring costs no allocation and stays where the cache has it.
template <typename T> class Fifo
{
public:
    bool empty() const { return head == tail; }
    std::size_t size() const { return tail - head; }
    const T &front() const { return items[head & mask]; }
    const T &back() const { return items[(tail - 1) & mask]; }
    // The k-th from the front.
    const T &operator[](std::size_t k) const { return items[(head + k) & mask]; }
    // Both ends move through memory in order; each asks a few lines ahead,
    // which a long list has long let go of.
    void pop_front()
    {
        ++head;
        __builtin_prefetch(&items[(head + Ahead) & mask]);
    }
    void push_back(const T &v)
    {
        if (size() == items.size())
            grow();
        items[tail++ & mask] = v;
        __builtin_prefetch(&items[(tail + Ahead) & mask], 1);
    }

private:
    static constexpr std::size_t Ahead = 256 / sizeof(T);
    void grow()
    {
        std::vector<T> bigger(items.empty() ? 16 : 2 * items.size());
        for (std::size_t k = 0; k < size(); ++k)
            bigger[k] = (*this)[k];
        tail -= head;
        head = 0;
        items.swap(bigger);
        mask = items.size() - 1;
    }

    std::vector<T> items;
    std::size_t head = 0, tail = 0, mask = 0;
};

class ServerQueue
{
public:
    static constexpr Nanos PeakWindow = 100 * Millisecond;

    struct Job {
        Nanos start = 0; // of service
        Nanos end = 0;
    };

    ServerQueue() = default;
    explicit ServerQueue(std::uint64_t streamKey)
        : service(streamKey)
    {
    }

    // A message arriving at `at`, no earlier than the one before: false when
    // `limit` (above 0) messages are there already, else its service in *job.
    bool arrive(Nanos at, const ServiceTime &time, std::int64_t limit, Job *job);

    // Starts the figures of [from, to): the messages still there at `from`
    // count from then.
    void openStretch(Nanos from, Nanos to);

    // Messages present at `at` (no earlier than the last arrival).
    std::size_t present(Nanos at);

    Nanos busy() const { return busyTime; }
    Nanos area() const { return areaTime; }
    std::uint64_t mostPresent() const { return most; }
    std::uint64_t peakArrivals() const { return peak; }
    std::uint64_t served() const { return drawn; }

private:
    void leave(Nanos at);

    RandomStream service;
    std::uint64_t drawn = 0;
    Fifo<Job> jobs;     // ends ascending
    Fifo<Nanos> recent; // arrivals within the last PeakWindow
    Nanos stretchEnd = 0;
    Nanos busyTime = 0, areaTime = 0;
    std::uint64_t most = 0, peak = 0;
};

} // namespace presence
