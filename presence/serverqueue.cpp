/*
 * Models one server that works through jobs in order of arrival. Finished jobs are dropped when a
 * method is called, so the times passed in must not go backwards.
 */
#include "serverqueue.h"

#include <algorithm>

namespace presence {

void ServerQueue::leave(Nanos at)
{
    while (!jobs.empty() && jobs.front().end <= at)
        jobs.pop_front();
}

std::size_t ServerQueue::present(Nanos at)
{
    leave(at);
    return jobs.size();
}

bool ServerQueue::arrive(Nanos at, const ServiceTime &time, std::int64_t limit, Job *job)
{
    leave(at);
    while (!recent.empty() && recent.front() <= at - PeakWindow)
        recent.pop_front();
    recent.push_back(at);
    peak = std::max<std::uint64_t>(peak, recent.size());
    // The limit counts the job in service; a refused arrival still counts towards the peak.
    if (limit > 0 && jobs.size() >= static_cast<std::uint64_t>(limit))
        return false;
    Job j;
    // Arriving at 5 behind a job that ends at 8, it starts at 8.
    j.start = jobs.empty() ? at : std::max(at, jobs.back().end);
    j.end = j.start + time.draw(service);
    ++drawn;
    jobs.push_back(j);
    most = std::max<std::uint64_t>(most, jobs.size());
    // A job starting after the stretch would give a negative span, hence 0.
    busyTime += std::max<Nanos>(0, std::min(j.end, stretchEnd) - j.start);
    areaTime += std::min(j.end, stretchEnd) - at;
    *job = j;
    return true;
}

void ServerQueue::openStretch(Nanos from, Nanos to)
{
    leave(from);
    stretchEnd = to;
    busyTime = areaTime = 0;
    most = jobs.size();
    peak = 0;
    for (std::size_t k = 0; k < jobs.size(); ++k) {
        const Job &j = jobs[k];
        busyTime += std::max<Nanos>(0, std::min(j.end, to) - std::max(j.start, from));
        areaTime += std::min(j.end, to) - from;
    }
}

} // namespace presence
