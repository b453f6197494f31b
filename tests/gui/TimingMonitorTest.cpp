// The timing monitor: its line against Python's formatting of the same figures
// (timing_lines.py), and which seconds write a line.
#include <gtest/gtest.h>

#include <atomic>

#include "app/core/EngineBridge.h"
#include "app/core/Runtime.h"
#include "app/transport/Transport.h"
#include "gui/shell/EngineHost.h"
#include "gui/shell/TimingMonitor.h"

using tv8::gui::TimingReadings;

namespace {

struct LineCase {
    int h, m, s;
    bool playing;
    double rate;
    int block;
    double callbackMax;
    int overruns;
    double load;
    int notes;
    double lead, gap, wait, hold;
};

} // namespace

TEST(TimingMonitor, TheLineMatchesStrftimeAndPrintf)
{
    // The expected lines carry the number rules. Callback budget is block / rate × 1000 at two
    // places: 512 / 48000 gives 10.67 and 1 / 48000 gives 0.02. Load is multiplied by 100 and
    // shown to six significant digits: 1.23456789 gives 123.457% and 1e-07 gives 1e-05%. The rate
    // is shown as a whole number (96000.75 gives 96000). The lead and the lock figures use one
    // place. A lead of 1e9 prints as "-".
    const std::pair<LineCase, const char*> cases[] = {
        {{12, 0, 1, true, 48000.0, 512, 0.91, 0, 0.053125, 12, 21.4, 1.2, 0.0, 2.5},
         "12:00:01 PLAY  sr 48000 block 512  callback max 0.91 / 10.67 ms, overruns 0  load 5.3125%  notes 12 least lead 21.4 ms  | sequencer gap 1.2 ms, lock wait 0.0 ms, GUI holds lock 2.5 ms"},
        {{9, 5, 7, false, 44100.0, 0, 0.0, 3, 0.0, 0, 1000000000.0, 0.04, 0.05, 0.0},
         "09:05:07 stop  sr 44100 block 0  callback max 0.00 / 0.00 ms, overruns 3  load 0%  notes 0 least lead -  | sequencer gap 0.0 ms, lock wait 0.1 ms, GUI holds lock 0.0 ms"},
        {{23, 59, 59, true, 96000.75, 128, 12.345, 1, 1.23456789, 1, -3.25, 55.55, 7.06, 51.0},
         "23:59:59 PLAY  sr 96000 block 128  callback max 12.35 / 1.33 ms, overruns 1  load 123.457%  notes 1 least lead -3.2 ms  | sequencer gap 55.5 ms, lock wait 7.1 ms, GUI holds lock 51.0 ms"},
        {{0, 0, 0, false, 48000.0, 1, 1234.5, 0, 1e-07, 0, 5.0, 0.0, 0.0, 120.45},
         "00:00:00 stop  sr 48000 block 1  callback max 1234.50 / 0.02 ms, overruns 0  load 1e-05%  notes 0 least lead -  | sequencer gap 0.0 ms, lock wait 0.0 ms, GUI holds lock 120.5 ms"},
    };
    // Every case runs even after a mismatch, because EXPECT_EQ does not stop the loop.
    for (const auto& [c, expected] : cases) {
        // The tm is value-initialised so its date fields are zero; only hour, minute and second
        // are set, since the line shows only the clock time.
        std::tm t{};
        t.tm_hour = c.h;
        t.tm_min = c.m;
        t.tm_sec = c.s;
        TimingReadings r;
        r.sampleRate = c.rate;
        r.playing = c.playing;
        r.block = c.block;
        r.callbackMaxMs = c.callbackMax;
        r.overruns = c.overruns;
        r.load = c.load;
        r.notes = c.notes;
        r.leastLeadMs = c.lead;
        r.gapMs = c.gap;
        r.lockWaitMs = c.wait;
        r.guiHoldMs = c.hold;
        EXPECT_EQ(tv8::gui::timingLine(r, t), expected);
    }
}

TEST(TimingMonitor, OnlySecondsWorthNotingWriteALine)
{
    // The temporary file is not created up front; the idle second below relies on this to show
    // that no write happened at all.
    juce::TemporaryFile temp(".log");
    const juce::File log = temp.getFile();
    tv8::gui::EngineHost host;
    std::atomic<tv8::app::Runtime*> none{nullptr};
    // With a null runtime, second() returns false and reads nothing.
    tv8::gui::TimingMonitor withoutRuntime(host, none, log);
    EXPECT_FALSE(withoutRuntime.second());

    // The runtime runs on the host's current engine, whose 48000 rate appears in the lines checked
    // below.
    tv8::app::Runtime runtime(host.currentEngine(), "", nullptr);
    std::atomic<tv8::app::Runtime*> live{&runtime};
    tv8::gui::TimingMonitor monitor(host, live, log);
    // Empty strings are removed so a trailing line break does not count as a line.
    const auto lines = [&] {
        juce::StringArray a;
        a.addLines(log.loadFileAsString());
        a.removeEmptyStrings();
        return a.size();
    };

    // Idle, with figures under the thresholds: nothing is written, all is reset.
    runtime.maxPassGapMs = 49.9;
    // The value 49.9 sits just under the threshold; the 50 set at the end of the test is enough to
    // write.
    runtime.maxUiHoldMs = 49.9;
    // Notes alone do not make an idle second worth a line.
    runtime.bridge()->timedNoteOns = 4;
    host.worstMs = 3.0;
    // The call returns true whenever a runtime is present, even if no line is written.
    EXPECT_TRUE(monitor.second());
    EXPECT_FALSE(log.exists());
    // After every second, the maxima and counters go back to their resting values. The least lead
    // returns to 1e9, which the line prints as "-".
    EXPECT_EQ(runtime.maxPassGapMs.load(), 0.0);
    EXPECT_EQ(runtime.maxUiHoldMs.load(), 0.0);
    EXPECT_EQ(runtime.bridge()->timedNoteOns.load(), 0);
    EXPECT_EQ(runtime.bridge()->minLeadMs.load(), 1e9);
    EXPECT_EQ(host.worstMs.load(), 0.0);

    // Playing: one line a second.
    runtime.hub().transport().putPlaying(true);
    host.blockSize = 128;
    monitor.second();
    monitor.second();
    EXPECT_EQ(lines(), 2);
    const juce::String text = log.loadFileAsString();
    EXPECT_TRUE(text.contains(" PLAY  sr 48000 block 128  callback max "));
    // No timed notes came this second, so the lead shows "-".
    EXPECT_TRUE(text.contains("least lead -  |"));
    // Each line ends with CR LF.
    EXPECT_TRUE(text.endsWith("ms\r\n"));

    // Stopped: a second with an overrun writes once, the next one nothing.
    runtime.hub().transport().putPlaying(false);
    host.overruns = 1;
    monitor.second();
    // The overrun was already counted in the previous second, so this stopped second has nothing
    // to report.
    monitor.second();
    EXPECT_EQ(lines(), 3);
    EXPECT_TRUE(log.loadFileAsString().contains(" stop  sr 48000 block 128"));
    EXPECT_TRUE(log.loadFileAsString().contains("overruns 1  load"));

    // A long GUI hold or a late run-thread pass alone each write a line.
    runtime.maxUiHoldMs = 50;
    // The hold maximum is reset by this call, so the line from the next call comes from the gap
    // alone.
    monitor.second();
    runtime.maxPassGapMs = 50;
    monitor.second();
    EXPECT_EQ(lines(), 5);
}

TEST(TimingMonitor, TheThreadEndsSoonAfterQuitIsSet)
{
    tv8::gui::EngineHost host;
    std::atomic<tv8::app::Runtime*> none{nullptr};
    // A default File is passed because this test never writes a line.
    tv8::gui::TimingMonitor monitor(host, none, juce::File());
    std::atomic<bool> quit{false};
    std::thread t([&] { monitor.run(quit); });
    // The sleep lets the thread start its wait before quit is set.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    const auto start = std::chrono::steady_clock::now();
    quit = true;
    t.join();
    // The thread must notice quit well inside one second-long tick.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
}
