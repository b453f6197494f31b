// The shell's pure pieces: the command line, the view's fit to the display, the redraw
// hooks and the context's act.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <stdexcept>

#include "app/base/Knob.h"
#include "app/core/Runtime.h"
#include "app/transport/Tempo.h"
#include "gui/base/Ctx.h"
#include "gui/base/DirtyHooks.h"
#include "gui/files/PrivateFolder.h"
#include "gui/shell/CommandLine.h"
#include "gui/shell/ScaleHost.h"

using namespace tv8::gui;

// Each case feeds one command line to readCommandLine with fixed working, app-data and fresh
// folders. It then checks the store path, the fresh-store flag and, when the case has one, the
// self-test folder.
TEST(CommandLine, ChoosesTheStoreAndTheSelfTestFolder)
{
    const juce::File cwd("/work/here");
    const juce::File appData("/home/u/.config");
    const juce::File fresh("/tmp/Tavrin8-selftest-42");
    // Expected store when no usable --storage value is given: storage.json under Tavrin8 in the
    // app-data folder.
    const char* const deflt = "/home/u/.config/Tavrin8/storage.json";
    // Expected store of a self-test that names no store of its own: it lives inside the fresh
    // folder, and freshStore is then true.
    const char* const selfStore = "/tmp/Tavrin8-selftest-42/selftest-storage.json";
    struct Case {
        const char* name;
        const char* text;
        const char* store;
        bool freshStore;
        const char* selfTestFolder; // null: no self-test
    };
    // The cases pin these rules. Relative paths resolve against cwd. A --storage with no value or
    // an empty one falls back to the default. --selftest with no value uses "selftest" under cwd,
    // and it takes the next token even when that token starts with "--". An explicit store beats
    // the self-test store and is not fresh. Unknown options and extra spaces are ignored.
    const Case cases[] = {
        {"nothing", "", deflt, false, nullptr},
        {"a relative store", "--storage my.json", "/work/here/my.json", false, nullptr},
        {"an absolute store", "--storage /data/s.json", "/data/s.json", false, nullptr},
        {"a quoted store with a space", "--storage \"my store.json\"", "/work/here/my store.json", false, nullptr},
        {"storage as the last token", "--storage", deflt, false, nullptr},
        {"storage followed by an empty token", "--storage \"\"", deflt, false, nullptr},
        {"storage last, with a self-test", "--selftest out --storage", selfStore, true, "/work/here/out"},
        {"a store file, then the self-test", "--storage s.json --selftest", "/work/here/s.json", false, "/work/here/selftest"},
        {"self-test as the last token", "--selftest", selfStore, true, "/work/here/selftest"},
        {"the self-test takes an option as its folder", "--selftest --storage", selfStore, true, "/work/here/--storage"},
        {"a quoted self-test folder", "--selftest \"a b\"", selfStore, true, "/work/here/a b"},
        {"an unknown option", "--verbose", deflt, false, nullptr},
        {"spaces around", "   --storage    x.json   ", "/work/here/x.json", false, nullptr},
    };
    for (const auto& c : cases) {
        const StartOptions o = readCommandLine(c.text, cwd, appData, fresh);
        EXPECT_EQ(o.store.getFullPathName(), juce::String(c.store)) << c.name;
        EXPECT_EQ(o.freshStore, c.freshStore) << c.name;
        // selfTest must be set exactly when the case expects a folder.
        EXPECT_EQ(o.selfTest, c.selfTestFolder != nullptr) << c.name;
        if (c.selfTestFolder != nullptr) {
            EXPECT_EQ(o.selfTestFolder.getFullPathName(), juce::String(c.selfTestFolder)) << c.name;
        }
    }
}

// clearFreshStore must delete the store file and its ".recovery" folder with everything nested in
// it. A symlink inside that folder is removed as a link and its target is left alone.
TEST(CommandLine, TheFreshStoreIsClearedWithoutFollowingLinks)
{
    namespace fs = std::filesystem;
    // Only the temporary file's path is used, as a root; create_directories makes the folders
    // under it.
    juce::TemporaryFile tempDir;
    const fs::path root(tempDir.getFile().getFullPathName().toStdString());
    fs::create_directories(root / "elsewhere");
    std::ofstream(root / "elsewhere" / "precious.txt") << "keep";
    fs::create_directories(root / "run" / "selftest-storage.recovery" / "inner");
    std::ofstream(root / "run" / "selftest-storage.json") << "{}";
    std::ofstream(root / "run" / "selftest-storage.recovery" / "inner" / "w.json") << "{}";
    // This link points out of the recovery folder. A clear that followed links would delete
    // precious.txt, which the check below must still find.
    fs::create_directory_symlink(root / "elsewhere", root / "run" / "selftest-storage.recovery" / "link");

    clearFreshStore(juce::File((root / "run" / "selftest-storage.json").string()));
    EXPECT_FALSE(fs::exists(root / "run" / "selftest-storage.json"));
    EXPECT_FALSE(fs::exists(root / "run" / "selftest-storage.recovery"));
    EXPECT_TRUE(fs::exists(root / "elsewhere" / "precious.txt"));
    fs::remove_all(root);

    // One folder per process: two self-tests side by side keep their own stores.
    EXPECT_TRUE(selfTestStoreFolder().getFileName().startsWith("Tavrin8-selftest-"));
    // Repeated calls in one process must name the same folder.
    EXPECT_EQ(selfTestStoreFolder(), selfTestStoreFolder());
}

// Whatever sits at the path beforehand, makePrivateFolder must leave a real directory with
// owner-only rwx permissions, and a second call must also succeed. Each lambda in the table plants
// that prior occupant.
TEST(CommandLine, ThePrivateFolderIsARealDirectoryOfOursWhateverSatUnderItsName)
{
    namespace fs = std::filesystem;
    juce::TemporaryFile tempDir;
    const fs::path root(tempDir.getFile().getFullPathName().toStdString());
    fs::create_directories(root / "elsewhere");
    std::ofstream(root / "elsewhere" / "precious.txt") << "keep";
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> plant;
    };
    const Case cases[] = {
        {"nothing", [](const fs::path&) {}},
        {"a link to a folder elsewhere", [&](const fs::path& p) { fs::create_directory_symlink(root / "elsewhere", p); }},
        {"a link to nowhere", [&](const fs::path& p) { fs::create_symlink(root / "missing", p); }},
        {"a file", [](const fs::path& p) { std::ofstream(p) << "x"; }},
        {"our folder open to all, with a file in it",
         [](const fs::path& p) {
             fs::create_directory(p);
             std::ofstream(p / "kept.txt") << "x";
             // perms::all is 0777 here; the call must tighten it to owner_all while keeping
             // kept.txt.
             fs::permissions(p, fs::perms::all);
         }},
    };
    int n = 0;
    for (const auto& c : cases) {
        // Cases get folders run0 to run4 in table order, so run4 belongs to the open-folder case
        // checked after the loop.
        const fs::path p = root / ("run" + std::to_string(n++));
        c.plant(p);
        ASSERT_TRUE(makePrivateFolder(juce::File(p.string()))) << c.name;
        EXPECT_FALSE(fs::is_symlink(p)) << c.name;
        EXPECT_TRUE(fs::is_directory(p)) << c.name;
        // Masking with perms::all compares only the permission bits, which must be exactly
        // owner_all.
        EXPECT_EQ(fs::status(p).permissions() & fs::perms::all, fs::perms::owner_all) << c.name;
        // Made twice is the same folder.
        EXPECT_TRUE(makePrivateFolder(juce::File(p.string()))) << c.name;
        // Writes through the result. Had a link survived, this file would land in elsewhere or
        // create missing. The checks after the loop rule both out: elsewhere must hold its one
        // file and missing must not exist.
        std::ofstream(p / "tv8_selftest.mid") << "written";
    }
    // An existing directory is tightened in place, not replaced, so its contents remain.
    EXPECT_TRUE(fs::exists(root / "run4" / "kept.txt"));
    EXPECT_FALSE(fs::exists(root / "missing"));
    ASSERT_EQ(std::distance(fs::directory_iterator(root / "elsewhere"), fs::directory_iterator()), 1);
    EXPECT_TRUE(fs::exists(root / "elsewhere" / "precious.txt"));
    // A folder whose parent is missing cannot be made.
    EXPECT_FALSE(makePrivateFolder(juce::File((root / "no" / "such").string())));
    fs::remove_all(root);
}

TEST(ScaleHost, FitsTheViewToTheUserArea)
{
    const juce::BorderSize<int> titleBar(28, 0, 0, 0);
    struct Case {
        const char* name;
        int userW, userH, viewW;
        juce::BorderSize<int> frame;
        double scale;
        int viewH, width, height;
    };
    const Case cases[] = {
        {"panel closed", 1280, 800, 917, titleBar, 1.0, 772, 917, 772},
        {"panel open", 1280, 800, 1427, titleBar, 1280.0 / 1427, 860, 1280, 771},
        {"small display", 800, 600, 917, titleBar, 800.0 / 917, 655, 800, 571},
        {"narrower than 0.4 of the view", 300, 800, 917, titleBar, 0.4, 1080, 367, 432},
        {"tall display stops at 1080", 1920, 2000, 917, titleBar, 1.0, 1080, 917, 1080},
        {"low display keeps 600", 1280, 500, 917, titleBar, 1.0, 600, 917, 600},
        {"no frame", 1600, 1000, 917, {}, 1.0, 1000, 917, 1000},
        {"side frames", 927, 800, 917, {20, 5, 4, 5}, 1.0, 776, 917, 776},
    };
    for (const auto& c : cases) {
        const ViewFit f = fitView(c.userW, c.userH, c.frame, c.viewW);
        // Compared as exact doubles, so the scale must come out as precisely the same quotient the
        // table writes.
        EXPECT_EQ(f.scale, c.scale) << c.name;
        EXPECT_EQ(f.viewHeight, c.viewH) << c.name;
        EXPECT_EQ(f.width, c.width) << c.name;
        EXPECT_EQ(f.height, c.height) << c.name;
    }
}

// placeAround centres a w × h window on a point, then shifts it into the user area and clips it to
// the area when it is larger. In the first case, 640 - 917/2 = 181.5 lands at 182 and 400 - 386 =
// 14. Near the bottom right, x becomes 1280 - 917 = 363 and y becomes 800 - 772 = 28. The last
// case shows the offset area's origin bounding the shift.
TEST(ScaleHost, KeepsTheWindowCentredInsideTheUserArea)
{
    const juce::Rectangle<int> user(0, 0, 1280, 800);
    EXPECT_EQ(placeAround({640, 400}, 917, 772, user), juce::Rectangle<int>(182, 14, 917, 772));
    EXPECT_EQ(placeAround({100, 100}, 917, 772, user), juce::Rectangle<int>(0, 0, 917, 772));
    EXPECT_EQ(placeAround({1200, 790}, 917, 772, user), juce::Rectangle<int>(363, 28, 917, 772));
    EXPECT_EQ(placeAround({640, 400}, 2000, 900, user), juce::Rectangle<int>(0, 0, 1280, 800));
    EXPECT_EQ(placeAround({700, 500}, 400, 300, {100, 50, 1280, 800}), juce::Rectangle<int>(500, 350, 400, 300));
}

// The content's bounds, placed so that the frame around them stays in the user area too: an
// openbox frame (title bar 20, sides 1) on a 1600 x 1000 screen, content fitted to the rest.
TEST(ScaleHost, KeepsTheFrameInsideTheUserArea)
{
    // In the first case the framed box is 919 × 999. Centred on 800 it starts near x 341, so the
    // content sits at 342, and y 0 puts the content at 20. At the corner (1600, 1000) the 919 ×
    // 621 box is pushed back to 681, 379, which puts the content at 682, 399.
    const juce::Rectangle<int> user(0, 0, 1600, 1000);
    const juce::BorderSize<int> frame(20, 1, 1, 1);
    // Centred: the title bar starts at the screen's top, the content below it.
    EXPECT_EQ(placeFramedAround({800, 500}, 917, 979, frame, user), juce::Rectangle<int>(342, 20, 917, 979));
    // A centre near the top or the left edge still keeps the whole frame on the screen.
    EXPECT_EQ(placeFramedAround({100, 11}, 917, 979, frame, user), juce::Rectangle<int>(1, 20, 917, 979));
    EXPECT_EQ(placeFramedAround({1600, 1000}, 917, 600, frame, user), juce::Rectangle<int>(682, 399, 917, 600));
    // Content as tall as the whole area is cut to what the frame leaves.
    EXPECT_EQ(placeFramedAround({800, 500}, 917, 1000, frame, user), juce::Rectangle<int>(342, 20, 917, 979));
}

// The look after the shown window: a window manager on a loaded machine may move the window,
// after the fit for its frame, so far up that its title bar is above the screen, or hand it
// back the 128 x 128 it had before the fit (then the whole small window lies on the screen);
// the look must not have ended by then, and fits again.
TEST(ScaleHost, TheFrameWatchEndsOnlyOnceTheFramedWindowStaysOnTheScreenAtItsSize)
{
    using Step = FrameSettle::Step;
    // look's three flags are passed positionally as below; the third one false means the window is
    // not at its fitted size.
    const juce::Rectangle<int> user(0, 0, 1920, 1080);
    const juce::Rectangle<int> onScreen(501, 0, 919, 1080), titleBarAbove(501, -20, 919, 1080);
    // This rectangle lies wholly on the screen, yet with the size flag false it still forces a
    // refit.
    const juce::Rectangle<int> handedBack(0, 0, 130, 149);
    FrameSettle settle;
    EXPECT_EQ(settle.look(false, false, true, onScreen, user), Step::wait); // not framed yet
    EXPECT_EQ(settle.look(true, false, true, titleBarAbove, user), Step::refit); // the frame came
    // After each refit, kSettledLooks - 1 good looks only wait. Settled comes on the
    // kSettledLooks-th good look in a row, and any bad look restarts the count with another refit.
    for (int i = 1; i < FrameSettle::kSettledLooks; ++i)
        ASSERT_EQ(settle.look(true, true, true, onScreen, user), Step::wait) << i;
    EXPECT_EQ(settle.look(true, true, true, titleBarAbove, user), Step::refit); // moved after the fit
    for (int i = 1; i < FrameSettle::kSettledLooks; ++i)
        ASSERT_EQ(settle.look(true, true, true, onScreen, user), Step::wait) << i;
    EXPECT_EQ(settle.look(true, true, false, handedBack, user), Step::refit); // resized after the fit
    for (int i = 1; i < FrameSettle::kSettledLooks; ++i)
        ASSERT_EQ(settle.look(true, true, true, onScreen, user), Step::wait) << i;
    EXPECT_EQ(settle.look(true, true, true, onScreen, user), Step::settled);

    // A window manager that keeps it elsewhere, or at another size, is given up on.
    for (const auto& [sized, framed] : {std::pair{true, titleBarAbove}, std::pair{false, handedBack}}) {
        FrameSettle stubborn;
        // After kMaxMoves refits that never hold, the next look reports settled anyway.
        for (int i = 0; i < FrameSettle::kMaxMoves; ++i)
            ASSERT_EQ(stubborn.look(true, true, sized, framed, user), Step::refit) << i;
        EXPECT_EQ(stubborn.look(true, true, sized, framed, user), Step::settled);
    }
}

// A new DirtyHooks starts dirty. Each raising hook must set the flag and each silent hook must
// leave it clear.
TEST(DirtyHooks, SeventeenNotificationsRaiseTheFlagAndSevenDoNot)
{
    using Call = void (*)(tv8::app::UiHooks&);
    // These captureless lambdas convert to plain function pointers. The silent table below needs
    // std::function because one of its lambdas captures knob.
    const std::pair<const char*, Call> raising[] = {
        {"renderAll", [](tv8::app::UiHooks& h) { h.renderAll(); }},
        {"renderSteps", [](tv8::app::UiHooks& h) { h.renderSteps(); }},
        {"updateStepsState", [](tv8::app::UiHooks& h) { h.updateStepsState(); }},
        {"renderSeqParams", [](tv8::app::UiHooks& h) { h.renderSeqParams(); }},
        {"renderBank", [](tv8::app::UiHooks& h) { h.renderBank(); }},
        {"updateBankState", [](tv8::app::UiHooks& h) { h.updateBankState(); }},
        {"renderRecUi", [](tv8::app::UiHooks& h) { h.renderRecUi(); }},
        {"renderDrumGrid", [](tv8::app::UiHooks& h) { h.renderDrumGrid(); }},
        {"renderDrumPlayingColumn", [](tv8::app::UiHooks& h) { h.renderDrumPlayingColumn(3); }},
        {"renderAutoLanes", [](tv8::app::UiHooks& h) { h.renderAutoLanes(); }},
        {"updateAutoLaneVisual", [](tv8::app::UiHooks& h) { h.updateAutoLaneVisual("padX1", true); }},
        {"updateAutoLanesPlayhead", [](tv8::app::UiHooks& h) { h.updateAutoLanesPlayhead(); }},
        {"roll", [](tv8::app::UiHooks& h) { h.roll(); }},
        {"paintSlots", [](tv8::app::UiHooks& h) { h.paintSlots(); }},
        {"playState", [](tv8::app::UiHooks& h) { h.playState(true); }},
        {"drumFmPaintPanel", [](tv8::app::UiHooks& h) { h.drumFmPaintPanel(); }},
        {"soundChanged", [](tv8::app::UiHooks& h) { h.soundChanged(2); }},
    };
    const tv8::app::Knob knob{};
    const std::pair<const char*, std::function<void(tv8::app::UiHooks&)>> silent[] = {
        {"renderStepMods", [](tv8::app::UiHooks& h) { h.renderStepMods(); }},
        {"updateStepReadout", [](tv8::app::UiHooks& h) { h.updateStepReadout(); }},
        {"updateKbSelectedStepLabel", [](tv8::app::UiHooks& h) { h.updateKbSelectedStepLabel(); }},
        {"knobChanged", [&](tv8::app::UiHooks& h) { h.knobChanged(knob); }},
        {"noteDisplay", [](tv8::app::UiHooks& h) { h.noteDisplay(60, true); }},
        {"highlightKey", [](tv8::app::UiHooks& h) { h.highlightKey(60, true); }},
        {"clearPressedKeys", [](tv8::app::UiHooks& h) { h.clearPressedKeys(); }},
    };
    DirtyHooks fresh;
    EXPECT_TRUE(fresh.dirty.load()); // the first refresh draws everything
    for (const auto& [name, call] : raising) {
        DirtyHooks h;
        // Each call gets its own object with the flag cleared, so no earlier call's effect can
        // show through.
        h.dirty = false;
        call(h);
        EXPECT_TRUE(h.dirty.load()) << name;
    }
    for (const auto& [name, call] : silent) {
        DirtyHooks h;
        h.dirty = false;
        call(h);
        EXPECT_FALSE(h.dirty.load()) << name;
    }
}

// act must hold the hub's mutex while its work runs and raise the flag only after the work
// returns. When the work throws, the exception passes out, the flag stays down and the mutex is
// free again.
TEST(Ctx, ActRaisesTheFlagAfterItsWorkAndLeavesItWhenTheWorkThrows)
{
    DirtyHooks hooks;
    tv8::app::Runtime runtime(std::make_unique<tv8::app::NullIo>(), "", &hooks, {});
    juce::AudioDeviceManager devices;
    Ctx ctx{runtime, hooks, devices, {}, {}, {}, {}, {}, {}};
    // DirtyHooks starts dirty, so the flag is cleared to see what act alone does.
    hooks.dirty = false;

    bool lockedInside = false;
    bool dirtyInside = true;
    ctx.act([&](tv8::app::Tavrin& hub) {
        // Another thread cannot take the lock while the work runs.
        std::thread t([&] { lockedInside = !hub.mutex.try_lock(); if (!lockedInside) hub.mutex.unlock(); });
        t.join();
        // Sampled inside the work: the flag must not have been raised yet.
        dirtyInside = hooks.dirty.load();
    });
    EXPECT_TRUE(lockedInside);
    EXPECT_FALSE(dirtyInside);
    EXPECT_TRUE(hooks.dirty.load());

    hooks.dirty = false;
    EXPECT_THROW(ctx.act([](tv8::app::Tavrin&) { throw std::runtime_error("no"); }), std::runtime_error);
    EXPECT_FALSE(hooks.dirty.load());
    bool freeAfter = false;
    // The mutex must be free after the throw, so act releases it on unwinding.
    std::thread t([&] {
        freeAfter = runtime.hub().mutex.try_lock();
        if (freeAfter)
            runtime.hub().mutex.unlock();
    });
    t.join();
    EXPECT_TRUE(freeAfter);
}

// read and act must both return the work's value while the lock is held; only act raises the flag.
TEST(Ctx, ReadAndActHandBackWhatTheWorkReturnsWithTheLockHeld)
{
    DirtyHooks hooks;
    tv8::app::Runtime runtime(std::make_unique<tv8::app::NullIo>(), "", &hooks, {});
    juce::AudioDeviceManager devices;
    Ctx ctx{runtime, hooks, devices, {}, {}, {}, {}, {}, {}};
    // Whether another thread finds the hub locked.
    auto lockedElsewhere = [&] {
        bool locked = false;
        std::thread t([&] {
            locked = !runtime.hub().mutex.try_lock();
            if (!locked)
                runtime.hub().mutex.unlock();
        });
        t.join();
        return locked;
    };
    using Run = std::function<std::pair<bool, double>(std::function<std::pair<bool, double>(tv8::app::Tavrin&)>)>;
    struct Case {
        const char* name;
        Run run;
        bool raises;
    };
    const Case cases[] = {
        {"read", [&](auto f) { return ctx.read(f); }, false},
        {"act", [&](auto f) { return ctx.act(f); }, true},
    };
    for (const auto& c : cases) {
        hooks.dirty = false;
        // The work itself reports whether the hub was locked and the tempo it saw, so both values
        // come from inside the lock.
        const auto [held, bpm] = c.run([&](tv8::app::Tavrin& hub) { return std::make_pair(lockedElsewhere(), hub.tempo().bpm()); });
        EXPECT_TRUE(held) << c.name;
        EXPECT_EQ(bpm, runtime.hub().tempo().bpm()) << c.name;
        EXPECT_EQ(hooks.dirty.load(), c.raises) << c.name;
        // Once read or act has returned, the lock must be released.
        EXPECT_FALSE(lockedElsewhere()) << c.name;
    }
}
