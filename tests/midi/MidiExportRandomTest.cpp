// A random step direction on the private hub: the render draws from the source it is
// given, so the same seed gives the same bytes.
#include "app/Random.h"
#include "app/TavrinTestUtil.h"
#include "project/Project.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using tv8::app::Tavrin;

std::function<double()> seeded(std::uint64_t seed)
{
    auto rng = std::make_shared<tv8::Random>(seed);
    return [rng] { return rng->next(); };
}

TEST(MidiExportRandom, TheSameSeedGivesTheSameBytes)
{
    tv8test::HubRig rig;
    Tavrin& hub = rig.make();
    auto& p = *hub.slots[0].song[0];
    p.direction = 2; // random steps
    for (int s = 0; s < 16; ++s)
        hub.putNote(0, 1, {static_cast<double>(s), 1, 40.0 + s, 0.8, 0, false, false});
    const tv8::project::Project captured = hub.projectCapture();
    const std::string a = Tavrin::midiRender(captured, nullptr, seeded(7));
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(Tavrin::midiRender(captured, nullptr, seeded(7)), a);
}

} // namespace
