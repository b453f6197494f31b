// Golden Results of chaosLive for every recipe by id over a small fixed corpus, several
// amounts and seeds, with and without a context. The same bytes must come out of every
// compiler and optimisation level. TV8_WRITE_GOLDENS=1 rewrites the file instead.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "chaos/LiveJson.h"
#include "chaos/Recipe.h"
#include "model/Json.h"

using namespace tv8::chaos;

namespace {

// Path of the committed goldens file, formed by joining string literals at compile time. Writing
// and comparing both use this same path.
const char* const kFile = TV8_TEST_DATA_DIR "/chaos/goldens.json";

// Each row must hold all four numbers, in the order onset s, length l, pitch p, velocity v. The
// iterator is read four times without a bounds check, so a shorter row reads past its end.
std::vector<ChNote> notesOf(std::initializer_list<std::initializer_list<double>> rows)
{
    std::vector<ChNote> out;
    for (const auto& r : rows) {
        auto it = r.begin();
        ChNote n;
        n.s = *it++;
        n.l = *it++;
        n.p = *it++;
        n.v = *it;
        out.push_back(n);
    }
    return out;
}

// The corpus: a scale walk, a syncopated line with chords, a repeated figure, an off-grid line.
std::vector<std::vector<ChNote>> corpus()
{
    return {
        notesOf({{0, 2, 60, 0.8}, {2, 2, 62, 0.7}, {4, 2, 64, 0.8}, {6, 2, 65, 0.7},
                 {8, 2, 67, 0.9}, {10, 2, 65, 0.7}, {12, 2, 64, 0.8}, {14, 2, 62, 0.6}}),
        notesOf({{0, 3, 48, 0.9}, {0, 3, 55, 0.7}, {0, 2, 60, 0.7}, {3, 1, 62, 0.6}, {6, 2, 64, 0.8},
                 {8, 3, 53, 0.9}, {8, 3, 57, 0.7}, {11, 1, 65, 0.6}, {14, 2, 67, 0.8}}),
        notesOf({{0, 1, 60, 0.8}, {2, 1, 64, 0.8}, {3, 1, 67, 0.8}, {4, 1, 60, 0.8},
                 {6, 1, 64, 0.8}, {7, 1, 67, 0.8}, {8, 2, 62, 0.8}, {12, 3, 65, 0.8}}),
        notesOf({{0, 1, 57, 0.8}, {1.5, 1, 61, 0.8}, {4.25, 2, 64, 0.8}, {7, 1, 66, 0.8},
                 {9.5, 1, 69, 0.8}, {12, 2, 59, 0.8}}),
    };
}

// Two held three-note chords, one at step 0 and one at step 8, each eight steps long with weight
// 1.5, plus two four-step tones flagged true. The key is the C major classes, with kicks on every
// fourth step, and the role is copied in as given.
Context padContext(const char* role)
{
    Context c;
    for (double p : {60.0, 64.0, 67.0})
        c.tones.push_back({0, 8, p, 1.5, false});
    for (double p : {53.0, 57.0, 60.0})
        c.tones.push_back({8, 8, p, 1.5, false});
    c.tones.push_back({0, 4, 36, 1.2, true});
    c.tones.push_back({8, 4, 41, 1.2, true});
    c.keyPcs = {0, 2, 4, 5, 7, 9, 11};
    c.kicks = {0, 4, 8, 12};
    c.role = role;
    return c;
}

// Every recipe by group and id, and "auto" for each group.
std::vector<std::pair<std::string, std::string>> covered()
{
    std::vector<std::pair<std::string, std::string>> out;
    // The order of kGroups and of algoNames sets the row order of the goldens, so reordering
    // either shifts every later row and fails the comparison.
    for (const char* group : kGroups) {
        for (const auto& [id, label] : algoNames(group))
            out.emplace_back(group, id);
        out.emplace_back(group, "auto");
    }
    return out;
}

// A small song corpus for the Markov recipe.
const Corpus kSongLines = {{2, 2, -4, 5, -1}, {7, -5, -2, 0, 3}, {-12, 12, 2, -2}};

std::vector<std::string> goldenLines()
{
    std::vector<std::string> lines;
    const auto lists = corpus();
    // Each covered recipe gives 24 rows. Without a context that is 4 lists × 2 amounts × 2 seeds =
    // 16 rows, and with a context only lists 1 and 3 run, adding 2 × 2 × 2 = 8.
    for (const auto& [group, id] : covered()) {
        for (std::size_t li = 0; li < lists.size(); ++li) {
            for (int withCtx = 0; withCtx < 2; ++withCtx) {
                if (withCtx && li % 2 == 0)
                    continue; // a context on the lists with chords and off-grid onsets only
                for (double amount : {0.3, 1.0}) {
                    for (double seed : {1.0, 4242.0}) {
                        Options o;
                        // Only the recipe's own group is switched on, so each row reflects that
                        // one recipe.
                        o.groups[static_cast<std::size_t>(groupIndex(group))] = true;
                        o.algo[group] = id;
                        o.amount = amount;
                        o.seed = seed;
                        o.corpus = kSongLines;
                        // List 1, whose chords sit low, runs as BASS and every other list as LEAD.
                        // The context built below takes the same role string.
                        o.role = li == 1 ? "BASS" : "LEAD";
                        if (withCtx)
                            o.context = padContext(o.role.c_str());
                        const Result r = chaosLive(lists[li], 16, o);
                        tv8::json::Value row;
                        // The run label is part of the compared line, so renaming a group or id,
                        // or changing how numbers print, changes the goldens too.
                        row.set("run", tv8::json::stringValue(group + " " + id + " #" + std::to_string(li) +
                                                              (withCtx ? " ctx " : " ") + tv8::json::jsNumber(amount) +
                                                              " " + tv8::json::jsNumber(seed)));
                        row.set("result", resultToJson(r));
                        // The reader below compares the file line by line, so each row must
                        // stringify to a single line.
                        lines.push_back(tv8::json::stringify(row, 0));
                    }
                }
            }
        }
    }
    return lines;
}

TEST(ChaosGoldens, EveryRecipeGivesTheCommittedResults)
{
    const std::vector<std::string> lines = goldenLines();
    // With the variable set to any value, the rows are written as a JSON array with one row per
    // line, and the test is skipped rather than compared.
    if (std::getenv("TV8_WRITE_GOLDENS")) {
        std::ofstream out(kFile);
        out << "[\n";
        for (std::size_t i = 0; i < lines.size(); ++i)
            out << lines[i] << (i + 1 < lines.size() ? ",\n" : "\n");
        out << "]\n";
        GTEST_SKIP() << "wrote " << kFile;
    }
    std::ifstream in(kFile);
    ASSERT_TRUE(in) << kFile;
    // The lines "[" and "]" are dropped and a trailing comma is cut, which turns the file back
    // into the rows exactly as generated.
    std::vector<std::string> want;
    std::string line;
    while (std::getline(in, line))
        if (line != "[" && line != "]")
            want.push_back(line.back() == ',' ? line.substr(0, line.size() - 1) : line);
    // A count mismatch stops the test here, because the pairwise loop below would index past the
    // shorter list.
    ASSERT_EQ(lines.size(), want.size());
    // Reporting stops after five differing rows, so a change that touches hundreds of rows prints
    // only the first five.
    int shown = 0;
    for (std::size_t i = 0; i < lines.size() && shown < 5; ++i) {
        if (lines[i] != want[i]) {
            ADD_FAILURE() << "got  " << lines[i] << "\nwant " << want[i];
            ++shown;
        }
    }
}

} // namespace
