/*
 * Table-driven checks of tv8::midi::read. Each case builds bytes with the MidiTestUtil helpers
 * (smf, mthd, mtrk, rmid, unhex, be, chunkOf), then gives the exact error or empty, and the
 * describe() text of the File afterwards. Failed reads are described too, so what a read leaves
 * behind on an error is pinned down. In "f1 d480 4/4 || n0+96:0/60/64" the read gives format 1,
 * division 480 and 4/4. Bars hold a track's name, empty here. The note starts at tick 0, lasts 96,
 * and has channel 0, pitch 60 and velocity 64. Cases run from header detection and RIFF RMID
 * wrapping through chunks, note pairing, running status and truncation to the tempo map and time
 * signature.
 */
#include "midi/MidiFile.h"
#include "MidiTestUtil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using tv8test::describe;
using tv8test::mthd;
using tv8test::mtrk;
using tv8test::rmid;
using tv8test::smf;
using tv8test::unhex;

namespace {

// The error texts are compared whole, so a reworded message fails every case that uses it.
const std::string kNotMidi = "not a MIDI file";
const std::string kSmpte = "SMPTE time (not bars and beats) is not supported";
const std::string kNoTracks = "the MIDI file has no tracks";

// One row of the table; the bytes may hold any value, including cut or bogus data.
struct Case {
    const char* name;
    std::string bytes;
    std::string error; // empty: the read succeeds
    std::string file;  // describe() of the File after the read
};

// The table is rebuilt on each call, so a test may not change a shared copy.
std::vector<Case> cases()
{
    // A single track holding one note and an end of track, reused cut, prefixed and wrapped by the
    // header cases.
    const std::string oneNote = smf({"00 90 3C 40  60 80 3C 40  00 FF 2F 00"});
    // What a full read of oneNote describes as; the RMID case must give the same.
    const std::string oneNoteRead = "f1 d480 4/4 || n0+96:0/60/64";
    // Failed header reads still describe as "f1 d480 4/4", which shows the defaults are put back.
    // The SMPTE and format 3 cases keep the format read before the error. The header cases prove
    // that the division test comes before the format test.
    return {
        // ------ Header
        {"13 bytes", oneNote.substr(0, 13), kNotMidi, "f1 d480 4/4"},
        {"no MThd at the start", "XXXX" + oneNote, kNotMidi, "f1 d480 4/4"},
        {"a RIFF file of another type", "RIFF" + tv8test::be(0, 4) + "WAVE" + oneNote, kNotMidi,
            "f1 d480 4/4"},
        {"RMID without MThd", "RIFF" + tv8test::be(0, 4) + "RMIDdata" + std::string(20, 'x'),
            kNotMidi, "f1 d480 4/4"},
        {"RMID whose MThd has fewer than 14 bytes after it",
            "RIFF" + tv8test::be(0, 4) + "RMIDdata" + oneNote.substr(0, 13), kNotMidi, "f1 d480 4/4"},
        {"RMID finds the header inside", rmid(oneNote), "", oneNoteRead},
        {"SMPTE division, tested before the format; the format is kept",
            mthd(3, 1, 0xE728) + mtrk("00 FF 2F 00"), kSmpte, "f3 d480 4/4"},
        {"format 3", mthd(3, 1, 480) + mtrk("00 FF 2F 00"), "unknown MIDI file format 3",
            "f3 d480 4/4"},
        {"format 2 is read, every track", smf({"00 FF 03 01 41 00 FF 2F 00", "00 FF 2F 00"}, 2),
            "", "f2 d480 4/4 |A| ||"},
        {"a header counting 0 tracks", mthd(0, 0, 96) + mtrk("00 FF 2F 00"), kNoTracks,
            "f0 d96 4/4"},
        {"a header counting a track that is not there", mthd(2, 1, 96), kNoTracks, "f2 d96 4/4"},
        {"division 0 reads as 480", smf({"00 FF 2F 00"}, 0, 0), "", "f0 d480 4/4 ||"},
        {"a longer header is skipped by its length",
            "MThd" + tv8test::be(8, 4) + unhex("00 01 00 01 00 60 AA BB") + mtrk("00 FF 2F 00"), "",
            "f1 d96 4/4 ||"},

        // ------ Chunks
        {"a chunk that is not MTrk is skipped and not counted",
            mthd(1, 1, 480) + tv8test::chunkOf("XFIH", "abc") + mtrk("00 FF 03 01 41 00 FF 2F 00"),
            "", "f1 d480 4/4 |A|"},
        {"only as many track chunks as the header counts",
            mthd(1, 1, 480) + mtrk("00 FF 03 01 41 00 FF 2F 00") + mtrk("00 FF 03 01 42 00 FF 2F 00"),
            "", "f1 d480 4/4 |A|"},
        {"a chunk length past the data is cut at the end",
            mthd(1, 2, 480) + "MTrk" + tv8test::be(1000, 4) + unhex("00 90 3C 40 60 80 3C 40"), "",
            "f1 d480 4/4 || n0+96:0/60/64"},

        // ------ Notes
        {"same key pairs first with first",
            smf({"00 90 3C 40  10 90 3C 50  10 80 3C 00  10 80 3C 00"}), "",
            "f1 d480 4/4 || n0+32:0/60/64 n16+32:0/60/80"},
        {"a note-on of velocity 0 ends a note; the key is the channel's own",
            smf({"00 90 3C 40  00 91 3C 41  10 90 3C 00  10 81 3C 00"}), "",
            "f1 d480 4/4 || n0+16:0/60/64 n0+32:1/60/65"},
        {"a note-off with nothing queued is ignored",
            smf({"00 80 3C 40  00 90 3C 40  10 80 3C 40  00 80 3C 40"}), "",
            "f1 d480 4/4 || n0+16:0/60/64"},
        {"unended notes last to the track's last tick, one starting there 1 tick",
            smf({"00 90 3E 40  00 90 3C 41  83 60 90 40 42  00 FF 2F 00"}), "",
            "f1 d480 4/4 || n0+480:0/60/65 n0+480:0/62/64 n480+1:0/64/66"},
        {"the end of track's own delta counts towards the last tick",
            smf({"00 90 3C 40  83 60 90 40 42  0A FF 2F 00"}), "",
            "f1 d480 4/4 || n0+490:0/60/64 n480+10:0/64/66"},
        {"notes sort by start then pitch; controls and bends keep file order",
            smf({"00 B0 07 64  00 B0 01 02  00 E0 00 40  00 E0 7F 7F  00 90 40 40  00 90 3C 40"
                 "  10 80 40 40  00 80 3C 40"}),
            "", "f1 d480 4/4 || n0+16:0/60/64 n0+16:0/64/64 c0:0/7=100 c0:0/1=2 b0:0=8192 b0:0=16383"},

        // ------ Status and events
        {"running status survives a meta event and a sysex",
            smf({"00 90 3C 40  10 FF 01 01 78  00 3E 40  00 F0 02 01 F7  00 3C 00  10 3E 00"}), "",
            "f1 d480 4/4 || n0+16:0/60/64 n16+16:0/62/64"},
        {"a program change has one data byte, and runs too",
            smf({"00 C0 05  00 06  00 90 3C 40  10 80 3C 40"}), "", "f1 d480 4/4 || n0+16:0/60/64"},
        {"a first event without a status byte gives an empty track; the next chunk is read",
            smf({"00 3C 40 00 FF 03 01 41", "00 FF 03 01 42 00 FF 2F 00"}), "", "f1 d480 4/4 || |B|"},
        {"the first non-empty name names the track",
            smf({"00 FF 03 00  00 FF 03 01 58  00 FF 03 01 59"}), "", "f1 d480 4/4 |X|"},
        {"bytes after the end of track are ignored",
            smf({"00 FF 2F 00  00 90 3C 40  10 80 3C 40"}), "", "f1 d480 4/4 ||"},
        {"a 5-byte delta is added and ends the track",
            smf({"00 90 3C 40  81 81 81 81 01 80 3C 40"}), "", "f1 d480 4/4 || n0+2113665:0/60/64"},
        {"a delta cut by the chunk end is added and ends the track", smf({"00 90 3C 40  83"}), "",
            "f1 d480 4/4 || n0+3:0/60/64"},
        {"a channel message cut by the chunk end ends the track", smf({"00 90 3C 40  10 80 3C"}),
            "", "f1 d480 4/4 || n0+16:0/60/64"},
        {"meta data past the chunk end ends the track", smf({"00 FF 03 10 41 42"}), "",
            "f1 d480 4/4 ||"},
        {"a sysex length cut by the chunk end ends the track; the notes stay",
            smf({"00 90 3C 40  05 F0 81"}), "", "f1 d480 4/4 || n0+5:0/60/64"},

        // ------ Tempo map and time signature
        {"tempos of all tracks merge by tick, stably; 0 microseconds and wrong lengths are skipped",
            smf({"87 40 FF 51 03 0A 2C 2B  00 FF 51 03 00 00 00  00 FF 2F 00",
                "00 FF 51 03 07 A1 20  00 FF 51 02 07 A1  87 40 FF 51 03 06 8A 1B  00 FF 2F 00"}),
            "", "f1 d480 4/4 T0@120 T960@90 T960@140 || ||"},
        {"only the file's first time signature is kept",
            smf({"00 FF 58 04 06 03 18 08  00 FF 2F 00", "00 FF 58 04 03 02 18 08  00 FF 2F 00"}),
            "", "f1 d480 6/8 || ||"},
        {"a time signature needs two bytes, and its power stops at 6",
            smf({"00 FF 58 01 07  00 FF 58 02 05 09  00 FF 2F 00"}), "", "f1 d480 5/64 ||"},
    };
}

// Every case runs even after one fails, each message naming its case.
TEST(MidiRead, ReadsHeadersChunksAndEventsAsTabled)
{
    for (const Case& c : cases()) {
        tv8::midi::File f;
        // 7 is not the default 480, so a read that forgot to reset the division would show up in
        // describe().
        f.division = 7; // the read must reset it
        // A sentinel: a successful read must leave the error string alone, and a failing one must
        // overwrite it with the exact text.
        std::string error = "untouched";
        const bool ok = tv8::midi::read(c.bytes, f, error);
        EXPECT_EQ(ok, c.error.empty()) << c.name;
        EXPECT_EQ(error, c.error.empty() ? "untouched" : c.error) << c.name;
        // Compared whether or not the read succeeded, so the state left after an error is checked
        // as well.
        EXPECT_EQ(describe(f), c.file) << c.name;
    }
}

} // namespace
