// The self-test runner: its start from the main view, the step loop with its verdicts and
// delays, the report lines and the quit. Message thread.
#include "selftest/SelfTest.h"

#include <iostream>
#include <sstream>

#include "app/base/Tavrin.h"
#include "app/transport/Tempo.h"
#include "gui/base/FullDelay.h"
#include "gui/files/PrivateFolder.h"
#include "gui/page/TavrinView.h"
#include "gui/sections/seq/SeqSection.h"
#include "gui/shell/CommandLine.h"
#include "selftest/Harness.h"

namespace tv8::gui {

namespace {

const juce::String kDeferred = "DEFERRED: ";

} // namespace

juce::String verdictLine(const juce::String& name, const juce::String& result, int& kind)
{
    if (result.isEmpty()) {
        kind = 0;
        return "PASS  " + name;
    }
    if (result.startsWith(kDeferred)) {
        kind = 1;
        return "DEFR  " + name + "  -- " + result.fromFirstOccurrenceOf(": ", false, false);
    }
    kind = 2;
    return "FAIL  " + name + "  -- " + result;
}

SelfTest::SelfTest(TavrinView* v, Ctx& context, const juce::File& folder)
    : view(v), ctx(context), dir(folder), runFolder(selfTestStoreFolder())
{
    after = [](int ms, std::function<void()> f) {
        callAfterFullDelay(ms, std::move(f));
    };
    print = [](const juce::String& line) { std::cout << line << "\n" << std::flush; };
    quit = [] {
        if (auto* app = juce::JUCEApplicationBase::getInstance())
            app->systemRequestedQuit();
    };
}

void SelfTest::add(const juce::String& name, int delayMs, std::function<juce::String()> action)
{
    steps.push_back({name, delayMs, std::move(action)});
}

void SelfTest::start()
{
    const juce::String line = ctx.read([](app::Tavrin& hub) {
        size_t notes = 0;
        for (const auto& slot : hub.slots)
            for (const auto& pattern : slot.song)
                if (pattern)
                    notes += pattern->part.notes.size();
        std::ostringstream bpm;
        bpm << hub.tempo().bpm();
        return "INFO  session at start: slot " + juce::String(hub.activeSlot + 1) + ", " + juce::String(bpm.str()) + " BPM, "
               + juce::String(static_cast<juce::int64>(notes)) + " notes";
    });
    print(line);
    after(kFirstDelayMs, [this] { next(); });
}

void SelfTest::next()
{
    if (nextIndex >= steps.size()) {
        finish();
        return;
    }
    const Step& step = steps[nextIndex++];
    juce::String result;
    try {
        result = step.action();
    } catch (...) {
        // Whatever a step throws (an empty callback included) fails that step alone.
        result = "exception";
    }
    int kind = 0;
    const juce::String line = verdictLine(step.name, result, kind);
    (kind == 0 ? passed : kind == 1 ? deferred : failed) += 1;
    say(line);
    after(nextIndex < steps.size() ? steps[nextIndex].delayMs : kResultDelayMs, [this] { next(); });
}

void SelfTest::finish()
{
    say("RESULT  " + juce::String(passed) + " passed, " + juce::String(failed) + " failed, " + juce::String(deferred)
        + " deferred");
    after(kQuitDelayMs, [this] {
        if (quit)
            quit();
    });
}

void SelfTest::say(const juce::String& line)
{
    print(line);
    log += line + "\n";
    // Failures are ignored: standard output already has the line.
    dir.createDirectory();
    dir.getChildFile("selftest.txt").replaceWithText(log, false, false, "\r\n");
}

juce::String SelfTest::snap(const juce::String& fileName, juce::Component& c, juce::Rectangle<int> area)
{
    selftest::snap(dir, fileName, c, area);
    return {};
}

juce::File SelfTest::runFile(const juce::String& name) const
{
    if (!makePrivateFolder(runFolder))
        return {};
    return runFolder.getChildFile(name);
}

// ------ The entry on the main view

void TavrinView::runSelfTest(const juce::File& dir)
{
    // Lives until the process ends: its timers may still be pending when the window goes.
    auto* run = new SelfTest(this, ctx, dir);
    // Later steps open the curve editor and drive it across several steps: its box must stay
    // open while the program is not in front, as under a display without a window manager.
    SeqSection::calloutsKeepInBackground = true;
    run->build();
    run->start();
}

} // namespace tv8::gui
