/*
 * Pins the writer's exact bytes. Each fixture pairs a File with the hex of the whole expected
 * output, covering default and explicit formats, the conductor track, tempo ordering, clamping and
 * masking, negative ticks and invalid tempos. The smaller tables check that the time signature and
 * tempo meta events appear with the listed bytes for edge values. The last test feeds events to
 * chunk() directly to check its ordering and its encoding of meta lengths. track() and file()
 * build records from the Track and File defaults, so only the fields a case names differ from
 * them.
 */
#include "midi/MidiFile.h"
#include "midi/MidiWriter.h"
#include "MidiTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using tv8::midi::File;
using tv8::midi::Track;
using tv8test::hex;
using tv8test::unhex;

namespace {

// The conductor track's body up to its end of track: "Tavrin 8", 4/4, 120 BPM.
const std::string kConductor44 =
    "00 FF 03 08 54 61 76 72 69 6E 20 38  00 FF 58 04 04 02 18 08  00 FF 51 03 07 A1 20";

// Controls and bends stay empty; fixtures that need them build a Track directly.
Track track(const std::string& name, std::vector<tv8::midi::Note> notes)
{
    Track t;
    t.name = name;
    t.notes = std::move(notes);
    return t;
}

// Division, time signature and tempos keep File's defaults, and the fixtures' headers and
// conductor bytes rely on those defaults.
File file(int format, std::vector<Track> tracks)
{
    File f;
    f.format = format;
    f.tracks = std::move(tracks);
    return f;
}

struct Fixture {
    const char* name;
    File file;
    std::string bytes; // hex of the whole file
};

std::vector<Fixture> fixtures()
{
    // Both notes are on channel 2. bassBody is the same in format 0 and format 1, since only the
    // events before it differ.
    const Track bass = track("Bass", {{0, 240, 2, 40, 100}, {480, 480, 2, 43, 90}});
    const std::string bassBody = "00 FF 03 04 42 61 73 73  00 92 28 64  81 70 82 28 40"
                                 "  81 70 92 2B 5A  83 60 82 2B 40  00 FF 2F 00";

    File sixEight;
    sixEight.timeSigNum = 6;
    sixEight.timeSigDen = 8;
    // The tempos are listed out of order, so this fixture checks that the writer sorts them by
    // tick.
    sixEight.tempos = {{960, 90}, {0, 140}};

    Track masked;
    // Channel 17, pitch 200, controller 130, and control values and bends out of range: each must
    // be masked or clamped.
    masked.notes = {{0, 10, 17, 200, 64}};
    masked.ccs = {{0, 17, 130, -5}, {5, 1, 7, 300}};
    masked.bends = {{0, 31, -1}, {5, 0, 20000}, {10, 0, 8192}};

    File negative = file(0, {});
    // Tempo ticks below 0, with BPM of 0 and NaN. Both tempos must still be written at tick 0 as
    // the default tempo.
    negative.tempos = {{-10, 0}, {-5, std::nan("")}};
    Track early;
    // The first note ends at -50, wholly before 0, yet must still sound for one tick.
    early.notes = {{-100, 50, 0, 60, 100}, {-20, 40, 0, 62, 100}};
    early.ccs = {{-1, 0, 1, 2}};
    early.bends = {{-3, 0, 0}};
    negative.tracks = {early};

    return {
        {"no tracks: format 1 counting the conductor alone, ending at tick 0", File{},
            "4D 54 68 64 00 00 00 06 00 01 00 01 01 E0  4D 54 72 6B 00 00 00 1F " + kConductor44
                + " 00 FF 2F 00"},
        {"one track asking for format 0: time signature, tempo, then the name", file(0, {bass}),
            "4D 54 68 64 00 00 00 06 00 00 00 01 01 E0  4D 54 72 6B 00 00 00 2E"
            "  00 FF 58 04 04 02 18 08  00 FF 51 03 07 A1 20 "
                + bassBody},
        {"the same track in format 1: a conductor ending at the song end, then the track",
            file(1, {bass}),
            "4D 54 68 64 00 00 00 06 00 01 00 02 01 E0  4D 54 72 6B 00 00 00 20 " + kConductor44
                + " 87 40 FF 2F 00  4D 54 72 6B 00 00 00 1F " + bassBody},
        {"two tracks asking for format 0 give format 1; every track ends at the song end, and a "
         "note-off past it ends its own track right after it",
            file(0, {track("A", {{0, 960, 0, 36, 100}}), track("B", {{960, 0, 9, 38, 100}})}),
            "4D 54 68 64 00 00 00 06 00 01 00 03 01 E0  4D 54 72 6B 00 00 00 20 " + kConductor44
                + " 87 40 FF 2F 00"
                  "  4D 54 72 6B 00 00 00 12  00 FF 03 01 41  00 90 24 64  87 40 80 24 40  00 FF 2F 00"
                  "  4D 54 72 6B 00 00 00 12  00 FF 03 01 42  87 40 99 26 64  01 89 26 40  00 FF 2F 00"},
        {"6/8, and tempos listed out of order come out in tick order", sixEight,
            "4D 54 68 64 00 00 00 06 00 01 00 01 01 E0  4D 54 72 6B 00 00 00 27"
            "  00 FF 03 08 54 61 76 72 69 6E 20 38  00 FF 58 04 06 03 18 08"
            "  00 FF 51 03 06 8A 1B  87 40 FF 51 03 0A 2C 2B  00 FF 2F 00"},
        {"velocities 0 and 200 give 1 and 127, length 0 gives one tick, and a note ending at 480 "
         "is released before the one starting there",
            file(0, {track("Lead", {{0, 480, 0, 60, 0}, {480, 0, 0, 62, 200}})}),
            "4D 54 68 64 00 00 00 06 00 00 00 01 01 E0  4D 54 72 6B 00 00 00 2C"
            "  00 FF 58 04 04 02 18 08  00 FF 51 03 07 A1 20  00 FF 03 04 4C 65 61 64"
            "  00 90 3C 01  83 60 80 3C 40  00 90 3E 7F  01 80 3E 40  00 FF 2F 00"},
        {"an empty name is FF 03 00; channel, pitch and controller are masked, values and bends "
         "clamped; at one tick note-offs, then controls, then bends, then note-ons",
            file(0, {masked}),
            "4D 54 68 64 00 00 00 06 00 00 00 01 01 E0  4D 54 72 6B 00 00 00 33"
            "  00 FF 58 04 04 02 18 08  00 FF 51 03 07 A1 20  00 FF 03 00"
            "  00 B1 02 00  00 EF 00 00  00 91 48 40  05 B1 07 7F  00 E0 7F 7F"
            "  05 81 48 40  00 E0 00 40  00 FF 2F 00"},
        {"ticks below 0 are written at 0, a note wholly before 0 keeps one tick, and tempos of 0 "
         "or NaN BPM stand as 120",
            negative,
            "4D 54 68 64 00 00 00 06 00 00 00 01 01 E0  4D 54 72 6B 00 00 00 36"
            "  00 FF 58 04 04 02 18 08  00 FF 51 03 07 A1 20  00 FF 51 03 07 A1 20  00 FF 03 00"
            "  00 B0 01 02  00 E0 00 00  00 90 3C 64  00 90 3E 64  01 80 3C 40  13 80 3E 40"
            "  00 FF 2F 00"},
    };
}

TEST(MidiWrite, WritesTheCommittedBytes)
{
    // Both sides are hex strings, so a mismatch prints readable bytes.
    for (const Fixture& f : fixtures())
        EXPECT_EQ(hex(tv8::midi::write(f.file)), hex(unhex(f.bytes))) << f.name;
}

TEST(MidiWrite, TimeSignatureDenominatorIsCountedInHalvings)
{
    struct Case {
        int num, den;
        const char* bytes;
    };
    // A denominator that is not a power of two, such as 6, is written like 4, while 0 and -4 are
    // written like 1. A numerator over 255 keeps only its low byte.
    const Case cases[] = {
        {4, 4, "FF 58 04 04 02 18 08"},
        {6, 8, "FF 58 04 06 03 18 08"},
        {7, 6, "FF 58 04 07 02 18 08"},
        {3, 2, "FF 58 04 03 01 18 08"},
        {1, 1, "FF 58 04 01 00 18 08"},
        {5, 0, "FF 58 04 05 00 18 08"},
        {2, -4, "FF 58 04 02 00 18 08"},
        {300, 32, "FF 58 04 2C 05 18 08"}, // the numerator's low byte
    };
    for (const Case& c : cases) {
        File f;
        f.timeSigNum = c.num;
        f.timeSigDen = c.den;
        // Searching for the event, rather than comparing the whole file, keeps each case
        // independent of the conductor's other bytes.
        EXPECT_NE(tv8::midi::write(f).find(unhex(c.bytes)), std::string::npos)
            << c.num << "/" << c.den;
    }
}

// The microseconds must fit their three bytes, and a tempo that is no positive number cannot
// be turned into one: both would otherwise write a file that plays at a wrong speed.
TEST(MidiWrite, TempoMicrosecondsStayWithinThreeBytes)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double bpm;
        const char* micros;
    };
    // BPM of 0, negative, infinite or NaN all write the same bytes as 120. A BPM too small for
    // three bytes is held at the largest value, and a huge one at 00 00 01.
    const Case cases[] = {
        {120, "07 A1 20"},
        {90, "0A 2C 2B"},       // 666,666.67 rounds to nearest
        {2.4e7, "00 00 03"},    // 2.5 rounds away from zero
        {3.6, "FE 50 2B"},      // 16,666,667 still fits
        {3.5, "FF FF FF"},      // 17,142,857 does not
        {1e-300, "FF FF FF"},
        {1e12, "00 00 01"},
        {0, "07 A1 20"},
        {-60, "07 A1 20"},
        {inf, "07 A1 20"},
        {-inf, "07 A1 20"},
        {std::nan(""), "07 A1 20"},
    };
    for (const Case& c : cases) {
        File f;
        f.tempos = {{0, c.bpm}};
        // Looks for the tempo meta event with its three microsecond bytes anywhere in the output.
        EXPECT_NE(tv8::midi::write(f).find(unhex(std::string("FF 51 03 ") + c.micros)),
            std::string::npos)
            << c.bpm;
    }
}

TEST(MidiWrite, ChunkSortsStablyByTickThenOrder)
{
    using tv8::midi::Ev;
    // Each event gives a tick, an order and its bytes. Within one tick the lower order comes
    // first, and events with equal tick and order keep their list order.
    const std::vector<Ev> evs = {
        {10, 2, unhex("90 3C 64")},
        {10, 1, unhex("B0 01 02")},
        {0, 2, unhex("90 3E 64")},
        {10, 1, unhex("80 3E 40")},
        tv8::midi::meta(10, 0x01, "x"),
    };
    // The expected order is the tick 0 note first. At tick 10 the meta event comes before both
    // order 1 events, which keep their list order, and the order 2 note comes last. The end of
    // track follows the last event at delta 0.
    EXPECT_EQ(hex(tv8::midi::chunk(evs, 5)),
        hex(unhex("4D 54 72 6B 00 00 00 19  00 90 3E 64  0A FF 01 01 78  00 B0 01 02  00 80 3E 40"
                  "  00 90 3C 64  00 FF 2F 00")));
    // A long meta event's length is a multi-byte quantity.
    const tv8::midi::Ev name = tv8::midi::meta(0, 0x03, std::string(200, 'a'));
    // 200 does not fit in one length byte, so the length takes two bytes after FF 03.
    EXPECT_EQ(hex(name.bytes.substr(0, 4)), "FF 03 81 48");
}

} // namespace
