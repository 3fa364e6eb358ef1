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

// "add waits in ID", the start of every sentence of a held entry.
template <typename Out> void waitsIn(Out &out, const CellCause &c, const QString &here)
{
    out.text(c.op);
    out.ascii(" waits in ");
    out.text(here);
}

// A stall for a register: "add waits in ID" + `reads` + "R1" + `which` +
// "lw (line 1) loads" + `joint` + "is still in MEM".
template <typename Out>
void stall(Out &out, const CellCause &c, const QString &here, const char *reads, const char *which,
           const char *joint)
{
    waitsIn(out, c, here);
    out.ascii(reads);
    out.text(c.reg);
    out.ascii(which);
    named(out, c.other, c.otherLine);
    out.ascii(" ");
    producesVerb(out, c.other);
    out.ascii(joint);
    producerWhere(out, c.otherStage);
}

// "add computes R1 here and forwards it to sub (line 2)".
template <typename Out>
void forwardsTo(Out &out, const QString &producer, const QString &reg, const QString &to, int toLine)
{
    producesVerb(out, producer);
    out.ascii(" ");
    out.text(reg);
    out.ascii(" here and forwards it to ");
    named(out, to, toLine);
}

// The entry, `between`, then the other instruction: "NOP fills the delay slot of beq (line 2)".
template <typename Out> void opAndOther(Out &out, const CellCause &c, const char *between)
{
    out.text(c.op);
    out.ascii(between);
    named(out, c.other, c.otherLine);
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
        stall(out, c, here, ": it reads ", ", which ", " and ");
        return;
    case CauseKind::BranchStall:
        stall(out, c, here,
              Mnemonic::is(c.op, Mnemonic::Branch) ? ", where it compares " : ", where it needs ", ": ",
              " it and ");
        return;
    case CauseKind::HeldBehind:
        waitsIn(out, c, here);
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
        if (c.held) {
            waitsIn(out, c, here);
            out.ascii(" and gets ");
        } else {
            out.text(c.op);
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
            forwardsTo(out, c.op, c.forwardsReg, c.forwardsTo, c.forwardsToLine);
        }
        return;
    case CauseKind::ForwardSource:
        out.text(c.op);
        out.ascii(" ");
        forwardsTo(out, c.op, c.reg, c.other, c.otherLine);
        return;
    case CauseKind::Flushed:
        opAndOther(out, c, " was fetched behind the taken ");
        out.ascii(" and is flushed");
        return;
    case CauseKind::Predicted:
        opAndOther(out, c, " was fetched on the predicted path behind ");
        out.ascii("; the branch is taken, so ");
        out.text(c.op);
        out.ascii(" is discarded");
        return;
    case CauseKind::DelaySlot:
        opAndOther(out, c, " fills the delay slot of ");
        return;
    case CauseKind::PredictionBubble:
        opAndOther(out, c, " is the bubble that follows the mispredicted ");
        return;
    case CauseKind::ProgramNop:
        named(out, c.op, c.line);
        out.ascii(" is a no-operation written in the program");
        return;
    case CauseKind::EndSlot:
        opAndOther(out, c, " is the empty fetch slot behind the taken ");
        out.ascii(", at the end of the program");
        return;
    }
}

} // namespace CauseText
