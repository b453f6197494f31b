// Baking against a script transcription run on node's numbers: the three-decimal rounding of
// piece starts and lengths (Math.round, ties included) and the overlap cleaner's stable order
// (Array.prototype.sort). Data and generator: tests/data/bake/gen_bake.mjs.
//
// Line layouts (fields separated by spaces, input and expectation by a tab):
//   pieces.txt     s l r  TAB  (start length)* of the pieces in order
//   nooverlap.txt  (p s l v r rec)* before  TAB  (p s l v r rec)* after
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/base/Bake.h"

namespace {

using tv8::app::tv8Bake;
using tv8::app::tv8NoOverlap;
using tv8::model::Note;

std::vector<std::string> lines(const std::string& name)
{
    std::ifstream in(std::string(TV8_TEST_DATA_DIR) + "/bake/" + name, std::ios::binary);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    EXPECT_GE(out.size(), 100u) << name;
    return out;
}

std::vector<double> numbers(const std::string& text)
{
    std::istringstream in(text);
    std::vector<double> out;
    for (std::string t; in >> t;) {
        char* end = nullptr;
        out.push_back(std::strtod(t.c_str(), &end));
        EXPECT_EQ(*end, '\0') << "bad number text '" << t << "'";
    }
    return out;
}

std::vector<Note> notesOf(const std::vector<double>& f)
{
    std::vector<Note> out;
    for (std::size_t i = 0; i + 5 < f.size(); i += 6)
        out.push_back(Note{f[i + 1], f[i + 2], f[i], f[i + 3], f[i + 4], f[i + 5] != 0, false});
    return out;
}

std::string text(const std::vector<Note>& notes)
{
    std::string s;
    for (const Note& n : notes)
        for (double x : {n.p, n.s, n.l, n.v, n.r, n.rec ? 1.0 : 0.0})
            s += tv8::json::jsNumber(x) + " ";
    return s;
}

} // namespace

TEST(BakeReference, PieceStartsAndLengthsRoundAsMathRoundDoes)
{
    int lineNo = 0;
    for (const std::string& line : lines("pieces.txt")) {
        ++lineNo;
        const auto tab = line.find('\t');
        const std::vector<double> in = numbers(line.substr(0, tab));
        const std::vector<double> want = numbers(line.substr(tab + 1));
        ASSERT_EQ(in.size(), 3u) << lineNo;
        tv8::model::Pattern src;
        src.part.usesNotes = true;
        src.part.notes.push_back(std::make_shared<Note>(Note{in[0], in[1], 60, 0.8, in[2], false, false}));
        const auto out = tv8Bake(src, 0);
        std::vector<double> got;
        for (const auto& n : out->part.notes) {
            got.push_back(n->s);
            got.push_back(n->l);
        }
        EXPECT_EQ(got, want) << "line " << lineNo << ": " << line;
    }
}

TEST(BakeReference, TheOverlapCleanerKeepsNodesStableOrder)
{
    int lineNo = 0;
    for (const std::string& line : lines("nooverlap.txt")) {
        ++lineNo;
        const auto tab = line.find('\t');
        std::vector<Note> notes = notesOf(numbers(line.substr(0, tab)));
        const std::vector<Note> want = notesOf(numbers(line.substr(tab + 1)));
        tv8NoOverlap(notes);
        EXPECT_EQ(text(notes), text(want)) << "line " << lineNo;
    }
}
