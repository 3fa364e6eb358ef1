#pragma once

// The options of one run of the full build, as the window's four check
// boxes set them: "Forwarding", "Branch Prediction", "Delayed Branch" and
// "Dependence Detection". The two branch options exclude each other: ticking
// one unticks the other, so a set the window makes has at most one of them.
struct RunOptions {
    bool forwarding = false;
    bool branchPrediction = false;
    bool delayedBranch = false;
    bool dependence = false;

    // The set after the "Branch Prediction" or "Delayed Branch" box is
    // ticked (on) or unticked: ticking one unticks the other, unticking
    // leaves the other as it was.
    constexpr RunOptions withBranchPrediction(bool on) const
    {
        RunOptions o = *this;
        o.branchPrediction = on;
        if (on)
            o.delayedBranch = false;
        return o;
    }
    constexpr RunOptions withDelayedBranch(bool on) const
    {
        RunOptions o = *this;
        o.delayedBranch = on;
        if (on)
            o.branchPrediction = false;
        return o;
    }
    // Whether the window can show this set: not both branch options.
    constexpr bool allowed() const { return !(branchPrediction && delayedBranch); }
    // The set the window shows when its boxes are ticked as this one says,
    // top to bottom: with both branch options, "Delayed Branch", ticked
    // after "Branch Prediction", is the one left on. An allowed set is its
    // own.
    constexpr RunOptions asWindowLeavesIt() const { return withDelayedBranch(delayedBranch); }

    friend constexpr bool operator==(const RunOptions &a, const RunOptions &b)
    {
        return a.forwarding == b.forwarding && a.branchPrediction == b.branchPrediction
               && a.delayedBranch == b.delayedBranch && a.dependence == b.dependence;
    }
    friend constexpr bool operator!=(const RunOptions &a, const RunOptions &b) { return !(a == b); }
};

// Which model runs a program: the full five-stage build (tavrin) or the
// reduced one (tavrin-lite), which has no options.
enum class PipelineBuild { Full, Lite };
