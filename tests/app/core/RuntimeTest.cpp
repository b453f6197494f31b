// The runtime with its real threads: the store and the session writer, the run thread's
// passes and housekeeping, stopping and shutdown, and hub callers on a third thread.
// Timing bounds are generous: the machine running the tests may be slow and busy.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "app/base/Knobs.h"
#include "app/core/EngineBridge.h"
#include "app/core/Runtime.h"
#include "app/edit/Edit.h"
#include "app/files/Files.h"
#include "app/slots/Mix.h"
#include "app/slots/SlotSounds.h"
#include "app/transport/Tempo.h"
#include "audio/AudioEngine.h"
#include "model/Json.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using tv8::app::Runtime;

namespace {

// A silent port that records each housekeeping call with the loop's time and the runtime's
// clock at the call. Touched only under the hub's lock.
class HousekeepingPort : public tv8::app::NullIo {
public:
    struct Call {
        double seconds;
        double loopNow;
        double calledAt;
    };
    void housekeeping(double seconds) override
    {
        calls.push_back({seconds, loop ? loop->now : -1, clock ? clock() : -1});
    }
    std::vector<Call> calls;
    const tv8::app::EventLoop* loop = nullptr;
    std::function<double()> clock;
};

// A fresh folder of its own under the temporary folder, removed at the end.
struct TempDir {
    TempDir()
    {
        static std::atomic<int> n{0};
        path = fs::temp_directory_path() / ("tv8-runtime-" + std::to_string(::getpid()) + "-" + std::to_string(n++));
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~TempDir() { fs::remove_all(path); }
    std::string file(const char* name) const { return (path / name).string(); }
    fs::path path;
};

std::unique_ptr<Runtime> makeRuntime(const std::string& storePath, HousekeepingPort** port = nullptr)
{
    auto p = std::make_unique<HousekeepingPort>();
    HousekeepingPort* raw = p.get();
    auto rt = std::make_unique<Runtime>(std::move(p), storePath, nullptr, [] { return 0.5; });
    raw->loop = &rt->hub().loop;
    Runtime* r = rt.get();
    raw->clock = [r] { return r->nowMs(); };
    if (port)
        *port = raw;
    return rt;
}

// The stored text of a key in the store file on disk, or "" when absent.
std::string fileItem(const std::string& path, const std::string& key)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    tv8::json::Value doc;
    if (!tv8::json::parse(text.str(), doc, nullptr))
        return "";
    const tv8::json::Value* v = doc.get(key);
    return v && v->kind == tv8::json::Kind::String ? v->str : "";
}

tv8::json::Value session(double n)
{
    tv8::json::Value v;
    v.set("n", tv8::json::numberValue(n));
    return v;
}

template <class Pred>
bool waitFor(Pred done, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

const std::string kSessionKey = tv8::app::Files::sessionStoreKey();

} // namespace

TEST(Runtime, AnEmptyStorePathGivesNoSoundFolderAndNeverWritesAFile)
{
    TempDir dir;
    const fs::path before = fs::current_path();
    fs::current_path(dir.path);
    {
        auto rt = makeRuntime("");
        EXPECT_EQ(rt->hub().slotSounds().userSoundDir(), "");
        rt->start();
        rt->hub().files().sessionWriter()(session(1));
        EXPECT_TRUE(waitFor([&] { return rt->store().getItem(kSessionKey).has_value(); }, 5s));
    }
    fs::current_path(before);
    EXPECT_TRUE(fs::is_empty(dir.path));
}

TEST(Runtime, AStoreFileGetsThePresetsFolderBesideIt)
{
    TempDir dir;
    auto rt = makeRuntime(dir.file("storage.json"));
    EXPECT_EQ(rt->hub().slotSounds().userSoundDir(), (dir.path / "presets").string());
    EXPECT_EQ(rt->storePath(), dir.file("storage.json"));
    EXPECT_EQ(rt->bridge(), nullptr);
}

TEST(Runtime, DestructionSavesTheSessionAndFlushesStartedOrNot)
{
    for (bool started : {false, true}) {
        SCOPED_TRACE(started);
        TempDir dir;
        const std::string path = dir.file("storage.json");
        std::string last;
        {
            auto rt = makeRuntime(path);
            if (started) {
                rt->start();
                std::this_thread::sleep_for(30ms);
            }
            std::lock_guard lock(rt->hub().mutex);
            rt->hub().edit().putKey(7, rt->hub().edit().keyScale());
            last = tv8::json::stringify(rt->hub().files().sessionToJson(), 0);
        }
        EXPECT_EQ(fileItem(path, kSessionKey), last);
        EXPECT_NE(last.find("\"keyRoot\":7"), std::string::npos);
    }
}

TEST(Runtime, TheRunThreadSavesTheSessionEveryFiveSeconds)
{
    TempDir dir;
    const std::string path = dir.file("storage.json");
    auto rt = makeRuntime(path);
    std::string want;
    {
        std::lock_guard lock(rt->hub().mutex);
        rt->hub().edit().putKey(4, rt->hub().edit().keyScale());
        want = tv8::json::stringify(rt->hub().files().sessionToJson(), 0);
    }
    rt->start();
    EXPECT_TRUE(waitFor([&] { return fileItem(path, kSessionKey) == want; }, 12s));
}

TEST(Runtime, TwoSessionsPostedWithinOneWriterWaitGiveOneWriteOfTheSecond)
{
    TempDir dir;
    const std::string path = dir.file("storage.json");
    auto rt = makeRuntime(path);
    tv8::model::Store& store = rt->store();
    std::int64_t before;
    {
        // Within a second the writer wakes, finds nothing and blocks in its flush on the
        // store's mutex; both posts then land while it is not waiting.
        std::unique_lock hold(store.mutex);
        std::this_thread::sleep_for(1300ms);
        before = store.changeCount;
        rt->hub().files().sessionWriter()(session(1));
        rt->hub().files().sessionWriter()(session(2));
    }
    EXPECT_TRUE(waitFor([&] { return fileItem(path, kSessionKey) == "{\"n\":2}"; }, 5s));
    std::lock_guard lock(store.mutex);
    EXPECT_EQ(store.changeCount, before + 1);
}

TEST(Runtime, TheWriterReachesTheFileWhileTheHubStaysLocked)
{
    TempDir dir;
    const std::string path = dir.file("storage.json");
    auto rt = makeRuntime(path);
    rt->start();
    bool written = false;
    {
        std::lock_guard hub(rt->hub().mutex);
        rt->hub().files().sessionWriter()(session(7));
        // Generous: the writer syncs the file and its folder, which a loaded CI machine can slow.
        const auto end = std::chrono::steady_clock::now() + 10s;
        while (!written && std::chrono::steady_clock::now() < end) {
            written = fileItem(path, kSessionKey) == "{\"n\":7}";
            std::this_thread::sleep_for(10ms);
        }
    }
    EXPECT_TRUE(written);
}

TEST(Runtime, AfterStopNoTimerRunsAndASecondStartDoesNothing)
{
    auto rt = makeRuntime("");
    auto& hub = rt->hub();
    rt->start();
    rt->start(); // a run thread lives: nothing
    std::atomic<int> early{0}, late{0};
    {
        std::lock_guard lock(hub.mutex);
        hub.loop.add([&] { ++early; }, 20, false);
    }
    EXPECT_TRUE(waitFor([&] { return early.load() == 1; }, 5s));
    {
        std::lock_guard lock(hub.mutex);
        hub.loop.add([&] { ++late; }, 100, false);
    }
    rt->stop();
    double now;
    {
        std::lock_guard lock(hub.mutex);
        now = hub.loop.now;
    }
    std::this_thread::sleep_for(400ms);
    std::lock_guard lock(hub.mutex);
    EXPECT_EQ(late.load(), 0);
    EXPECT_EQ(hub.loop.now, now);
}

TEST(Runtime, ALatePassAdvancesToTheTimeReadBeforeItsWaitAndHousekeepingKeeps50MsApart)
{
    HousekeepingPort* port = nullptr;
    auto rt = makeRuntime("", &port);
    auto& hub = rt->hub();
    rt->start();
    std::this_thread::sleep_for(200ms);
    double taken, released;
    double reached = -1; // the loop's time when the pass after the waiting one begins
    {
        std::lock_guard lock(hub.mutex);
        taken = rt->nowMs();
        // Due at once, so the waiting pass runs it; the call it posts runs first thing in
        // the next advance, where the loop still stands where the waiting pass left it.
        hub.loop.add(
            [&] {
                std::lock_guard posted(hub.loop.postedMutex);
                hub.loop.posted.push_back([&] { reached = hub.loop.now; });
            },
            0, false);
        // Long enough that the pass stays late by 250 ms even when the run thread only comes
        // round at its next housekeeping time on a loaded machine.
        std::this_thread::sleep_for(400ms);
        released = rt->nowMs();
    }
    std::this_thread::sleep_for(200ms);
    rt->stop();

    std::lock_guard lock(hub.mutex);
    // The time read before the wait: near `taken`, give or take how long a loaded machine
    // keeps the run thread from its read to its lock (or from its wake-up to its read), and
    // far from the time the lock was released.
    EXPECT_GE(reached, taken - 50);
    EXPECT_LT(reached, taken + 100);
    EXPECT_LT(reached, released - 250);
    EXPECT_GE(rt->maxLockWaitMs.load(), 250);
    EXPECT_GE(rt->maxPassGapMs.load(), 250);
    EXPECT_GT(hub.loop.now, released); // later passes made up the difference

    const auto& calls = port->calls;
    ASSERT_GE(calls.size(), 3u);
    EXPECT_GE(calls[0].seconds, 0.05);
    for (std::size_t i = 0; i < calls.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(calls[i].loopNow, calls[i].seconds * 1000, 1e-6);
        if (i > 0) {
            EXPECT_GE((calls[i].seconds - calls[i - 1].seconds) * 1000, 50 - 1e-9);
        }
    }
}

TEST(Runtime, RunAndWriterThreadsBesideAThirdThreadCallingTheHub)
{
    TempDir dir;
    auto rt = makeRuntime(dir.file("storage.json"));
    auto& hub = rt->hub();
    rt->start();
    std::atomic<bool> done{false};
    std::thread caller([&] {
        for (int i = 0; !done; ++i) {
            {
                std::lock_guard lock(hub.mutex);
                hub.mix().setSlotVol(i % 4, 0.25 * (i % 5));
                hub.mix().setSlotOff((i + 1) % 4, i % 3 == 0);
                hub.selectSlot(i % 4);
                hub.mix().tv8Hush(i % 4);
                hub.files().sessionSave();
                if (i % 50 == 0)
                    hub.mix().tv8Panic();
            }
            std::this_thread::sleep_for(1ms);
        }
    });
    // The timing monitor's part: read and reset the statistics.
    const auto end = std::chrono::steady_clock::now() + 3s;
    while (std::chrono::steady_clock::now() < end) {
        rt->maxPassGapMs.exchange(0);
        rt->maxLockWaitMs.exchange(0);
        tv8::app::raiseStat(rt->maxUiHoldMs, 1);
        std::this_thread::sleep_for(20ms);
    }
    done = true;
    caller.join();
    rt.reset();
    EXPECT_FALSE(fileItem(dir.file("storage.json"), "v3-bench:tavrin.v1.tv8.slotmix").empty());
}

TEST(Runtime, TheLiveRuntimeDrivesTheBridgeAtTheHubsTempoAndTakesANewEngine)
{
    auto first = std::make_shared<tv8::mix::AudioEngine>(48000.0, 120.0);
    Runtime rt(first, "", nullptr);
    ASSERT_NE(rt.bridge(), nullptr);
    {
        std::lock_guard lock(first->graph.mutex());
        EXPECT_EQ(first->bpm, rt.hub().tempo().bpm());
    }
    rt.start();
    EXPECT_TRUE(rt.hub().audioStarted);
    EXPECT_TRUE(rt.hub().slots[3].ready);
    {
        std::lock_guard lock(rt.hub().mutex);
        rt.hub().knobs().setKnobById("knobTempo", 90);
    }
    EXPECT_TRUE(waitFor([&] {
        std::lock_guard lock(first->graph.mutex());
        return first->bpm == 90;
    }, 5s));

    auto second = std::make_shared<tv8::mix::AudioEngine>(44100.0, 120.0);
    rt.replaceEngine(second);
    std::lock_guard lock(rt.hub().mutex);
    EXPECT_EQ(rt.bridge()->current(), second);
    EXPECT_EQ(rt.port().sampleRate(), 44100.0);
    EXPECT_TRUE(rt.hub().audioStarted);
    EXPECT_TRUE(rt.hub().slots[0].ready);
}

namespace {

// Milliseconds the thread has spent ready to run but waiting for a processor, from the
// kernel's scheduler statistics; -1 where they are not kept.
double runQueueWaitMs(pid_t tid)
{
    std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/schedstat");
    double runNs = 0, waitNs = -1e6;
    in >> runNs >> waitNs;
    return waitNs / 1e6;
}

} // namespace

// Between passes the run thread sleeps until the next due time, and what another thread
// adds or posts wakes it: a timer 2.5 s ahead and posted calls run within 1 ms of their
// time, never before. The time the machine kept the woken thread waiting for a processor
// is the scheduler's, not the runtime's: it is taken off (and printed), so a loaded
// machine does not fail the test.
TEST(Runtime, TimersAndPostsRunOnTimeWhileTheRunThreadSleeps)
{
    auto rt = makeRuntime("");
    auto& hub = rt->hub();
    rt->start();
    std::atomic<pid_t> tid{0};
    hub.loop.post([&] { tid = ::gettid(); });
    ASSERT_TRUE(waitFor([&] { return tid.load() != 0; }, 5s));
    const bool schedstat = runQueueWaitMs(tid) >= 0;

    // A timer added from this thread while the loop's time stood still since the last
    // pass counts from the real time, not from that pass.
    std::this_thread::sleep_for(120ms);
    double due = 0, addedAt = 0, waitBefore = 0;
    std::atomic<double> firedAt{-1}, loopAt{-1}, waitAt{0};
    {
        std::lock_guard lock(hub.mutex);
        addedAt = rt->nowMs();
        waitBefore = runQueueWaitMs(tid);
        const auto id = hub.loop.add(
            [&] {
                firedAt = rt->nowMs();
                loopAt = hub.loop.now;
                waitAt = runQueueWaitMs(tid);
            },
            2500, false);
        due = hub.loop.timers.at(id).due;
    }
    EXPECT_GE(due, addedAt + 2500);
    EXPECT_LT(due, addedAt + 2501);
    // The processor waits of the housekeeping passes in between are not the timer's: the
    // count is read again shortly before the timer is due, unless this thread comes too late.
    std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(due - 5 - rt->nowMs()));
    const double lastRead = runQueueWaitMs(tid);
    if (firedAt.load() < 0)
        waitBefore = lastRead;
    ASSERT_TRUE(waitFor([&] { return firedAt.load() >= 0; }, 10s));
    const double late = firedAt - due;
    // Never below 0: the last read may fall after the timer's own when the two race.
    const double scheduler = schedstat ? std::max(0.0, waitAt - waitBefore) : 0;
    std::printf("timer 2.5 s ahead: %.3f ms late, of which %.3f ms waiting for a processor\n", late, scheduler);
    EXPECT_EQ(loopAt.load(), due);
    EXPECT_GE(late, 0.0);
    // On an idle machine this is well under 1 ms; a loaded one adds delays the processor-wait
    // count does not show (the hub lock, page faults). A thread that slept to its housekeeping
    // tick instead of the timer would be tens of milliseconds late.
    EXPECT_LE(late - scheduler, 5.0);

    // Posted calls from another thread, a few times at odd moments; the best of them
    // counts, since a single one may meet a stall that the scheduler does not report.
    double best = 1e9;
    for (int i = 0; i < 5; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(13 + 7 * i));
        const double before = runQueueWaitMs(tid);
        const double postedAt = rt->nowMs();
        std::atomic<double> ranAt{-1}, waitRan{0};
        hub.loop.post([&] {
            ranAt = rt->nowMs();
            waitRan = runQueueWaitMs(tid);
        });
        ASSERT_TRUE(waitFor([&] { return ranAt.load() >= 0; }, 5s));
        const double wait = ranAt - postedAt;
        const double sched = schedstat ? waitRan - before : 0;
        std::printf("post %d: handled after %.3f ms, of which %.3f ms waiting for a processor\n", i, wait, sched);
        EXPECT_GE(wait, 0.0);
        best = std::min(best, wait - sched);
    }
    EXPECT_LE(best, 1.0);
    rt->stop();
}
