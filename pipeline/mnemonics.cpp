/*
 * Turns a word into the set of instruction classes it belongs to. The table of names is packed
 * into integer keys at compile time; kindOf() packs the word the same way, lower-casing as it
 * goes, and compares it with each key in turn. liteKindOf() builds on that result and reduces the
 * bits to the one group the reduced build works with.
 */
#include "mnemonics.h"

#include <array>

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

constexpr Entry table[] = {
    {"lw", TL},
    {"lh", TL},
    {"lhu", TL},
    {"lbu", TL},
    {"ll", TL},
    {"sw", TS},
    {"sb", TS},
    {"sh", TS},
    {"sc", TS},
    {"add", R},
    {"sub", R},
    {"mult", RM},
    {"div", RM},
    {"addu", RM},
    {"subu", RM},
    {"multu", RM},
    {"divu", RM},
    {"and", R},
    {"or", R},
    {"nor", R},
    {"sll", R},
    {"srl", R},
    {"slt", R},
    {"sltu", R},
    {"addi", I},
    {"andi", I},
    {"ori", I},
    {"slti", I},
    {"sltiu", I},
    {"beq", ThreeOperand | Branch | Beq},
    {"bne", ThreeOperand | Branch | Bne},
    {"j", Jump},
    {"jr", Jump | Jr},
    {"jal", Jump},
    {"lui", Lui},
    {"nop", Nop},
    {"_", EndSlot},
};

constexpr int LongestName = 5;

// Names are at most five ASCII letters, so a lower-cased name packs into one
// integer and the lookup is a handful of integer compares.
constexpr quint64 pack(const char *name)
{
    // Each letter takes the next lower byte: "lw" gives 0x6c77. No character is zero, so names of
    // different lengths cannot share a key, and up to eight would fit.
    quint64 key = 0;
    for (int i = 0; name[i]; ++i)
        key = (key << 8) | quint64(quint8(name[i]));
    return key;
}

struct Key {
    quint64 key;
    unsigned kind;
};

template <size_t N> constexpr std::array<Key, N> keysOf(const Entry (&entries)[N])
{
    std::array<Key, N> keys{};
    for (size_t i = 0; i < N; ++i)
        keys[i] = Key{pack(entries[i].name), entries[i].kind};
    return keys;
}

constexpr auto keys = keysOf(table);

} // namespace

unsigned kindOf(QStringView word)
{
    const qsizetype n = word.size();
    // A mnemonic longer than LongestName would be refused here before any compare, so the constant
    // must grow with the table.
    if (n == 0 || n > LongestName)
        return None;
    quint64 key = 0;
    for (qsizetype i = 0; i < n; ++i) {
        char16_t c = word[i].unicode();
        if (c >= 'A' && c <= 'Z')
            c = char16_t(c - 'A' + 'a');
        else if (!((c >= 'a' && c <= 'z') || c == '_'))
            return None;
        key = (key << 8) | c;
    }
    for (const Key &k : keys)
        if (k.key == key)
            return k.kind;
    return None;
}

LiteKind liteKindOf(QStringView word)
{
    const unsigned k = kindOf(word);
    if (k & Transfer)
        return LiteTransfer;
    // The Mult group falls through to LiteNone, so the reduced build treats those words like label
    // names.
    if ((k & ThreeOperand) && !(k & Mult))
        return LiteThreeOperand;
    if (k & (Jump | Lui))
        return LiteTwoToken;
    return LiteNone;
}

} // namespace Mnemonic
