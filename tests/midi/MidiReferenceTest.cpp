// Files written by mido and juce::MidiFile (running status, sysex, overlapping notes, notes
// never ended), bare and inside RIFF "RMID", read by our reader; and the tempo map in seconds.
// The data and what mido reads in it come from tests/data/midi/make_reference.py.
#include "midi/MidiFile.h"
#include "MidiTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Holds the reference .mid files, expected.txt and seconds.txt.
const std::string kDir = TV8_TEST_DATA_DIR "/midi/";

// The File in the line format of make_reference.py.
std::string readLines(const tv8::midi::File& f)
{
    // The header line comes first, then tempos and then each track's notes, controllers and bends,
    // as make_reference.py prints them.
    std::ostringstream o;
    o << "format " << f.format << " division " << f.division << " timesig " << f.timeSigNum << "/"
      << f.timeSigDen << "\n";
    for (const auto& t : f.tempos)
        o << "tempo " << t.tick << " " << std::llround(60000000.0 / t.bpm) << "\n";
    for (std::size_t i = 0; i < f.tracks.size(); ++i) {
        const auto& tr = f.tracks[i];
        o << "track " << i << " " << tr.name << "\n";
        for (const auto& n : tr.notes)
            o << "note " << n.start << " " << n.length << " " << n.channel << " " << n.pitch << " "
              << n.velocity << "\n";
        for (const auto& c : tr.ccs)
            o << "cc " << c.tick << " " << c.channel << " " << c.controller << " " << c.value << "\n";
        for (const auto& b : tr.bends)
            o << "bend " << b.tick << " " << b.channel << " " << b.value << "\n";
    }
    return o.str();
}

// expected.txt is split into blocks, each opened by "== name" and naming a file in kDir. Lines
// before the first header are dropped.
TEST(MidiReference, MidoAndJuceFilesReadAsMidoPairsThem)
{
    std::ifstream in(kDir + "expected.txt");
    ASSERT_TRUE(in) << kDir;
    std::vector<std::pair<std::string, std::string>> blocks;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("== ", 0) == 0)
            blocks.push_back({line.substr(3), ""});
        else if (!blocks.empty())
            blocks.back().second += line + "\n";
    }
    // Exactly ten files, so a lost or extra block fails here rather than being skipped.
    ASSERT_EQ(blocks.size(), 10u);
    for (const auto& [name, expected] : blocks) {
        tv8::midi::File f;
        std::string error;
        ASSERT_TRUE(tv8::midi::read(tv8test::readBinary(kDir + name), f, error)) << name << ": " << error;
        EXPECT_EQ(readLines(f), expected) << name;
    }
}

TEST(MidiReference, SecondsAtMatchesMidoTickToSecondOverTheTempoMap)
{
    std::ifstream in(kDir + "seconds.txt");
    ASSERT_TRUE(in) << kDir;
    std::vector<tv8::midi::Tempo> tempos;
    int division = 0;
    int checked = 0;
    // "map" lines replace the tempo map and the division, and every later line up to the next map
    // is a "tick seconds" check against it.
    for (std::string line; std::getline(in, line);) {
        std::istringstream s(line);
        std::string kind;
        s >> kind;
        if (kind == "map") {
            s >> division;
            tempos.clear();
            std::int64_t tick;
            long us;
            // Microseconds per quarter are turned back to BPM, since Tempo holds BPM.
            while (s >> tick >> us)
                tempos.push_back({tick, 60000000.0 / static_cast<double>(us)});
        } else {
            std::int64_t tick;
            double seconds;
            s >> tick >> seconds;
            const double got = tv8::midi::secondsAt(tempos, division, tick);
            // The tolerance is relative (1e-9 of the expected value), so an expected 0 s must come
            // out exact.
            EXPECT_LE(std::fabs(got - seconds), 1e-9 * std::fabs(seconds)) << line << " got " << got;
            ++checked;
        }
    }
    // More than 100 checks are needed, so an empty or cut data file fails.
    EXPECT_GT(checked, 100);
}

} // namespace
