#pragma once
// The self-test run: named steps, each after its delay, drive the live main view; each
// step's result becomes a PASS, DEFR or FAIL line in the report "selftest.txt" (rewritten
// after every line, UTF-8, "\r\n" line ends) and on standard output; RESULT ends the report
// and the program quits 300 ms later. Everything runs on the message thread from one-shot
// timers, between the main view's refreshes; steps take the hub lock themselves. The run
// object is never destroyed: timers may still hold it while the program shuts down.
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <string>
#include <vector>

#include "gui/base/Ctx.h"

namespace tv8::gui {

class TavrinView;

class SelfTest {
public:
    struct Step {
        juce::String name;
        int delayMs = 0;
        // Empty: passed. "DEFERRED: <note>": deferred. Anything else: the failure text.
        std::function<juce::String()> action;
    };

    // view may be null for a run of steps that drive no view; ctx reaches the hub.
    SelfTest(TavrinView* view, Ctx& ctx, const juce::File& dir);

    // Registers the steps written so far, in run order; nothing else.
    void build();
    void add(const juce::String& name, int delayMs, std::function<juce::String()> action);
    // Prints the start line and schedules the first step 1500 ms from now.
    void start();
    // Runs the next step, writes its line and schedules the one after; finish once none is left.
    void next();
    void finish();
    // One report line: standard output, the log, and the whole report file again.
    void say(const juce::String& line);

    // Harness shorthands on this run's view and folder.
    juce::String snap(const juce::String& fileName, juce::Component& c, juce::Rectangle<int> area);
    // The file of that name in the folder private to this run (made here when missing), for
    // the files the steps write and read back: two runs side by side never share one, and
    // nobody else can plant a link under the name. The empty File when the folder cannot be
    // made private; writing to it then fails and so does the step's check.
    juce::File runFile(const juce::String& name) const;

    TavrinView* view;
    Ctx& ctx;
    juce::File dir;
    // The folder private to this run: the one per process that holds the self-test's fresh
    // store.
    juce::File runFolder;
    std::vector<Step> steps;
    size_t nextIndex = 0;
    int passed = 0, failed = 0, deferred = 0;
    // Baselines one step records for a later one to compare against.
    int stageHeight = 0;                              // step 36: the view's stage height
    juce::Rectangle<int> rollBounds;                  // step 36: the piano roll
    juce::Rectangle<int> drumBounds;                  // step 36: the drum section
    juce::Rectangle<int> keyboardBounds;              // step 36: the on-screen keyboard
    juce::Rectangle<int> rollBoundsBeforeCauldron;    // step 76: the roll before the cauldron opens
    std::string originalJson;                         // step 36: the shown ORIGINAL pattern, compact
    int rollNotesBefore = 0;                          // step 44: the roll's notes before DIV 2
    juce::String log; // every report line so far, each followed by "\n"

    // Seams for the runner's tests: the one-shot timer, standard output and the quit.
    std::function<void(int ms, std::function<void()>)> after;
    std::function<void(const juce::String&)> print;
    std::function<void()> quit;

    static constexpr int kFirstDelayMs = 1500;
    static constexpr int kResultDelayMs = 200;
    static constexpr int kQuitDelayMs = 300;

private:
    // The steps, by group (SelfTestStart.cpp, SelfTestDevelop.cpp, ...).
    void addStartSteps();      // 1 to 22
    void addDevelopSteps();    // 23 to 44
    void addTwistSteps();      // 45 to 67
    void addSoundSteps();      // 68 to 81
    void addAutomationSteps(); // 82 to 95
    void addFileSteps();       // 96 to 104
    void addAuditSteps();      // 105 to 115 and the audits
};

// The verdict line of a step's result: "PASS  <name>", "DEFR  <name>  -- <note>" (the note
// after the first ": ") or "FAIL  <name>  -- <result>". kind is 0 pass, 1 deferred, 2 fail.
juce::String verdictLine(const juce::String& name, const juce::String& result, int& kind);

} // namespace tv8::gui
