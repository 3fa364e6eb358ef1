#include "mnemonics.h"

#include <cstring>

namespace Mnemonic {
namespace {

struct Entry {
    const char *name;
    unsigned kind;
};

constexpr unsigned TL = Transfer | Load;
constexpr unsigned TS = Transfer | Store;
constexpr unsigned R = ThreeOperand | RegisterLogic;
constexpr unsigned RM = R | Mult;
constexpr unsigned I = ThreeOperand | Immediate;

const Entry table[] = {
    {"lw", TL},        {"lh", TL},        {"lhu", TL},       {"lbu", TL},       {"ll", TL},
    {"sw", TS},        {"sb", TS},        {"sh", TS},        {"sc", TS},
    {"add", R},        {"sub", R},        {"mult", RM},      {"div", RM},       {"addu", RM},
    {"subu", RM},      {"multu", RM},     {"divu", RM},      {"and", R},        {"or", R},
    {"nor", R},        {"sll", R},        {"srl", R},        {"slt", R},        {"sltu", R},
    {"addi", I},       {"andi", I},       {"ori", I},        {"slti", I},       {"sltiu", I},
    {"beq", ThreeOperand | Branch | Beq},  {"bne", ThreeOperand | Branch | Bne},
    {"j", Jump},       {"jr", Jump | Jr}, {"jal", Jump},     {"lui", Lui},
    {"nop", Nop},      {"_", EndSlot},
};

constexpr int LongestName = 5;

} // namespace

unsigned kindOf(QStringView word)
{
    const qsizetype n = word.size();
    if (n == 0 || n > LongestName)
        return None;
    char lower[LongestName + 1];
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = word[i].unicode();
        if (c >= 'A' && c <= 'Z')
            lower[i] = char(c - 'A' + 'a');
        else if ((c >= 'a' && c <= 'z') || c == '_')
            lower[i] = char(c);
        else
            return None;
    }
    lower[n] = '\0';
    for (const Entry &e : table)
        if (std::strcmp(e.name, lower) == 0)
            return e.kind;
    return None;
}

LiteKind liteKindOf(QStringView word)
{
    const unsigned k = kindOf(word);
    if (k & Transfer)
        return LiteTransfer;
    if ((k & ThreeOperand) && !(k & Mult))
        return LiteThreeOperand;
    if (k & (Jump | Lui))
        return LiteTwoToken;
    return LiteNone;
}

} // namespace Mnemonic
