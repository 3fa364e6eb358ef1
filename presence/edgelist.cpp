/*
 * Turns text of number pairs into compact adjacency lists, from a file read in chunks or from
 * memory. Both entry points empty *out, feed one line at a time to a PairReader, which gathers the
 * ends and stops at the first malformed line, and then hand that reader to build(). There the
 * numbers become ranks, the lists are laid out by counting and filling, and repeats are squeezed
 * out. A reader serves one build, which rewrites its `ends` in place and then releases them.
 */
#include "edgelist.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace presence {

namespace {

constexpr std::size_t MaxLine = 4096;

// Collects the pairs, line by line, as both ends one after the other.
class PairReader
{
public:
    explicit PairReader(std::string name)
        : source(std::move(name))
    {
    }

    // One line without its '\n'. False, with the reason, for a malformed one.
    bool line(const char *b, const char *e)
    {
        // Counted before anything is skipped, so that comments and blank lines keep the reported
        // number in step with the file.
        ++lineNumber;
        if (e > b && e[-1] == '\r')
            --e;
        const char *p = skipBlanks(b, e);
        if (p == e || *p == '#' || *p == '%')
            return true;
        std::uint64_t u = 0, v = 0;
        p = number(p, e, &u);
        const char *q = p ? skipBlanks(p, e) : nullptr;
        // q == p means no blank followed the first number: "12x3" stops at the x and is refused,
        // as is a lone "12".
        const char *r = q && q != p ? number(q, e, &v) : nullptr;
        // Only blanks may follow the second number, so a third column is refused too.
        if (!r || skipBlanks(r, e) != e)
            return refuse("is not two node numbers (whole numbers from 0 to 18446744073709551615) "
                          "apart by spaces or tabs",
                          b, e);
        ends.push_back(u);
        ends.push_back(v);
        // A self-loop's ends are kept above all the same: that is how a node named only with
        // itself gets its number.
        if (u == v)
            ++selfLoops;
        return true;
    }

    bool refuse(const std::string &what, const char *b, const char *e)
    {
        std::string shown(b, static_cast<std::size_t>(std::min<std::ptrdiff_t>(e - b, 60)));
        for (char &c : shown)
            if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f)
                c = '?';
        if (e - b > 60)
            shown += "...";
        why = source + " line " + std::to_string(lineNumber) + ": '" + shown + "' " + what + ".";
        return false;
    }

    std::string source;
    std::uint64_t lineNumber = 0;
    // Pair k is ends[2k] and ends[2k + 1], so the size stays even.
    std::vector<std::uint64_t> ends;
    std::uint64_t selfLoops = 0;
    std::string why;

private:
    static const char *skipBlanks(const char *p, const char *e)
    {
        while (p != e && (*p == ' ' || *p == '\t'))
            ++p;
        return p;
    }
    // The digits at p, or nullptr when there are none or they overflow.
    static const char *number(const char *p, const char *e, std::uint64_t *out)
    {
        std::uint64_t n = 0;
        const char *start = p;
        for (; p != e && *p >= '0' && *p <= '9'; ++p) {
            const auto d = static_cast<std::uint64_t>(*p - '0');
            // Tests before multiplying, as the product would wrap. With n = 1844674407370955161 a
            // next digit 5 passes (the limit is n itself), while 6 lowers the limit to ...160 and
            // is refused.
            if (n > (UINT64_MAX - d) / 10)
                return nullptr;
            n = n * 10 + d;
        }
        if (p == start)
            return nullptr;
        *out = n;
        return p;
    }
};

// The pairs' ends as dense numbers, then the lists.
std::string build(PairReader &r, ImportedGraph *out)
{
    std::vector<std::uint64_t> &ends = r.ends;
    std::vector<std::uint64_t> ids(ends);
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    if (ids.size() > static_cast<std::size_t>(100000000))
        return r.source + " names " + std::to_string(ids.size())
               + " nodes, more than the 100000000 a network may have.";
    ids.shrink_to_fit();
    const std::size_t n = ids.size();
    if (n > 0) {
        // A number's dense one is its rank among the numbers. The numbers'
        // span is cut into at most n buckets of 2^shift, each knowing where
        // its numbers begin among the sorted ones, so that a rank is found by
        // a search within one bucket, not across all.
        const std::uint64_t low = ids.front();
        const std::uint64_t span = ids.back() - low;
        int shift = 0;
        // Ends with shift at most 63: one node has span 0, and with two or more span >> 63 is
        // already below n. For 5, 9, 1000 the span 995 needs shift 9, giving two buckets and
        // bucketStart 0, 2, 3; 1000 is then sought in [2, 3) and gets rank 2.
        while ((span >> shift) >= n)
            ++shift;
        const std::size_t buckets = static_cast<std::size_t>(span >> shift) + 1;
        std::vector<std::uint64_t> bucketStart(buckets + 1, 0);
        for (const std::uint64_t x : ids)
            ++bucketStart[((x - low) >> shift) + 1];
        for (std::size_t b = 0; b < buckets; ++b)
            bucketStart[b + 1] += bucketStart[b];
        for (std::uint64_t &x : ends) {
            const std::size_t b = static_cast<std::size_t>((x - low) >> shift);
            const auto from = ids.begin() + static_cast<std::ptrdiff_t>(bucketStart[b]);
            const auto to = ids.begin() + static_cast<std::ptrdiff_t>(bucketStart[b + 1]);
            x = static_cast<std::uint64_t>(std::lower_bound(from, to, x) - ids.begin());
        }
    }
    // Swapped with an empty vector because clear() would keep the memory.
    std::vector<std::uint64_t>().swap(ids);

    ImportedGraph g;
    g.lines = ends.size() / 2;
    g.selfLoops = r.selfLoops;
    g.offsets.assign(n + 1, 0);
    for (std::size_t k = 0; k < ends.size(); k += 2)
        if (ends[k] != ends[k + 1]) {
            // Counted one place up, so that the running sum leaves each list's start at its own
            // index.
            ++g.offsets[ends[k] + 1];
            ++g.offsets[ends[k + 1] + 1];
        }
    for (std::size_t u = 0; u < n; ++u)
        g.offsets[u + 1] += g.offsets[u];
    g.buddies.resize(g.offsets[n]);
    {
        // The fill advances a copy of the starts, since the pass that drops repeats still needs
        // the offsets as they are.
        std::vector<std::uint64_t> cursor(g.offsets.begin(), g.offsets.end() - 1);
        for (std::size_t k = 0; k < ends.size(); k += 2)
            if (ends[k] != ends[k + 1]) {
                g.buddies[cursor[ends[k]]++] = static_cast<NodeId>(ends[k + 1]);
                g.buddies[cursor[ends[k + 1]]++] = static_cast<NodeId>(ends[k]);
            }
    }
    std::vector<std::uint64_t>().swap(ends);
    // Each list sorted and its repeats dropped, the lists moved together.
    std::uint64_t write = 0;
    // Safe in place because `write` never passes the old start of list u, and offsets[u + 1] is
    // still the old one when read. Pairs 0 1, 1 0, 1 2 give offsets 0, 2, 5, 6 and end as 0, 1, 3,
    // 4, with (6 - 4) / 2 = 1 duplicate.
    for (std::size_t u = 0; u < n; ++u) {
        const auto b = g.buddies.begin() + static_cast<std::ptrdiff_t>(g.offsets[u]);
        const auto e = g.buddies.begin() + static_cast<std::ptrdiff_t>(g.offsets[u + 1]);
        std::sort(b, e);
        const auto last = std::unique(b, e);
        g.offsets[u] = write;
        const auto to = g.buddies.begin() + static_cast<std::ptrdiff_t>(write);
        std::move(b, last, to);
        write += static_cast<std::uint64_t>(last - b);
    }
    // Both ends of a repeated pair lost an entry.
    g.duplicates = (g.buddies.size() - write) / 2;
    g.offsets[n] = write;
    if (write != g.buddies.size()) {
        g.buddies.resize(write);
        g.buddies.shrink_to_fit();
    }
    // Taken last, when offsets and lists are final.
    g.shape = shapeOf(g);
    *out = std::move(g);
    return {};
}

} // namespace

std::string parseEdgeList(const char *text, std::size_t size, const std::string &name, ImportedGraph *out)
{
    *out = ImportedGraph();
    PairReader r(name);
    const char *p = text;
    const char *end = text + size;
    while (p != end) {
        const char *nl = static_cast<const char *>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
        const char *e = nl ? nl : end;
        if (!r.line(p, e))
            return r.why;
        // A last line without '\n' is still read, and a final '\n' adds no empty line.
        p = nl ? nl + 1 : end;
    }
    return build(r, out);
}

std::string readEdgeList(const std::string &path, ImportedGraph *out)
{
    *out = ImportedGraph();
    const std::unique_ptr<std::FILE, int (*)(std::FILE *)> f(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!f)
        return path + " cannot be read: " + std::strerror(errno) + ".";
    PairReader r(path);
    // Whole lines are handed on; a line's start is carried to the next chunk.
    std::vector<char> buffer(1 << 20);
    std::size_t held = 0;
    for (;;) {
        const std::size_t got = std::fread(buffer.data() + held, 1, buffer.size() - held, f.get());
        if (got == 0 && std::ferror(f.get()))
            return path + " cannot be read to its end: " + std::strerror(errno) + ".";
        // Only an empty read ends the loop; a short one just leads to another.
        const bool last = got == 0;
        const char *p = buffer.data();
        const char *end = buffer.data() + held + got;
        for (;;) {
            const char *nl =
                static_cast<const char *>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
            if (!nl)
                break;
            if (!r.line(p, nl))
                return r.why;
            p = nl + 1;
        }
        held = static_cast<std::size_t>(end - p);
        if (last) {
            // What is left at the end is a last line without its '\n'.
            if (held > 0 && !r.line(p, end))
                return r.why;
            break;
        }
        // Bounding what is carried over also keeps room in the buffer: a full one would make fread
        // ask for 0 bytes, and its 0 would pass for the end of the file.
        if (held > MaxLine) {
            // line() never saw this one, so it is counted here for the message to name the right
            // line.
            ++r.lineNumber;
            r.refuse("is longer than 4096 characters", p, end);
            return r.why;
        }
        // The remainder may overlap its new place, which memcpy does not allow.
        std::memmove(buffer.data(), p, held);
    }
    return build(r, out);
}

GraphShape shapeOf(const ImportedGraph &g)
{
    return shapeOfWhole(g, g.nodeCount());
}

} // namespace presence
