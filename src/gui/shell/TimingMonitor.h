#pragma once
// The timing monitor: once a second it takes the timing statistics of the audio callback,
// the run thread, the engine port and the view's hold of the hub lock, resets them, and
// appends one line to "timing.log" when the second was worth noting (playing, an overrun,
// a late pass or a long hold). It runs on its own thread and takes no lock: every figure it
// reads is an atomic, and the transport state is the hub's atomic mirror of it.
#include <juce_core/juce_core.h>

#include <atomic>
#include <ctime>
#include <mutex>
#include <string>
#include <vector>

namespace tv8::app {
class Runtime;
}

namespace tv8::gui {

class EngineHost;

// One second's figures, in the order the monitor takes them.
struct TimingReadings {
    double sampleRate = 0;
    bool playing = false;
    double gapMs = 0;
    double lockWaitMs = 0;
    double guiHoldMs = 0;
    double leastLeadMs = 1e9;
    int notes = 0;
    int block = 0;
    double callbackMaxMs = 0;
    int overruns = 0;
    double load = 0; // 1.0 = the whole block time
};

// Playing, an overrun, a run-thread gap or a GUI hold of 50 ms or more.
bool timingWorthLogging(const TimingReadings& r);
// The log line for those figures at that local time, without the line ending.
std::string timingLine(const TimingReadings& r, const std::tm& localTime);

class TimingMonitor {
public:
    // The runtime may still be missing: a second without one reads and resets nothing.
    TimingMonitor(EngineHost& host, const std::atomic<app::Runtime*>& runtime, juce::File log);

    // One second's work: takes and resets the figures and appends a line when it is worth
    // it. False when there is no engine or no runtime yet.
    bool second();
    // The thread body: a second's sleep, then second(), until quit is set. Returns within
    // about 200 ms of quit being set.
    void run(const std::atomic<bool>& quit);
    // Any thread: a line for the log, written by the monitor's next second (the log has one
    // writer, so lines never interleave).
    void note(std::string line);

private:
    std::mutex notesMutex;
    std::vector<std::string> notes; // guarded by notesMutex
    EngineHost& host;
    const std::atomic<app::Runtime*>& runtime;
    juce::File log;
};

} // namespace tv8::gui
