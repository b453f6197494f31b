// The style reader on damaged files: seeded random mutations of real style files. The
// reader must never crash, and whatever it accepts must write, read back and apply.
// fuzz/juce/style_read.cpp searches further in the fuzz build; this runs with every test run.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <random>
#include <sstream>

#include "StyleTestUtil.h"
#include "app/drums/DrumTestUtil.h"

namespace styles = tv8::gui::styles;

namespace {

std::vector<std::string> corpus(const tv8test::ScratchFolder& f)
{
    std::vector<std::string> out;
    std::ifstream in(std::string(TV8_TEST_DATA_DIR) + "/styles/style_node.json", std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    out.push_back(ss.str());
    const juce::File file = f.dir.getChildFile("factory.json");
    styles::write(styles::factory()[0], file);
    out.push_back(tv8test::bytesOf(file));
    out.push_back(tv8test::styleText(R"("name":"x","bpm":true,"slots":[null,{}],"chip":[{"on":1}],"drumChip":{})"));
    return out;
}

} // namespace

TEST(StyleMutation, DamagedFilesNeverCrashTheReaderAndWhatReadsWritesAndApplies)
{
    tv8test::ScratchFolder f;
    const std::vector<std::string> seeds = corpus(f);
    ASSERT_FALSE(seeds[0].empty());
    std::mt19937 rng(20261212);
    const auto below = [&](std::size_t n) { return n ? static_cast<std::size_t>(rng() % n) : 0; };
    const char tokens[] = "{}[],:\"\\0123456789.eE-+ntfu\x80\xC3\xFF";

    tv8test::DrumRig rig;
    auto& hub = rig.make();
    int accepted = 0;
    const int rounds = 3000;
    for (int round = 0; round < rounds; ++round) {
        std::string t = seeds[below(seeds.size())];
        for (int m = 0, count = 1 + static_cast<int>(below(8)); m < count; ++m) {
            const std::size_t at = below(t.size() + 1);
            switch (below(6)) {
            case 0: // flip a byte
                if (at < t.size())
                    t[at] = static_cast<char>(t[at] ^ (1u << below(8)));
                break;
            case 1: // a syntax character
                t.insert(at, 1, tokens[below(sizeof tokens - 1)]);
                break;
            case 2: // cut a piece out
                t.erase(at, below(40));
                break;
            case 3: // repeat a piece
                t.insert(at, t.substr(below(t.size() + 1), below(60)));
                break;
            case 4: // end early
                t.resize(at);
                break;
            default: // a piece of another file
                const std::string& o = seeds[below(seeds.size())];
                t.insert(at, o.substr(below(o.size() + 1), below(200)));
            }
        }
        SCOPED_TRACE(round);
        // Fresh names throughout: replacing a file's contents can make the file system write
        // it out at once, which costs far more than the read.
        const juce::File file = f.put("m" + juce::String(round) + ".json", t);
        styles::Style s;
        const bool ok = styles::read(file, s);
        if (round < rounds - 50)
            file.deleteFile();
        if (!ok)
            continue;
        ++accepted;
        const juce::File copy = f.dir.getChildFile("copy" + juce::String(round) + ".json");
        ASSERT_TRUE(styles::write(s, copy));
        styles::Style back;
        ASSERT_TRUE(styles::read(copy, back));
        EXPECT_EQ(back.name, s.name);
        EXPECT_EQ(back.hasSound, s.hasSound);
        copy.deleteFile();
        if (round % 10 == 0)
            styles::apply(hub, s);
    }
    // The folder of damaged files lists whatever reads, after the factory styles.
    EXPECT_GE(styles::all(f.dir).size(), 8u);
    std::printf("%d of %d damaged files read as styles\n", accepted, rounds);
    EXPECT_GT(accepted, 50);
    EXPECT_LT(accepted, rounds);
}
