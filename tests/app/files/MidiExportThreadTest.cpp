// The MIDI export's render beside a working live hub: renders run on their own thread
// while the live hub plays, is edited and saves its session under its lock. Built with
// -fsanitize=thread this shows any state the two share; in any build the live hub's
// traffic must be the same as when it runs alone.
#include "app/TavrinTestUtil.h"
#include "app/edit/Edit.h"
#include "app/files/Files.h"
#include "project/Project.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using tv8::app::Files;
using tv8::app::Tavrin;

// Plays the live hub for 3 s of loop time with edits and saves; its port traffic as text.
std::vector<std::string> runLive(tv8test::HubRig& rig, const std::function<void()>& between)
{
    Tavrin& hub = *rig.hub;
    {
        std::lock_guard lock(hub.mutex);
        hub.startAudio();
        hub.startSequencer();
    }
    for (int ms = 0; ms <= 3000; ms += 5) {
        {
            std::lock_guard lock(hub.mutex);
            rig.loop.advanceTo(ms);
            if (ms % 250 == 0)
                hub.edit().putNote(1, 1, {static_cast<double>(ms / 250 % 16), 1, 48.0 + ms / 250, 0.5, 0, false, false});
            if (ms % 1000 == 0)
                hub.files().sessionSave();
        }
        between();
    }
    std::lock_guard lock(hub.mutex);
    hub.stopSequencer();
    return rig.port.texts();
}

TEST(MidiExportThread, RendersBesideTheLiveHubShareNothingWithIt)
{
    tv8test::HubRig alone;
    alone.port.loop = &alone.loop;
    alone.make();
    const std::vector<std::string> expected = runLive(alone, [] {});

    tv8test::HubRig rig;
    rig.port.loop = &rig.loop;
    Tavrin& hub = rig.make();
    std::atomic<bool> stop{false};
    std::atomic<int> renders{0};
    std::mutex captureMutex;
    tv8::project::Project captured;
    {
        std::lock_guard lock(hub.mutex);
        captured = hub.files().projectCapture();
    }
    std::string first;
    std::thread renderer([&] {
        while (!stop.load()) {
            tv8::project::Project p;
            {
                std::lock_guard lock(captureMutex);
                p = captured;
            }
            Files::MidiExportInfo info;
            const std::string bytes = Files::midiRender(p, &info);
            EXPECT_FALSE(bytes.empty()) << info.error;
            if (renders.fetch_add(1) == 0)
                first = bytes;
        }
    });
    int step = 0;
    const std::vector<std::string> got = runLive(rig, [&] {
        // Now and then a fresh capture, under the live lock as the file command takes it.
        if (++step % 200 == 0) {
            std::lock_guard hubLock(hub.mutex);
            std::lock_guard lock(captureMutex);
            captured = hub.files().projectCapture();
        }
    });
    while (renders.load() < 2)
        std::this_thread::yield();
    stop = true;
    renderer.join();
    EXPECT_EQ(got, expected);
    EXPECT_FALSE(hub.playedHook);
    EXPECT_FALSE(first.empty());
}

} // namespace
