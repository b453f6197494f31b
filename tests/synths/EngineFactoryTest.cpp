// Making engines by id, the engine id list and the "vudid" factory sounds.

#include "synths/EngineFactory.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

using namespace tv8::synths;

TEST(EngineFactory, MakesTheThreeEnginesByExactId)
{
    // engineIds() fixes this order, and the names array below is matched to it by index.
    ASSERT_EQ(engineIds(), (std::vector<std::string>{"vudid", "ulvara", "brown"}));
    // The same address on each call shows that engineIds() returns a reference to one stored list,
    // not a new vector.
    EXPECT_EQ(&engineIds(), &engineIds());
    const char* names[] = {"VUDID", "ULVARA", "BROWN"};
    for (std::size_t i = 0; i < engineIds().size(); ++i) {
        auto e = makeEngine(engineIds()[i]);
        ASSERT_NE(e, nullptr) << engineIds()[i];
        EXPECT_EQ(std::string(e->id()), engineIds()[i]);
        EXPECT_EQ(std::string(e->name()), names[i]);
        EXPECT_EQ(e->params.back().id, "trim");
    }
    // Matching is exact: different case, a trailing space or an empty id each give nullptr.
    for (const std::string unknown : {"VUDID", "Vudid", "brown ", "", "test"})
        EXPECT_EQ(makeEngine(unknown), nullptr) << unknown;
    // A 7-character std::string with an embedded NUL is not equal to "ulvara", so the lookup
    // compares whole strings rather than stopping at the NUL.
    EXPECT_EQ(makeEngine(std::string("ulvara\0", 7)), nullptr);
    EXPECT_STREQ(makeVudid()->id(), "vudid");
    EXPECT_STREQ(makeBrown()->id(), "brown");
}

TEST(EngineFactory, OnlyVudidHasFactorySounds)
{
    EXPECT_TRUE(factorySounds("brown").empty());
    EXPECT_TRUE(factorySounds("ulvara").empty());
    // Sound lookup is case-sensitive, as engine lookup is.
    EXPECT_TRUE(factorySounds("VUDID").empty());
    EXPECT_TRUE(factorySounds("").empty());
}

TEST(EngineFactory, VudidSoundsListEveryRowWithLegalValues)
{
    const auto sounds = factorySounds("vudid");
    ASSERT_EQ(sounds.size(), 5u);
    const char* names[] = {"Bass", "Lead", "Pad", "Brass", "Strings"};
    const auto table = makeVudid();
    std::set<double> cutoffs;
    for (std::size_t s = 0; s < sounds.size(); ++s) {
        const FactorySound& sound = sounds[s];
        EXPECT_EQ(sound.name, names[s]);
        // Each sound lists every parameter row, in the table's order, as the id check on each row
        // confirms.
        ASSERT_EQ(sound.params.size(), table->params.size());
        std::map<std::string, double> v;
        for (std::size_t i = 0; i < sound.params.size(); ++i) {
            const auto& [id, value] = sound.params[i];
            EXPECT_EQ(id, table->params[i].id);
            // Every value is one the row could hold: loading it stores it unchanged.
            EXPECT_EQ(snap(table->params[i], value), value) << sound.name << " " << id;
            v[id] = value;
        }
        EXPECT_EQ(sound.params.back().first, "trim");
        EXPECT_EQ(sound.params.back().second, 0.0);
        // What selecting a program always sets, read through the plain and the
        // extra parameter numbers alike.
        EXPECT_EQ(v["unison"], 0.0);
        // Non-round stored values are compared within a few ULPs with EXPECT_DOUBLE_EQ, while
        // exact values such as 0 and 0.5 use EXPECT_EQ.
        EXPECT_DOUBLE_EQ(v["unison_detune"], 0.473684192);
        EXPECT_EQ(v["dly_on"], 0.0);
        EXPECT_DOUBLE_EQ(v["dly_time"], 0.404869556);
        EXPECT_DOUBLE_EQ(v["dly_mix"], 0.3);
        EXPECT_EQ(v["dco_range"], 0.5);
        // The set keeps only distinct cutoffs, so more than one entry means at least two programs
        // differ.
        cutoffs.insert(v["vcf_freq"]);
    }
    EXPECT_GT(cutoffs.size(), 1u) << "the five programs should not all be the same sound";
}
