// The lens timers on a running runtime: its run thread advances the loop and fires the 700 ms
// fresh timer, the 320 ms MEM timer, the 170 ms roll preview timers and the 2500 ms SURE?
// timer of EVOLVE and CAPTURE under the hub's lock, while this thread clicks DIV, presses and
// releases MEM buttons, drags the DENSITY slider, draws and auditions notes in the roll,
// presses EVOLVE and CAPTURE and presses UNDO. Meant for the
// TSan and ASan builds: any unlocked touch of the hub shows up there.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

#include "app/base/EngineIo.h"
#include "app/core/Runtime.h"
#include "app/edit/Edit.h"
#include "app/lens/Lens.h"
#include "app/sets/Sets.h"
#include "app/twist/Twist.h"
#include "chaos/TwistRun.h"

TEST(TransformThreads, CommandsAndTimersShareTheHubUnderItsLock)
{
    tv8::app::Runtime rt(std::make_unique<tv8::app::NullIo>(), "", nullptr, [] { return 0.5; });
    auto& hub = rt.hub();
    {
        std::lock_guard lock(hub.mutex);
        auto& slot = hub.slots[0];
        hub.sets().tv8Sets(slot).view = "cap";
        hub.viewSong = &hub.tv8ViewSong(slot);
        auto& p = *slot.sets->captured[0];
        tv8::model::Note a, b;
        a.s = 0;
        a.p = 60;
        b.s = 8;
        b.p = 64;
        p.part.notes = tv8::chaos::toPtrs({a, b});
        p.tv8Filled = true;
        slot.song[0]->part.notes = tv8::chaos::toPtrs({a, b}); // what EVOLVE and CAPTURE render
        hub.editingSeq = 1;
    }
    rt.start();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    int round = 0;
    while (std::chrono::steady_clock::now() < end) {
        {
            std::lock_guard lock(hub.mutex);
            switch (round % 10) {
            case 0: hub.lens().xfDivClick(2); break;
            case 1: hub.lens().xfDumpPress(round % 6 == 1 ? 1 : 2, false); break;
            case 2: hub.lens().xfSliderInput("density", 40 + round % 50); break;
            case 3: hub.lens().xfSliderChange("density"); break;
            case 4: hub.lens().xfDumpRelease(round % 4 == 0); break;
            // Roll previews: each leaves a 170 ms note-off timer for the run thread.
            case 5: hub.edit().rollAudition(60 + round % 12); break;
            case 6: hub.edit().rollAddNote(round % 16, 48 + round % 24, 0.5); break;
            // Work in CAPTURED makes these ask first; a second press in time goes ahead.
            case 7: hub.lens().developRangeClick(); break;
            case 8: hub.lens().captureClick(); break;
            default: hub.twistUndoClick(); break;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(round % 7 == 0 ? 340 : 60));
        ++round;
    }
    // An armed SURE? left alone: the run thread withdraws it after 2500 ms.
    {
        std::lock_guard lock(hub.mutex);
        if (hub.lens().sureTimer() == 0) {
            auto& p = *hub.slots[0].sets->captured[0];
            tv8::model::Note n;
            p.part.notes.push_back(std::make_shared<tv8::model::Note>(n));
            hub.twist().chState(p).live = true;
            hub.lens().captureClick();
        }
        ASSERT_NE(hub.lens().sureTimer(), 0);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2800));
    rt.stop();
    std::lock_guard lock(hub.mutex);
    EXPECT_EQ(hub.lens().sureTimer(), 0);
    EXPECT_FALSE(hub.lens().xfGesture().has_value());
    EXPECT_GT(round, 10);
}
