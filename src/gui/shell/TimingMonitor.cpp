// The timing monitor's second: what it takes, when it writes, and the line it writes.
#include "gui/shell/TimingMonitor.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "app/core/EngineBridge.h"
#include "app/core/Runtime.h"
#include "app/transport/Transport.h"
#include "gui/shell/EngineHost.h"

namespace tv8::gui {

// The filter second() applies once it has read the figures. Any second while playing is logged. A
// stopped second is logged only on an overrun, or on a gap or GUI hold of at least 50 ms. Example:
// stopped with a 49.9 ms gap is skipped, and a 50 ms gap is logged. The lock wait and the callback
// maximum never decide it alone.
bool timingWorthLogging(const TimingReadings& r)
{
    return r.playing || r.overruns > 0 || r.gapMs >= 50 || r.guiHoldMs >= 50;
}

std::string timingLine(const TimingReadings& r, const std::tm& localTime)
{
    char clock[16];
    std::strftime(clock, sizeof clock, "%H:%M:%S", &localTime);
    // The budget is the time one block lasts, shown next to the callback maximum for comparison.
    // Example: 512 samples at 48000 Hz gives 10.67 ms. A block below 1 gives 0 instead of a
    // division.
    const double budgetMs = r.block >= 1 ? r.block / r.sampleRate * 1000.0 : 0.0;
    char lead[48];
    // With no timed note-on this second, the least lead still holds its reset value of 1e9, so a
    // dash is printed instead.
    if (r.notes > 0)
        std::snprintf(lead, sizeof lead, "%.1f ms", r.leastLeadMs);
    else
        std::snprintf(lead, sizeof lead, "-");
    char line[512];
    // snprintf cuts the text at 511 characters rather than writing past the buffer. The load is a
    // fraction printed as a percentage: 0.42 gives "42%".
    std::snprintf(line, sizeof line,
                  "%s %s  sr %lld block %d  callback max %.2f / %.2f ms, overruns %d  load %g%%"
                  "  notes %d least lead %s  | sequencer gap %.1f ms, lock wait %.1f ms,"
                  " GUI holds lock %.1f ms",
                  clock, r.playing ? "PLAY" : "stop", static_cast<long long>(r.sampleRate), r.block,
                  r.callbackMaxMs, budgetMs, r.overruns, r.load * 100.0, r.notes, lead, r.gapMs,
                  r.lockWaitMs, r.guiHoldMs);
    return line;
}

TimingMonitor::TimingMonitor(EngineHost& h, const std::atomic<app::Runtime*>& rt, juce::File file)
    : host(h), runtime(rt), log(std::move(file))
{
}

void TimingMonitor::note(std::string line)
{
    std::lock_guard lock(notesMutex);
    notes.push_back(std::move(line));
}

bool TimingMonitor::second()
{
    std::vector<std::string> lines;
    {
        std::lock_guard lock(notesMutex);
        // Swapping under the lock takes all queued lines at once and leaves the vector empty.
        // Threads calling note() wait only for the swap, never for the file writes.
        lines.swap(notes);
    }
    // Noted lines are written even in a second without an engine or runtime, so they are not held
    // back until one exists.
    for (const std::string& line : lines) {
        const std::string text = line + "\r\n";
        log.appendData(text.data(), text.size());
    }
    const auto engine = host.currentEngine();
    app::Runtime* rt = runtime.load();
    // Returning here leaves every figure unreset, so it carries into the first second that has
    // both.
    if (!engine || rt == nullptr)
        return false;

    TimingReadings r;
    r.sampleRate = engine->graph.sampleRate();
    r.playing = rt->hub().transport().playing();
    // exchange reads and resets in one step. A separate load and store would lose a maximum that
    // another thread raised between them.
    r.gapMs = rt->maxPassGapMs.exchange(0);
    r.lockWaitMs = rt->maxLockWaitMs.exchange(0);
    r.guiHoldMs = rt->maxUiHoldMs.exchange(0);
    if (app::EngineBridge* bridge = rt->bridge()) {
        // Resetting to 1e9 makes the next second's minimum start above any real lead.
        r.leastLeadMs = bridge->minLeadMs.exchange(1e9);
        r.notes = bridge->timedNoteOns.exchange(0);
    }
    r.block = host.blockSize.load();
    r.callbackMaxMs = host.worstMs.exchange(0);
    r.overruns = host.overruns.exchange(0);
    // The block size and the load are current values, so they are read and not reset.
    r.load = host.cpuLoad.load();
    if (!timingWorthLogging(r))
        return true;

    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r fills the caller's struct instead of the shared static one that std::localtime
    // returns.
    localtime_r(&now, &local);
    const std::string line = timingLine(r, local) + "\r\n";
    // A log that cannot be written loses the line, and the monitor goes on.
    log.appendData(line.data(), line.size());
    return true;
}

void TimingMonitor::run(const std::atomic<bool>& quit)
{
    juce::Thread::setCurrentThreadName("tv8 timing");
    using namespace std::chrono;
    for (;;) {
        // Slept in steps so that shutdown never waits a whole second; not shorter, since each
        // step wakes the thread, and the program at rest should wake as little as it can.
        const auto wake = steady_clock::now() + seconds(1);
        // Each sleep lasts at most 200 ms, and less when the second's end is nearer, so quit is
        // seen within one step.
        while (steady_clock::now() < wake) {
            if (quit.load())
                return;
            std::this_thread::sleep_for(std::min<steady_clock::duration>(milliseconds(200),
                                                                         wake - steady_clock::now()));
        }
        // This second check stops a quit set during the last sleep from costing one more second's
        // work.
        if (quit.load())
            return;
        second();
    }
}

} // namespace tv8::gui
