#pragma once

#include <QString>
#include <QStringView>

// Instruction classes of the MIPS subset. A mnemonic may belong to several
// classes (lw is a transfer and a load), so a class is a set of bits.
namespace Mnemonic {

enum Kind : unsigned {
    None = 0,
    Transfer = 1u << 0,      // lw lh lhu lbu ll sw sb sh sc
    Load = 1u << 1,          // lw lh lhu lbu ll
    Store = 1u << 2,         // sw sb sh sc
    ThreeOperand = 1u << 3,  // arithmetic, logic, shifts, slt, immediates, beq, bne
    RegisterLogic = 1u << 4, // three-operand less immediates and branches
    Immediate = 1u << 5,     // addi andi ori slti sltiu
    Branch = 1u << 6,        // beq bne
    Jump = 1u << 7,          // j jr jal
    Lui = 1u << 8,           // lui
    Nop = 1u << 9,           // the bubble "NOP"
    EndSlot = 1u << 10,      // "_", the empty fetch slot behind a taken branch at the end
    Jr = 1u << 11,           // jr (also Jump)
    Beq = 1u << 12,          // beq (also Branch)
    Bne = 1u << 13,          // bne (also Branch)
    Mult = 1u << 14,         // mult div addu subu multu divu: unknown to the reduced build
};

// Classes of a word, ignoring letter case. Anything that is no mnemonic
// (a label name) has no bit set, except "NOP" and "_".
unsigned kindOf(QStringView word);

inline bool is(QStringView word, unsigned kind)
{
    return (kindOf(word) & kind) != 0;
}

// The reduced build knows fewer mnemonics and groups the jumps with lui.
enum LiteKind : unsigned { LiteNone = 0, LiteTransfer = 1, LiteThreeOperand = 2, LiteTwoToken = 3 };
LiteKind liteKindOf(QStringView word);

} // namespace Mnemonic
