// The placeholder main view on a hub with a silent port: its refresh under the hub lock,
// Space through the lock, and the application's MIDI activity text.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app/Runtime.h"
#include "gui/DirtyHooks.h"
#include "gui/Tavrin8App.h"
#include "gui/TavrinView.h"

using namespace tv8::gui;

namespace {

struct ViewRig {
    DirtyHooks hooks;
    tv8::app::Runtime runtime{std::make_unique<tv8::app::NullIo>(), "", &hooks, {}};
    juce::AudioDeviceManager devices;
    std::uint32_t midiWord = 0;
    TavrinView view{runtime, hooks, devices, [] { return 0.123; }, [] { return 0.0f; },
                    [this] { return midiActivityText(midiWord, 3); }};
};

} // namespace

TEST(TavrinView, RefreshTakesTheFlagHoldsTheLockAndRecordsTheHold)
{
    ViewRig rig;
    EXPECT_EQ(rig.view.getWidth(), 917);
    EXPECT_TRUE(rig.hooks.dirty.load());
    rig.runtime.maxUiHoldMs = -1;
    rig.view.refresh();
    EXPECT_FALSE(rig.hooks.dirty.load());
    EXPECT_GE(rig.runtime.maxUiHoldMs.load(), 0.0);
    EXPECT_EQ(rig.view.transportText(), "STOPPED  120 BPM");
    EXPECT_EQ(rig.view.loadText(), "CPU 12.3 %");
    EXPECT_EQ(rig.view.midiText(), "no MIDI yet");

    // A refresh waits while another thread holds the hub.
    std::atomic<bool> held{false};
    std::thread holder([&] {
        std::lock_guard lock(rig.runtime.hub().mutex);
        held = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
    });
    while (!held)
        std::this_thread::yield();
    const auto start = std::chrono::steady_clock::now();
    rig.view.refresh();
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(40));
    holder.join();

    rig.midiWord = 0x03643C90u;
    rig.view.refresh();
    EXPECT_EQ(rig.view.midiText(), "Note on C3 Velocity 100 Channel 1  (#3)");
}

TEST(TavrinView, SpacePlaysAndStopsThroughTheHubLock)
{
    ViewRig rig;
    rig.view.refresh();
    EXPECT_FALSE(rig.view.keyPressed(juce::KeyPress('a')));
    EXPECT_FALSE(rig.hooks.dirty.load());

    EXPECT_TRUE(rig.view.keyPressed(juce::KeyPress(juce::KeyPress::spaceKey)));
    EXPECT_TRUE(rig.runtime.hub().playing.load());
    EXPECT_TRUE(rig.hooks.dirty.load());
    rig.view.refresh();
    EXPECT_EQ(rig.view.transportText(), "PLAYING  120 BPM");

    EXPECT_TRUE(rig.view.keyPressed(juce::KeyPress(juce::KeyPress::spaceKey)));
    EXPECT_FALSE(rig.runtime.hub().playing.load());
}

TEST(Tavrin8App, MidiActivityTextDescribesTheLastMessage)
{
    const std::pair<std::uint32_t, const char*> cases[] = {
        {0u, ""},
        {0x03643C90u, "Note on C3 Velocity 100 Channel 1  (#7)"},
        {0x03003C81u, "Note off C3 Velocity 0 Channel 2  (#7)"},
        {0x020005C3u, "Program change 5 Channel 4  (#7)"},
        {0x010000FAu, "fa  (#7)"}, // JUCE shows what it does not name as hex
    };
    for (const auto& [word, text] : cases)
        EXPECT_EQ(midiActivityText(word, 7), text) << word;
}
