#pragma once

#include "explanation.h"
#include "mnemonics.h"

#include <QStringView>

// The sentence for a cell (describeCause), told piece by piece to `out`, so
// that a writer can put it where it goes without building the QString
// first. `out` takes:
//
//     out.text(QStringView)     a text of the program or the table, as it is
//     out.ascii("...")          a piece of the sentence itself: printable
//                               ASCII, no quote and no backslash
//     out.number(int)           a whole number in decimal
//
// A text is never followed directly by another: a piece of the sentence
// always stands between them.
namespace CauseText {

// "lw (line 2)", or the bare name of an entry that has no line.
template <typename Out> void named(Out &out, const QString &op, int line)
{
    out.text(op);
    if (line < 0)
        return;
    out.ascii(" (line ");
    out.number(line + 1);
    out.ascii(")");
}

// What a producer does to the register it writes.
template <typename Out> void producesVerb(Out &out, const QString &producer)
{
    if (Mnemonic::is(producer, Mnemonic::Load | Mnemonic::Lui))
        out.ascii("loads");
    else
        out.ascii("computes");
}

// Where the producer of a waited-for register is now.
template <typename Out> void producerWhere(Out &out, int stage)
{
    const QString heading = stageHeading(stage);
    if (heading.isEmpty()) {
        out.ascii("has only just written it back");
        return;
    }
    out.ascii("is still in ");
    out.text(heading);
}

template <typename Out> void tell(Out &out, const CellCause &c)
{
    const QString here = c.heading.isEmpty() ? stageHeading(c.stage) : c.heading;
    switch (c.kind) {
    case CauseKind::None:
        return;
    case CauseKind::Issued:
        out.text(c.op);
        out.ascii(" is in ");
        out.text(here);
        out.ascii(", issued normally");
        return;
    case CauseKind::DataStall:
        out.text(c.op);
        out.ascii(" waits in ");
        out.text(here);
        out.ascii(": it reads ");
        out.text(c.reg);
        out.ascii(", which ");
        named(out, c.other, c.otherLine);
        out.ascii(" ");
        producesVerb(out, c.other);
        out.ascii(" and ");
        producerWhere(out, c.otherStage);
        return;
    case CauseKind::BranchStall:
        out.text(c.op);
        out.ascii(" waits in ");
        out.text(here);
        out.ascii(", where it ");
        if (Mnemonic::is(c.op, Mnemonic::Branch))
            out.ascii("compares ");
        else
            out.ascii("needs ");
        out.text(c.reg);
        out.ascii(": ");
        named(out, c.other, c.otherLine);
        out.ascii(" ");
        producesVerb(out, c.other);
        out.ascii(" it and ");
        producerWhere(out, c.otherStage);
        return;
    case CauseKind::HeldBehind:
        out.text(c.op);
        out.ascii(" waits in ");
        out.text(here);
        if (stageHeading(c.otherStage).isEmpty()) {
            out.ascii(": the next stage is still taken");
            return;
        }
        out.ascii(": ");
        named(out, c.other, c.otherLine);
        out.ascii(" still holds ");
        out.text(stageHeading(c.otherStage));
        return;
    case CauseKind::Forwarded:
        out.text(c.op);
        if (c.held) {
            out.ascii(" waits in ");
            out.text(here);
            out.ascii(" and gets ");
        } else {
            out.ascii(" gets ");
        }
        out.text(c.reg);
        out.ascii(" forwarded from ");
        named(out, c.other, c.otherLine);
        if (!stageHeading(c.otherStage).isEmpty()) {
            out.ascii(" in ");
            out.text(stageHeading(c.otherStage));
        }
        if (!c.forwardsTo.isEmpty()) {
            out.ascii("; it ");
            producesVerb(out, c.op);
            out.ascii(" ");
            out.text(c.forwardsReg);
            out.ascii(" here and forwards it to ");
            named(out, c.forwardsTo, c.forwardsToLine);
        }
        return;
    case CauseKind::ForwardSource:
        out.text(c.op);
        out.ascii(" ");
        producesVerb(out, c.op);
        out.ascii(" ");
        out.text(c.reg);
        out.ascii(" here and forwards it to ");
        named(out, c.other, c.otherLine);
        return;
    case CauseKind::Flushed:
        out.text(c.op);
        out.ascii(" was fetched behind the taken ");
        named(out, c.other, c.otherLine);
        out.ascii(" and is flushed");
        return;
    case CauseKind::Predicted:
        out.text(c.op);
        out.ascii(" was fetched on the predicted path behind ");
        named(out, c.other, c.otherLine);
        out.ascii("; the branch is taken, so ");
        out.text(c.op);
        out.ascii(" is discarded");
        return;
    case CauseKind::DelaySlot:
        out.text(c.op);
        out.ascii(" fills the delay slot of ");
        named(out, c.other, c.otherLine);
        return;
    case CauseKind::PredictionBubble:
        out.text(c.op);
        out.ascii(" is the bubble that follows the mispredicted ");
        named(out, c.other, c.otherLine);
        return;
    case CauseKind::ProgramNop:
        named(out, c.op, c.line);
        out.ascii(" is a no-operation written in the program");
        return;
    case CauseKind::EndSlot:
        out.text(c.op);
        out.ascii(" is the empty fetch slot behind the taken ");
        named(out, c.other, c.otherLine);
        out.ascii(", at the end of the program");
        return;
    }
}

} // namespace CauseText
