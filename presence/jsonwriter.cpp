/*
 * Appends JSON text piece by piece to the caller's string. Keys, values and opening brackets pass
 * through beginValue(), which writes the comma, break or indent due, while a stack of levels holds
 * the layout and member count of the objects and arrays still open. A key must be followed by its
 * value, and a begin by its end().
 */
#include "jsonwriter.h"

#include <cstdio>

namespace presence {

void JsonWriter::beginObject(Layout layout)
{
    begin('{', false, layout);
}

void JsonWriter::beginArray(Layout layout)
{
    begin('[', true, layout);
}

void JsonWriter::begin(char bracket, bool array, Layout layout)
{
    beginValue();
    text += bracket;
    if (array && layout.lines)
        text += '\n';
    levels.push_back({layout, array});
}

void JsonWriter::end()
{
    if (levels.empty())
        return;
    // Copied, since pop_back() ends the life of the element.
    const Level level = levels.back();
    levels.pop_back();
    if (level.array && level.layout.lines) {
        text += '\n';
        text.append(static_cast<std::size_t>(level.layout.closeIndent), ' ');
    }
    text += level.array ? ']' : '}';
}

// What goes before a member: nothing, a comma, or a line break and indent.
void JsonWriter::beginValue()
{
    // The key has already written the separator and counted the member, so its value adds nothing.
    if (afterKey) {
        afterKey = false;
        return;
    }
    if (levels.empty())
        return;
    Level &level = levels.back();
    const bool first = level.members++ == 0;
    if (!level.layout.lines) {
        if (!first)
            text += ", ";
        return;
    }
    if (!first)
        text += ",\n";
    // An object's first member stays beside its bracket; an array's goes on the new line begin()
    // opened, so it needs the indent.
    if (!first || level.array)
        text.append(static_cast<std::size_t>(level.layout.indent), ' ');
}

void JsonWriter::key(std::string_view name)
{
    beginValue();
    appendQuoted(text, name);
    text += ": ";
    afterKey = true;
}

void JsonWriter::number(std::string_view written)
{
    beginValue();
    text += written;
}

void JsonWriter::string(std::string_view value)
{
    beginValue();
    appendQuoted(text, value);
}

std::string JsonWriter::quoted(std::string_view value)
{
    std::string out;
    appendQuoted(out, value);
    return out;
}

void JsonWriter::appendQuoted(std::string &out, std::string_view value)
{
    out += '"';
    for (const char c : value) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned char>(c));
                out += buf;
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

} // namespace presence
