#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace presence {

// Writes JSON text onto the end of a string: the one place where names and
// strings are escaped and where the commas, line breaks and indents of each
// object and array go.
//
//     JsonWriter w(out);
//     w.beginObject();
//     w.key("seed");
//     w.number("1");
//     w.end(); // {"seed": 1}
class JsonWriter
{
public:
    // Where the members of an object or array go: all on one line
    // ({"a": 1, "b": 2}), or each after the first on a line of its own at
    // `indent` spaces; an array so laid out also puts its first member on a
    // new line at `indent`, and its closing bracket on a line of its own at
    // `closeIndent`.
    struct Layout {
        bool lines = false;
        int indent = 0;
        int closeIndent = 0;

        static Layout inLine() { return {}; }
        static Layout onLines(int indent, int closeIndent = 0) { return {true, indent, closeIndent}; }
    };

    explicit JsonWriter(std::string &out)
        : text(out)
    {
    }

    void beginObject(Layout layout = Layout::inLine());
    void beginArray(Layout layout = Layout::inLine());
    // Ends the innermost object or array.
    void end();

    // The name of an object's next member.
    void key(std::string_view name);
    // A value: a number as already written ("0.125", "-3"), or a string.
    void number(std::string_view written);
    void string(std::string_view value);

    // `value` between double quotes, escaped as JSON requires: quote,
    // backslash and the control characters below U+0020.
    static std::string quoted(std::string_view value);
    static void appendQuoted(std::string &out, std::string_view value);

private:
    struct Level {
        Layout layout;
        bool array;
        int members = 0;
    };

    void beginValue();
    void begin(char bracket, bool array, Layout layout);

    std::string &text;
    std::vector<Level> levels;
    bool afterKey = false;
};

} // namespace presence
