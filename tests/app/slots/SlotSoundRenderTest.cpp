// Slot sounds rendered through the offline harness: each slot plays its own sound on the
// engine the sound names, and a switch of engine is heard from the next quantum.
#include <gtest/gtest.h>

#include <cmath>
#include <mutex>
#include <string>
#include <vector>

#include "app/core/EngineBridgeTestUtil.h"
#include "app/core/OfflineHarness.h"
#include "app/slots/SlotSounds.h"
#include "sounds/SoundPreset.h"
#include "synths/EngineFactory.h"
#include "synths/SlotSynth.h"

using tv8::app::OfflineHarness;
using tv8::app::SlotMessage;

namespace {

// One quantum of samples; the step buffers below hold exactly this many per channel.
constexpr int kQ = OfflineHarness::kQuantum;

// Captures a freshly made engine's current state as a preset called "Test <engine>", so each slot
// gets a sound that names that engine.
tv8::synths::SoundPreset soundOf(const std::string& engine)
{
    return tv8::synths::capture(*tv8::synths::makeEngine(engine), "Test " + engine);
}

// Only a NoteOn carries a velocity (0.9); any other kind, such as AllNotesOff, goes out with value
// 0.
SlotMessage message(std::int32_t kind, int pitch)
{
    SlotMessage m;
    m.kind = kind;
    m.note = pitch;
    m.value = kind == SlotMessage::NoteOn ? 0.9 : 0;
    return m;
}

// The loudest sample of `seconds` rendered from now.
float peakOver(OfflineHarness& h, double seconds)
{
    std::vector<float> out;
    h.render(seconds, out);
    float peak = 0;
    for (float x : out)
        peak = std::max(peak, std::fabs(x));
    return peak;
}

} // namespace

TEST(SlotSoundRender, EachSlotPlaysItsSoundOnItsEngine)
{
    OfflineHarness h;
    h.start();
    // Slot i gets engine i modulo the number of engines, so with fewer than four engines some
    // slots share one.
    const auto& ids = tv8::synths::engineIds();
    {
        // The sounds are set while the hub's mutex is held, as in the second test.
        std::lock_guard lock(h.hub->mutex);
        for (int slot = 0; slot < 4; ++slot)
            h.hub->slotSounds().setSlotSound(slot, soundOf(ids[static_cast<std::size_t>(slot) % ids.size()]), true);
    }
    // All four sounds are in place but no note has been sent, so the output must be exact silence.
    EXPECT_EQ(peakOver(h, 0.3), 0.0f) << "nothing plays before a note";
    for (int slot = 0; slot < 4; ++slot) {
        SCOPED_TRACE(slot);
        tv8::synths::SlotSynth* host = tv8test::hostOf(h.port, slot);
        ASSERT_NE(host, nullptr);
        h.port.synthPost(slot, message(SlotMessage::NoteOn, 48));
        EXPECT_GT(peakOver(h, 0.3), 1e-3f);
        // The host's current engine is the one the slot's sound names, and it is read only after
        // the render that made the switch.
        EXPECT_EQ(host->current, static_cast<int>(static_cast<std::size_t>(slot) % ids.size()));
        // Let the release and the delay tails die before the next slot.
        h.port.synthPost(slot, message(SlotMessage::AllNotesOff, 0));
        // Two seconds are rendered and thrown away, so the next slot's peak is not raised by this
        // slot's tail.
        std::vector<float> tail;
        h.render(2.0, tail);
    }
}

TEST(SlotSoundRender, AnotherEnginesSoundPlaysFromTheNextQuantum)
{
    OfflineHarness h;
    h.start();
    tv8::synths::SlotSynth* host = tv8test::hostOf(h.port, 1);
    ASSERT_NE(host, nullptr);
    float l[kQ], r[kQ];
    // One quantum is rendered first, so the host has settled on its starting engine, 0, before the
    // sound changes.
    h.step(l, r);
    ASSERT_EQ(host->current, 0);
    {
        std::lock_guard lock(h.hub->mutex);
        h.hub->slotSounds().setSlotSound(1, soundOf("brown"), true);
    }
    // Setting the sound only requests the switch; the host takes it while it renders.
    EXPECT_EQ(host->current, 0) << "the switch waits for the host's render";
    h.step(l, r);
    // The test expects "brown" at index 2 of the engine list, and the switch shows after just one
    // more quantum.
    EXPECT_EQ(host->current, 2);
    h.port.synthPost(1, message(SlotMessage::NoteOn, 60));
    EXPECT_GT(peakOver(h, 0.3), 1e-3f);
    // The note is played by the new engine, and playing it does not move the host off that engine.
    EXPECT_EQ(host->current, 2);
}
