// A song that never comes back to its start: the render stops at 900 s of virtual time and
// still writes everything up to the end of its last advance.
#include "app/TavrinTestUtil.h"
#include "midi/MidiFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using tv8::app::Tavrin;

TEST(MidiExportCap, ASongThatNeverReturnsStopsAtTheVirtualCap)
{
    tv8test::HubRig rig;
    Tavrin& hub = rig.make();
    // A pass this long never completes, so the first pattern never starts again.
    hub.slots[0].song[0]->length = 1e6;
    Tavrin::MidiExportInfo info;
    const std::string bytes = hub.midiExport(&info);
    ASSERT_FALSE(bytes.empty()) << info.error;
    // The loop starts at 100 ms and advances in 250 ms strides up to 900 s, then 500 ms
    // more; the pass starts at its first step, a little after 100 ms.
    EXPECT_GT(info.seconds, 900.0);
    EXPECT_LT(info.seconds, 900.5);
    EXPECT_EQ(info.bars, static_cast<double>(std::llround(info.seconds * 960)) / 1920);
    tv8::midi::File f;
    std::string error;
    ASSERT_TRUE(tv8::midi::read(bytes, f, error)) << error;
    EXPECT_EQ(f.tracks.size(), 6u);
}

} // namespace
