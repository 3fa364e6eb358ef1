#pragma once

#include "simulation.h"

#include <stdexcept>
#include <string>
#include <vector>

// brisku-cli's processes under mpirun. Each runs one contiguous range of the
// nodes; once a simulated second they add up their counts over
// MPI_COMM_WORLD, and every such exchange also carries whether a process has
// failed, so that one failure ends all of them at the same exchange. The
// load model's exchanges (its figures, the messages that cross) begin with
// one of those too.
class MpiPeers : public presence::Peers
{
public:
    // Thrown on the processes that did not fail when one did; that one has
    // said why.
    struct PeerFailed : std::runtime_error {
        PeerFailed()
            : std::runtime_error("another process failed")
        {
        }
    };

    MpiPeers(); // after MPI_Init

    int index() const override { return rank; }
    int count() const override { return size; }
    void addUp(presence::SecondCounts &counts) override;
    std::uint64_t addUp(std::uint64_t listEntries) override;
    void addUp(std::vector<std::uint64_t> &sums, std::vector<std::int64_t> &largest) override;
    std::vector<char> swap(const std::vector<std::vector<char>> &outgoing) override;
    std::vector<std::uint32_t> gather(const std::vector<std::uint32_t> &mine) override;

    // Called by a process that failed between two exchanges, in place of the
    // next one: the others' next exchange then throws PeerFailed. Nothing
    // once closed: the others have gone.
    void fail();
    // The exchange after the last run, so that a process failing in its last
    // run still meets the others at one more.
    void close()
    {
        exchange(false, nullptr, nullptr);
        closed = true;
    }

    // The share of the network held on this machine: the processes on it over
    // all processes.
    double machineShare() const { return static_cast<double>(local) / static_cast<double>(size); }

    // The lowest process whose `why` is not empty, or -1 when all are empty.
    int firstWithReason(const std::string &why) const;
    // The lowest process whose `digest` is not process 0's, or -1.
    int firstOtherThanFirst(std::uint64_t digest) const;

    // Where the swaps' wall time went, seconds: waiting for the others at
    // the check that opens each (the slowest process decides), and moving
    // the crossing messages once all are there.
    struct Spent {
        double waiting = 0, moving = 0;
    };
    const Spent &spent() const { return time; }

private:
    void exchange(bool failed, presence::SecondCounts *counts, std::uint64_t *entries);

    int rank = 0;
    int size = 1;
    int local = 1;
    bool closed = false;
    Spent time;
};
