// A song that does not come back to its start within the virtual cap: the render stops after
// 900 s and still writes everything up to the end of its last advance. The reader bounds a
// pattern's length to 16 steps, but not the clock ticks of a step, so one step of 48000 ticks
// (1000 s at 120 BPM) keeps the first pass from ending in time.
#include "app/TavrinTestUtil.h"
#include "app/drums/Drums.h"
#include "app/edit/Edit.h"
#include "app/files/Files.h"
#include "midi/MidiFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using tv8::app::Files;
using tv8::app::Tavrin;

TEST(MidiExportCap, ASongThatDoesNotReturnInTimeStopsAtTheVirtualCap)
{
    tv8test::HubRig rig;
    Tavrin& hub = rig.make();
    for (auto& p : hub.slots[0].song)
        for (auto& lane : p->drums)
            lane.reset();
    auto& first = *hub.slots[0].song[0];
    first.stepLength[0] = 48000;
    hub.drums().drumSetStep(1, 0, 0, true);
    hub.edit().putNote(0, 1, {0, 16, 48, 0.8, 0, false, false});

    Files::MidiExportInfo info;
    const std::string bytes = hub.files().midiExport(&info);
    ASSERT_FALSE(bytes.empty()) << info.error;
    // The loop starts at 100 ms and advances in 250 ms strides up to 900 s, then 500 ms
    // more; the pass starts at its first step, a little after 100 ms.
    EXPECT_GT(info.seconds, 900.0);
    EXPECT_LT(info.seconds, 900.5);
    EXPECT_EQ(info.bars, static_cast<double>(std::llround(info.seconds * 960)) / 1920);

    tv8::midi::File f;
    std::string error;
    ASSERT_TRUE(tv8::midi::read(bytes, f, error)) << error;
    ASSERT_EQ(f.tracks.size(), 6u); // the conductor first
    // The first step played once: its note keeps its own 16 steps of time, its hit is there.
    ASSERT_EQ(f.tracks[1].notes.size(), 1u);
    EXPECT_EQ(f.tracks[1].notes[0].start, 0);
    EXPECT_EQ(f.tracks[1].notes[0].length, 1920);
    ASSERT_EQ(f.tracks[5].notes.size(), 1u);
    EXPECT_EQ(f.tracks[5].notes[0].start, 0);
}

} // namespace
