/*
 * Writes one format-1 file, then reads damaged copies of it. The copies are cut at every length,
 * or have a single byte XORed with one of four masks. read may fail only with the known messages
 * and, when bytes are flipped, only for damage in the first 22 bytes, the header plus the first
 * chunk head.
 */
#include "midi/MidiFile.h"
#include "MidiTestUtil.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// The exact error texts read reports.
const std::string kNotMidi = "not a MIDI file";
const std::string kNoTracks = "the MIDI file has no tracks";

// Two music tracks with notes, controls, a bend and two tempos, in format 1.
std::string validFile()
{
    tv8::midi::File f;
    f.tempos = {{0, 100}, {480, 150}};
    f.tracks.resize(2);
    f.tracks[0].name = "Keys";
    // The third note has zero length.
    f.tracks[0].notes = {{0, 240, 0, 60, 90}, {240, 240, 0, 64, 80}, {480, 0, 0, 67, 70}};
    f.tracks[0].ccs = {{0, 0, 64, 127}, {470, 0, 64, 0}};
    f.tracks[1].notes = {{0, 960, 9, 36, 127}};
    f.tracks[1].bends = {{100, 9, 0}};
    return tv8::midi::write(f);
}

TEST(MidiDamage, AFileCutAtEveryByteFailsOnlyWithoutHeaderOrTrack)
{
    const std::string bytes = validFile();
    for (std::size_t n = 0; n <= bytes.size(); ++n) {
        tv8::midi::File f;
        std::string error;
        const bool ok = tv8::midi::read(bytes.substr(0, n), f, error);
        // The header is 14 bytes and a track needs its 8-byte chunk head.
        if (n < 14)
            EXPECT_EQ(error, kNotMidi) << n;
        else if (n < 22)
            EXPECT_EQ(error, kNoTracks) << n;
        else
            EXPECT_TRUE(ok) << n << ": " << error;
    }
}

TEST(MidiDamage, FlippedBytesGiveOnlyTheFourMessages)
{
    const std::string bytes = validFile();
    const std::set<std::string> allowed = {kNotMidi, kNoTracks,
        "SMPTE time (not bars and beats) is not supported"};
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        // The masks flip the lowest bit, bit 6, the top bit, or all eight bits.
        for (int mask : {0x01, 0x40, 0x80, 0xFF}) {
            std::string damaged = bytes;
            damaged[at] = static_cast<char>(damaged[at] ^ mask);
            tv8::midi::File f;
            std::string error;
            if (tv8::midi::read(damaged, f, error))
                continue;
            const bool known = allowed.count(error) > 0
                || error.rfind("unknown MIDI file format ", 0) == 0;
            EXPECT_TRUE(known) << at << " ^ " << mask << ": " << error;
            // Past the header and the first chunk head, damage only shortens tracks.
            EXPECT_LT(at, 22u) << at << " ^ " << mask << ": " << error;
        }
    }
}

} // namespace
