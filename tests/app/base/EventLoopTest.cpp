/*
 * Drives the virtual-time EventLoop through a table of cases. Each case gets a fresh Scene,
 * schedules callbacks with add(callback, delay in ms, repeat), moves now with advanceTo, and then
 * compares the log of names stamped with now and the final now. Two further tests pin the starting
 * wall base and the id numbering. They also show that calls pushed onto posted, under postedMutex,
 * run before any timer on the next advance and leave the list empty.
 */
#include "app/base/EventLoop.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

using tv8::app::EventLoop;

// A loop whose timers write "name@now" into a log.
struct Scene {
    EventLoop loop;
    std::vector<std::string> log;
    int id = 0; // for a timer that cancels itself

    std::function<void()> note(const std::string& name)
    {
        // Stamps the name with now truncated to whole milliseconds, so a timer at 123.5 would log
        // 123.
        return [this, name] { log.push_back(name + "@" + std::to_string(static_cast<long>(loop.now))); };
    }
};

TEST(EventLoop, RunsTimersInTimeOrderAsTheCasesDescribe)
{
    struct Case {
        const char* name;
        std::function<void(Scene&)> run;
        std::vector<std::string> log;
        double now;
    };
    const double nan = std::nan("");
    const Case cases[] = {
        {"equal due times run by id, earlier due first",
         [](Scene& s) {
             s.loop.add(s.note("a"), 10, false);
             s.loop.add(s.note("b"), 5, false);
             s.loop.add(s.note("c"), 10, false);
             s.loop.advanceTo(20);
         },
         {"b@5", "a@10", "c@10"}, 20},
        {"a 300 ms repeat over 1000 ms runs at 300, 600 and 900",
         [](Scene& s) {
             const int id = s.loop.add(s.note("r"), 300, true);
             s.loop.advanceTo(1000);
             // After the run at 900 the repeat stays in the timer map with its next due time, 900
             // + 300 = 1200.
             s.log.push_back("next " + std::to_string(static_cast<long>(s.loop.timers.at(id).due)));
         },
         {"r@300", "r@600", "r@900", "next 1200"}, 1000},
        {"a repeat with delay 0 runs at most once per virtual ms",
         [](Scene& s) {
             s.loop.add(s.note("z"), 0, true);
             // A zero-delay repeat is pushed on by one virtual ms per run, so advancing from 0 to
             // 3 runs it four times.
             s.loop.advanceTo(3);
         },
         {"z@0", "z@1", "z@2", "z@3"}, 3},
        {"a negative or NaN delay runs at the current now",
         [&nan](Scene& s) {
             s.loop.advanceTo(50);
             s.loop.add(s.note("neg"), -20, false);
             // Both bad delays count as 0 and run when now is next advanced, even to the same 50.
             s.loop.add(s.note("nan"), nan, false);
             s.loop.advanceTo(50);
         },
         {"neg@50", "nan@50"}, 50},
        {"a timer added by a callback with delay 0 runs in the same advance, after it",
         [](Scene& s) {
             s.loop.add([&s] {
                 s.note("outer")();
                 // Added during the run at 7, the inner timer is due at 7 and runs before the
                 // timer due at 8.
                 s.loop.add(s.note("inner"), 0, false);
             }, 7, false);
             s.loop.add(s.note("later"), 8, false);
             s.loop.advanceTo(10);
         },
         {"outer@7", "inner@7", "later@8"}, 10},
        {"a callback sees its own due time; one added with a delay counts from it",
         [](Scene& s) {
             // The outer callback runs with now at its due time of 40, so the chained timer lands
             // at 40 + 30 = 70, not at 130 from the target.
             s.loop.add([&s] { s.loop.add(s.note("chained"), 30, false); }, 40, false);
             s.loop.advanceTo(100);
         },
         {"chained@70"}, 100},
        {"a NaN target runs nothing and keeps now",
         [&nan](Scene& s) {
             s.loop.add(s.note("x"), 0, false);
             // A NaN target runs nothing: now stays 0 and the timer due at 0 stays pending.
             s.loop.advanceTo(nan);
         },
         {}, 0},
        {"an infinite target runs nothing and keeps now",
         [](Scene& s) {
             s.loop.add(s.note("x"), 1, true);
             s.loop.advanceTo(INFINITY);
         },
         {}, 0},
        {"an earlier target runs nothing and keeps now",
         [](Scene& s) {
             s.loop.advanceTo(100);
             s.loop.add(s.note("x"), 0, false);
             // An earlier target neither moves now back nor runs the timer due at 100.
             s.loop.advanceTo(40);
         },
         {}, 100},
        {"cancelling an id that already ran is harmless, a pending one is dropped",
         [](Scene& s) {
             const int ran = s.loop.add(s.note("ran"), 1, false);
             const int dropped = s.loop.add(s.note("dropped"), 10, false);
             s.loop.advanceTo(5);
             s.loop.cancel(ran);
             s.loop.cancel(dropped);
             // An id that was never issued is ignored like one that already ran.
             s.loop.cancel(12345);
             s.loop.advanceTo(20);
         },
         {"ran@1"}, 20},
        {"a repeating timer that cancels itself stops",
         [](Scene& s) {
             s.id = s.loop.add([&s] {
                 s.note("once")();
                 // Cancelling from inside its own callback ends the repeat after the first run at
                 // 5.
                 s.loop.cancel(s.id);
             }, 5, true);
             s.loop.advanceTo(30);
         },
         {"once@5"}, 30},
        {"a one-shot that cancels its own id runs once",
         [](Scene& s) {
             s.id = s.loop.add([&s] {
                 s.note("self")();
                 s.loop.cancel(s.id);
             }, 5, false);
             s.loop.advanceTo(30);
         },
         {"self@5"}, 30},
        {"with no timers now moves to the target",
         [](Scene& s) { s.loop.advanceTo(123.5); },
         {}, 123.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh Scene for each case keeps timers, ids and now from leaking between cases.
        Scene s;
        c.run(s);
        EXPECT_EQ(s.log, c.log);
        EXPECT_EQ(s.loop.now, c.now);
    }
}

TEST(EventLoop, StartsAtTheFixedWallBaseWithFreshIds)
{
    EventLoop loop;
    EXPECT_EQ(loop.wallBase, 1700000000000.0);
    EXPECT_EQ(loop.now, 0.0);
    const int a = loop.add([] {}, 1, false);
    loop.advanceTo(5);
    const int b = loop.add([] {}, 1, false);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2); // the id of a timer that ran is not reused
}

TEST(EventLoop, RunsPostedCallsFirstAndEmptiesTheList)
{
    Scene s;
    s.loop.add(s.note("timer"), 0, false);
    {
        std::lock_guard<std::mutex> lock(s.loop.postedMutex);
        s.loop.posted.push_back(s.note("posted"));
    }
    s.loop.advanceTo(1);
    s.loop.advanceTo(2);
    // During the first advance the posted call runs before the timer due at 0, and the list is
    // emptied. The second advance adds nothing to the log.
    EXPECT_EQ(s.log, (std::vector<std::string>{"posted@0", "timer@0"}));
    EXPECT_TRUE(s.loop.posted.empty());
}

} // namespace
