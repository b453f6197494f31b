// A random step direction and the private hub's random source. The export plays a captured
// project, and the pattern reader never reads a direction (every pattern read back plays
// forward) nor a PROB (read as 100), so no draw of the private hub reaches the file: the
// same song gives the same bytes whatever the seed, and the bytes of a forward song.
#include "app/TavrinTestUtil.h"
#include "app/base/Random.h"
#include "app/edit/Edit.h"
#include "app/files/Files.h"
#include "project/Project.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using tv8::app::Files;
using tv8::app::Tavrin;

std::function<double()> seeded(std::uint64_t seed)
{
    auto rng = std::make_shared<tv8::Random>(seed);
    return [rng] { return rng->next(); };
}

TEST(MidiExportRandom, TheSeedDoesNotReachTheBytesOfARandomDirection)
{
    tv8test::HubRig rig;
    Tavrin& hub = rig.make();
    auto& p = *hub.slots[0].song[0];
    for (int s = 0; s < 16; ++s)
        hub.edit().putNote(0, 1, {static_cast<double>(s), 1, 40.0 + s, 0.8, 0, false, false});
    p.direction = 3;
    const std::string forward = Files::midiRender(hub.files().projectCapture(), nullptr, seeded(7));
    ASSERT_FALSE(forward.empty());

    p.direction = 2; // random steps
    const tv8::project::Project captured = hub.files().projectCapture();
    const std::string a = Files::midiRender(captured, nullptr, seeded(7));
    EXPECT_EQ(Files::midiRender(captured, nullptr, seeded(7)), a);
    for (std::uint64_t seed : {8u, 12345u})
        EXPECT_EQ(Files::midiRender(captured, nullptr, seeded(seed)), a) << seed;
    EXPECT_EQ(a, forward);
}

} // namespace
