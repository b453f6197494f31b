// The lens against a script transcription run on node's numbers: the change key
// (String(x), default sort), DIV pieces (Math.round, %) and the DENSITY choice
// (Array.prototype.sort). Data and generator: tests/data/lens/gen_lens.mjs.
//
// Line layouts (fields separated by spaces, input and expectation by a tab):
//   key.txt      density prob seed div nDivVel (key vel)* nNotes (s l p v r)*  TAB  key
//   div.txt      start length n nNotes (s l p v r)*  TAB  nOut (s l p v r source)*
//   density.txt  seed density div nNotes (s l p v r)*  TAB  "all" | nKept index*
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "model/LensPlay.h"
#include "model/LensUndo.h"
#include "model/Pattern.h"

namespace {

using tv8::model::Note;
using tv8::model::Pattern;
using tv8::model::XfSnap;

// Reads every line of a file under TV8_TEST_DATA_DIR/lens. A missing file gives no lines, and the
// loops would then check nothing; requiring more than 100 lines makes that a failure.
std::vector<std::string> lines(const std::string& name)
{
    std::ifstream in(std::string(TV8_TEST_DATA_DIR) + "/lens/" + name, std::ios::binary);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    EXPECT_GT(out.size(), 100u) << name;
    return out;
}

// Reads one whitespace-separated token. NaN, Infinity and -Infinity are mapped by hand; anything
// else must be used up by strtod, so "1.5x" stops at 'x' and fails. An empty token at stream end
// fails too.
double number(std::istream& in)
{
    std::string t;
    in >> t;
    if (t == "NaN")
        return std::numeric_limits<double>::quiet_NaN();
    if (t == "Infinity")
        return std::numeric_limits<double>::infinity();
    if (t == "-Infinity")
        return -std::numeric_limits<double>::infinity();
    char* end = nullptr;
    const double d = std::strtod(t.c_str(), &end);
    EXPECT_TRUE(!t.empty() && *end == '\0') << "bad number text '" << t << "'";
    return d;
}

// The cast truncates, so a count must be written as a whole number.
std::size_t count(std::istream& in)
{
    return static_cast<std::size_t>(number(in));
}

// Fields are read in the fixed order s l p v r of the data layout.
Note note(std::istream& in)
{
    Note n;
    n.s = number(in);
    n.l = number(in);
    n.p = number(in);
    n.v = number(in);
    n.r = number(in);
    return n;
}

// A count followed by that many notes, each in its own shared_ptr, so DIV sources can be checked
// by pointer identity.
std::vector<std::shared_ptr<Note>> notes(std::istream& in)
{
    std::vector<std::shared_ptr<Note>> out;
    for (std::size_t i = count(in); i > 0; --i)
        out.push_back(std::make_shared<Note>(note(in)));
    return out;
}

// NaN matches NaN, and otherwise the sign must agree: same(0.0, -0.0) is false although 0.0 ==
// -0.0.
bool same(double a, double b)
{
    return std::isnan(a) ? std::isnan(b) : a == b && std::signbit(a) == std::signbit(b);
}

// Text before the first tab is input, text after it the expectation; with no tab the expectation
// stream is empty.
void split(const std::string& line, std::istringstream& in, std::istringstream& out)
{
    const std::size_t tab = line.find('\t');
    in.str(line.substr(0, tab));
    out.str(tab == std::string::npos ? std::string() : line.substr(tab + 1));
}

TEST(LensReference, ChangeKeyMatchesNodeByteForByte)
{
    for (const std::string& line : lines("key.txt")) {
        std::istringstream in, out;
        split(line, in, out);
        XfSnap snap;
        snap.density = number(in);
        snap.prob = number(in);
        snap.seed = number(in);
        snap.div = number(in);
        // Step velocities come as a count, then key and value pairs.
        for (std::size_t i = count(in); i > 0; --i) {
            const int key = static_cast<int>(number(in));
            snap.divVel[key] = number(in);
        }
        for (std::size_t i = count(in); i > 0; --i)
            snap.notes.push_back(note(in));
        // Compared with the whole text after the tab, byte for byte.
        EXPECT_EQ(tv8::seq::xfKey(snap), out.str()) << line;
    }
}

TEST(LensReference, DivPiecesMatchNode)
{
    for (const std::string& line : lines("div.txt")) {
        std::istringstream in, out;
        split(line, in, out);
        const double start = number(in);
        const double length = number(in);
        const double n = number(in);
        const auto input = notes(in);
        std::vector<std::shared_ptr<Note>> sources;
        // xfDiv fills sources in step with the pieces, one input note per piece.
        const auto result = tv8::seq::xfDiv(input, start, length, n, &sources);
        ASSERT_EQ(result.size(), count(out)) << line;
        ASSERT_EQ(sources.size(), result.size()) << line;
        for (std::size_t i = 0; i < result.size(); ++i) {
            const Note want = note(out);
            const std::size_t src = count(out);
            const Note& got = *result[i];
            EXPECT_TRUE(same(got.s, want.s) && same(got.l, want.l) && same(got.p, want.p) && same(got.v, want.v)
                        && same(got.r, want.r))
                << "piece " << i << ": " << got.s << " " << got.l << " in " << line;
            ASSERT_LT(src, input.size()) << line;
            // Each piece must point at the very input note the file names by index, not at an
            // equal copy.
            EXPECT_EQ(sources[i], input[src]) << "piece " << i << " in " << line;
        }
    }
}

TEST(LensReference, DensityChoiceMatchesNodeSort)
{
    for (const std::string& line : lines("density.txt")) {
        std::istringstream in, out;
        split(line, in, out);
        Pattern p;
        auto& lens = p.xf.emplace();
        lens.seed = number(in);
        lens.density = number(in);
        lens.div = number(in);
        // The lens thins the pattern's own note list, so usesNotes is set and the list filled.
        p.part.usesNotes = true;
        p.part.notes = notes(in);
        const auto kept = tv8::seq::xfDensityKeep(p);
        // "all" means nothing is dropped, and xfDensityKeep then returns no set.
        if (out.str() == "all") {
            EXPECT_FALSE(kept.has_value()) << line;
            continue;
        }
        ASSERT_TRUE(kept.has_value()) << line;
        // Expected indices refer to xfPlayNotes order, not input order; both sides are compared as
        // sets of note pointers.
        const auto& list = tv8::seq::xfPlayNotes(p);
        std::set<const Note*> want;
        for (std::size_t i = count(out); i > 0; --i) {
            const std::size_t k = count(out);
            ASSERT_LT(k, list.size()) << line;
            want.insert(list[k].get());
        }
        EXPECT_EQ(*kept, want) << line;
    }
}

} // namespace
