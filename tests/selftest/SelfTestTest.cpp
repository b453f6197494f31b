// The self-test runner on test steps: verdict lines, the delays it asks for, the report file
// after every line, standard output, exceptions, an unwritable folder, real timers, and the
// steps the start group registers on a real main view.
#include <gtest/gtest.h>

#include <stdexcept>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "gui/GuiRig.h"
#include "gui/page/TavrinView.h"
#include "gui/shell/CommandLine.h"
#include "selftest/SelfTest.h"

using tv8::gui::SelfTest;
using tv8test::GuiRig;

namespace {

// A run whose timers are recorded and run at once, whose output is kept, and whose quit is
// counted.
struct RunRig {
    // The rig is declared first because the self-test is built from its context. The null view is
    // enough here, since these tests only register steps of their own and never call build.
    GuiRig rig;
    juce::TemporaryFile folder{"selftest"};
    SelfTest run{nullptr, rig.ctx, folder.getFile()};
    // delays and pending grow together, one entry for each call to after. Entry n of one matches
    // entry n of the other.
    std::vector<int> delays;
    std::vector<std::function<void()>> pending;
    juce::StringArray out;
    int quits = 0;

    RunRig()
    {
        // The replacement only records the delay and queues the call. Nothing waits and nothing
        // runs until drain, so a test can check every delay the runner asked for.
        run.after = [this](int ms, std::function<void()> f) {
            delays.push_back(ms);
            pending.push_back(std::move(f));
        };
        run.print = [this](const juce::String& line) { out.add(line); };
        run.quit = [this] { ++quits; };
    }
    ~RunRig() { folder.getFile().deleteRecursively(); }

    // Runs the scheduled calls in order until none is left.
    void drain()
    {
        while (!pending.empty()) {
            // The call is moved out before it runs, because it may schedule the next one. That
            // push_back can reallocate pending, which would leave a reference into the vector
            // dangling.
            auto f = std::move(pending.front());
            pending.erase(pending.begin());
            f();
        }
    }
    // The runner's report file is always selftest.txt inside its folder.
    juce::String report() const { return folder.getFile().getChildFile("selftest.txt").loadFileAsString(); }
};

} // namespace

TEST(SelfTest, VerdictLinesFollowTheResult)
{
    struct Case {
        const char* result;
        const char* line;
        int kind;
    };
    // Only the exact prefix "DEFERRED: ", with its space, makes a deferred line, and everything
    // after it is kept whole, colons included. A lower-case prefix, or one without the space, is a
    // plain failure that prints the full text. The kinds are 0 for pass, 1 for deferred and 2 for
    // fail.
    const Case cases[] = {
        {"", "PASS  step", 0},
        {"DEFERRED: no device", "DEFR  step  -- no device", 1},
        {"DEFERRED: a: b: c", "DEFR  step  -- a: b: c", 1},
        {"DEFERRED:no space", "FAIL  step  -- DEFERRED:no space", 2},
        {"deferred: lower case", "FAIL  step  -- deferred: lower case", 2},
        {"window 1427 tavrin x 20", "FAIL  step  -- window 1427 tavrin x 20", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.result);
        // The kind starts at -1, so a call that never sets it fails every case.
        int kind = -1;
        EXPECT_EQ(tv8::gui::verdictLine("step", c.result, kind), c.line);
        EXPECT_EQ(kind, c.kind);
    }
}

TEST(SelfTest, RunsEveryStepAfterItsDelayAndWritesTheReportAfterEachLine)
{
    RunRig r;
    std::vector<juce::String> fileBefore;
    r.run.add("one", 100, [&] { return juce::String(); });
    r.run.add("two", 250, [&] {
        fileBefore.push_back(r.report());
        return juce::String("DEFERRED: later: maybe");
    });
    r.run.add("three", 400, [&] {
        fileBefore.push_back(r.report());
        return juce::String("bad");
    });
    // An int is thrown, a std exception is thrown, and an empty std::function is called, which
    // throws std::bad_function_call. All three must end up as the same "exception" verdict.
    r.run.add("four", 150, []() -> juce::String { throw 7; });
    r.run.add("five", 120, []() -> juce::String { throw std::runtime_error("x"); });
    std::function<void()> empty;
    r.run.add("six", 110, [&empty] {
        empty();
        return juce::String();
    });
    // The start prints one INFO line at once and schedules the first step.
    r.run.start();
    ASSERT_EQ(r.out.size(), 1);
    EXPECT_TRUE(r.out[0].startsWith("INFO  session at start: slot 1, 120 BPM, ")) << r.out[0];
    EXPECT_TRUE(r.report().isEmpty()) << "the start line is on standard output only";
    r.drain();

    // The first step after 1500 ms, each next after its own delay, RESULT after 200, the quit 300.
    EXPECT_EQ(r.delays, (std::vector<int>{1500, 250, 400, 150, 120, 110, 200, 300}));
    EXPECT_EQ(r.quits, 1);
    // The counts follow from the verdicts above: one pass, three, four, five and six as four
    // failures, and two as the single deferral.
    const juce::StringArray lines = {"PASS  one",
                                     "DEFR  two  -- later: maybe",
                                     "FAIL  three  -- bad",
                                     "FAIL  four  -- exception",
                                     "FAIL  five  -- exception",
                                     "FAIL  six  -- exception",
                                     "RESULT  1 passed, 4 failed, 1 deferred"};
    juce::StringArray shown = r.out;
    shown.remove(0);
    EXPECT_EQ(shown, lines);
    // The report ends each line with CRLF, while the in-memory log uses plain LF.
    EXPECT_EQ(r.report(), lines.joinIntoString("\r\n") + "\r\n");
    EXPECT_EQ(r.run.log, lines.joinIntoString("\n") + "\n");
    ASSERT_EQ(fileBefore.size(), 2u);
    // Step two read the file before its own line was written. It saw only step one's line, so the
    // report is rewritten after each verdict and before the next step runs.
    EXPECT_EQ(fileBefore[0], "PASS  one\r\n");
    EXPECT_EQ(fileBefore[1], "PASS  one\r\nDEFR  two  -- later: maybe\r\n");
    juce::MemoryBlock bytes;
    r.folder.getFile().getChildFile("selftest.txt").loadFileAsData(bytes);
    ASSERT_GT(bytes.getSize(), 3u);
    // A first byte of 'P' rules out a UTF-8 byte-order mark ahead of the text.
    EXPECT_EQ(static_cast<const char*>(bytes.getData())[0], 'P') << "no byte-order mark";
}

TEST(SelfTest, WithNoStepsTheFirstCallWritesTheResult)
{
    RunRig r;
    r.run.start();
    r.drain();
    // With no steps, the 1500 ms call writes RESULT at once, so no 200 ms delay appears, only the
    // 300 before the quit.
    EXPECT_EQ(r.delays, (std::vector<int>{1500, 300}));
    EXPECT_EQ(r.out[1], "RESULT  0 passed, 0 failed, 0 deferred");
}

TEST(SelfTest, AnUnwritableFolderStillPrintsEveryLine)
{
    RunRig r;
    juce::TemporaryFile blocker;
    ASSERT_TRUE(blocker.getFile().replaceWithText("a file, not a folder"));
    // The folder's parent is a plain file, so the folder can never be created.
    r.run.dir = blocker.getFile().getChildFile("report");
    r.run.add("one", 100, [] { return juce::String(); });
    r.run.start();
    r.drain();
    // All three lines still reach the output: the INFO line, the PASS line and RESULT.
    EXPECT_EQ(r.out.size(), 3);
    EXPECT_EQ(r.out[1], "PASS  one");
    EXPECT_FALSE(r.run.dir.exists());
}

TEST(SelfTest, RealTimersKeepTheDelaysBetweenSteps)
{
    GuiRig rig;
    juce::TemporaryFile folder{"selftest"};
    // Kept alive past the pumping: a late timer must still find it.
    static std::unique_ptr<SelfTest> run;
    // The runner takes no recording after, so its calls go through JUCE's real timers, and the
    // message loop has to be pumped to reach them.
    run = std::make_unique<SelfTest>(nullptr, rig.ctx, folder.getFile());
    run->print = [](const juce::String&) {};
    std::vector<double> at;
    double quitAt = -1;
    run->quit = [&] { quitAt = juce::Time::getMillisecondCounterHiRes(); };
    const double t0 = juce::Time::getMillisecondCounterHiRes();
    run->add("one", 999, [&] {
        at.push_back(juce::Time::getMillisecondCounterHiRes());
        return juce::String();
    });
    run->add("two", 150, [&] {
        at.push_back(juce::Time::getMillisecondCounterHiRes());
        return juce::String();
    });
    run->start();
    for (int i = 0; i < 200 && quitAt < 0; ++i) // up to 10 s: timers run late on a loaded machine
        tv8test::pump(50);
    ASSERT_EQ(at.size(), 2u);
    ASSERT_GE(quitAt, 0);
    // JUCE's timers count whole milliseconds on a clock read apart from the high-resolution
    // stamps taken here: each delay may look up to 2 ms short.
    EXPECT_GE(at[0] - t0, 1500 - 2);
    EXPECT_GE(at[1] - at[0], 150 - 2);
    // This gap spans two timers, the 200 ms before RESULT and the 300 ms before the quit, so the
    // allowed shortfall doubles to 4 ms.
    EXPECT_GE(quitAt - at[1], 200 + 300 - 4);
    folder.getFile().deleteRecursively();
}

TEST(SelfTest, TheStartGroupRegistersItsStepsInOrderWithTheirDelays)
{
    GuiRig rig;
    tv8::gui::TavrinView view(rig.runtime, rig.hooks, rig.devices, [] { return 0.0; }, [] { return 0.0f; },
                              [] { return juce::String(); });
    // An empty folder is passed because nothing here runs a step or writes a report.
    SelfTest run(&view, rig.ctx, juce::File());
    run.build();
    const std::vector<std::pair<const char*, int>> expected = {
        {"start: Tavrin alone, the window as wide as it (no strips beside it)", 100},
        {"the Automation panel open", 300},
        {"controller up", 100},
        {"PLAY", 100},
        {"transport runs", 700},
        {"STOP", 100},
        {"transport stopped", 300},
        {"tempo knob sets the BPM", 100},
        {"slot 2 selects CHORDS", 100},
        {"slot buttons: the orange lamp mutes, the green one switches the slot off, a click selects", 300},
        {"slot buttons: the state", 300},
        {"slot buttons: undone, slot 3 selected", 300},
        {"back to slot 1", 300},
        {"roll: click adds a note", 300},
        {"roll: right-click deletes it", 300},
        {"velocity strip paints", 300},
        {"drum grid toggles a step", 300},
        {"drums: FM only; LEVEL / TUNE / TONE in DRUM FM VOICE", 300},
        {"drums: the Delay's lamp -- off at first, a click switches it, the knobs keep their values", 300},
        {"the Automation panel open: the stage", 200},
        {"computer keyboard plays (Z = C1) and lets go", 200},
        {"drum grid: click puts a note, a drag sets its loudness, a double click takes it away", 300},
    };
    // The later groups follow; the start group comes first.
    ASSERT_GE(run.steps.size(), expected.size());
    // Only the first 22 registered steps are compared. Anything registered after them is left to
    // the other tests.
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(run.steps[i].name, expected[i].first);
        EXPECT_EQ(run.steps[i].delayMs, expected[i].second);
    }
}

// The whole list of steps with their delays, one "<delay>\t<name>" a line, in run order.
static std::vector<std::pair<int, juce::String>> stepList()
{
    std::vector<std::pair<int, juce::String>> list;
    juce::StringArray lines;
    // TV8_TEST_DATA_DIR is a string macro joined to the literal path. Each line holds the delay, a
    // tab and the name. getIntValue reads the part before the tab, and blank lines are skipped.
    lines.addLines(juce::File(TV8_TEST_DATA_DIR "/selftest/steps.txt").loadFileAsString());
    for (const auto& line : lines)
        if (line.isNotEmpty())
            list.emplace_back(line.upToFirstOccurrenceOf("\t", false, false).getIntValue(),
                              line.fromFirstOccurrenceOf("\t", false, false));
    return list;
}

// Groups land one by one: what is registered must be steps of the list, in its order, each
// with its delay; the audits end it.
TEST(SelfTest, RegisteredStepsFollowTheListInOrderWithTheirDelays)
{
    GuiRig rig;
    tv8::gui::TavrinView view(rig.runtime, rig.hooks, rig.devices, [] { return 0.0; }, [] { return 0.0f; },
                              [] { return juce::String(); });
    SelfTest run(&view, rig.ctx, juce::File());
    run.build();
    const auto list = stepList();
    // The list must hold exactly 115 steps, so a line lost or added in the data file shows up here
    // first.
    ASSERT_EQ(list.size(), 115u);
    size_t at = 0;
    for (const auto& step : run.steps) {
        // The search only moves forward, so list entries that are not registered yet are skipped.
        // A registered step that comes earlier than one already matched, or that is not in the
        // list at all, runs the index off the end.
        while (at < list.size() && list[at].second != step.name)
            ++at;
        ASSERT_LT(at, list.size()) << "not in the list, or out of its order: " << step.name;
        EXPECT_EQ(step.delayMs, list[at].first) << step.name;
        ++at;
    }
    // The last 11 steps, the audits, must match the list's last 11 one for one, with no gaps
    // allowed.
    ASSERT_GE(run.steps.size(), 11u);
    for (size_t i = 0; i < 11; ++i)
        EXPECT_EQ(run.steps[run.steps.size() - 11 + i].name, list[list.size() - 11 + i].second);
}

TEST(SelfTest, EachRunWritesItsFilesInAFolderOfItsOwn)
{
    GuiRig rig;
    SelfTest run(nullptr, rig.ctx, juce::File());

    // Another process (another run) names another folder.
    int fds[2];
    // The child builds its own self-test and sends the path of its file back through the pipe.
    // _exit ends the child without running the parent's test-framework or static clean-up.
    ASSERT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        SelfTest other(nullptr, rig.ctx, juce::File());
        const std::string path = other.runFile("tv8_selftest.mid").getFullPathName().toStdString();
        // The child removes its own folder, so nothing of its run is left behind.
        other.runFolder.deleteRecursively();
        const bool written = write(fds[1], path.data(), path.size()) == static_cast<ssize_t>(path.size());
        _exit(written ? 0 : 1);
    }
    // The parent closes its write end, or the read loop would never see end-of-file while that end
    // stayed open.
    close(fds[1]);
    std::string theirs;
    char buffer[512];
    for (ssize_t got; (got = read(fds[0], buffer, sizeof buffer)) > 0;)
        theirs.append(buffer, static_cast<size_t>(got));
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    const juce::File ours = run.runFile("tv8_selftest.mid");
    EXPECT_EQ(ours.getParentDirectory(), tv8::gui::selfTestStoreFolder());
    EXPECT_EQ(ours.getFileName(), "tv8_selftest.mid");
    EXPECT_FALSE(theirs.empty());
    // Both files have the same name but different full paths, so the two processes used different
    // folders.
    EXPECT_NE(juce::String(theirs), ours.getFullPathName());
    EXPECT_EQ(juce::File(theirs).getFileName(), "tv8_selftest.mid");
    struct stat st {};
    ASSERT_EQ(lstat(ours.getParentDirectory().getFullPathName().toRawUTF8(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // The mode bits 0700 give access to the owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // A link planted where the run's folder belongs is replaced, not written through.
    juce::TemporaryFile temp;
    const juce::File root = temp.getFile();
    root.getChildFile("elsewhere").createDirectory();
    // A symbolic link now stands where the run's folder should be, pointing at a directory beside
    // it.
    run.runFolder = root.getChildFile("run");
    ASSERT_EQ(symlink(root.getChildFile("elsewhere").getFullPathName().toRawUTF8(),
                      run.runFolder.getFullPathName().toRawUTF8()),
              0);
    const juce::File f = run.runFile("tv8_selftest_broken.tavrin");
    EXPECT_TRUE(f.replaceWithText("x"));
    // After runFile, the path is a real folder rather than the link, and the file written there
    // never reached the link's target.
    EXPECT_FALSE(run.runFolder.isSymbolicLink());
    EXPECT_FALSE(root.getChildFile("elsewhere").getChildFile("tv8_selftest_broken.tavrin").exists());

    // A folder that cannot be made gives no file.
    run.runFolder = root.getChildFile("no").getChildFile("such");
    // When the folder cannot be made, runFile returns an empty File instead of a path under it.
    EXPECT_EQ(run.runFile("x"), juce::File());
    root.deleteRecursively();
    // The shared store folder is removed as well, since runFile created it on the way.
    tv8::gui::selfTestStoreFolder().deleteRecursively();
}

TEST(SelfTest, TheTwistGroupFollowsTheDivStepInOrderWithItsDelays)
{
    GuiRig rig;
    tv8::gui::TavrinView view(rig.runtime, rig.hooks, rig.devices, [] { return 0.0; }, [] { return 0.0f; },
                              [] { return juce::String(); });
    SelfTest run(&view, rig.ctx, juce::File());
    run.build();
    const std::vector<std::pair<const char*, int>> expected = {
        {"DIV 2: the notes cut in pieces (a move, not a switch)", 300},
        {"UNDO: the copy as it was", 300},
        {"CHAOS at rest: every group on, AMOUNT 0", 200},
        {"CHAOS AMOUNT 60 + AGAIN", 400},
        {"SLOTS: on by itself, a press turns listening off and on", 300},
        {"MELODY's algorithm picked: a refresh before the pick arrives does not undo it", 400},
        {"MELODY's algorithm: taken on the first pick", 200},
        {"TRANSFORM after CHAOS: RATCHET 3, and the next CHAOS move keeps it", 400},
        {"TWIST IT left ORIGINAL as it was", 200},
        {"VEL: a click opens the strip", 300},
        {"VEL open: a velocity set on CAPTURED, VEL folds it", 300},
        {"FORM: a PLAYBACK segment at P5 of CAPTURED", 300},
        {"FORM: RANDOM from P9 (the passes of P9, each varied), PLAIN at P13 stops it", 300},
        {"FORM: the CAPTURED row shows it; UNDO takes it back", 300},
        {"back to ORIGINAL", 300},
        {"BUILD shown: its row and its notes violet", 300},
        {"BUILD snapshot, back to ORIGINAL", 300},
        {"TWIST IT in", 300},
        {"TWIST IT in: the roll and all below it back where they were", 300},
        {"PRESET menu: a pick brings TWIST IT out and changes the pattern", 300},
        {"PRESET menu: nothing stays picked -- the same one again is one more step", 300},
        {"BEATS arrows: next, next, previous is the first again; previous from the first is the last", 300},
        {"PRESETS BROWSER: IMPORT / EXPORT, FACTORY or USER on each row, USER shows only your own, \"*\" when the "
         "sound is changed live",
         400},
    };
    // If the DIV step is missing, first ends at the step count, and the size check right after it
    // fails the test.
    size_t first = 0;
    while (first < run.steps.size() && run.steps[first].name != expected[0].first)
        ++first;
    ASSERT_LE(first + expected.size(), run.steps.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(run.steps[first + i].name, expected[i].first) << i;
        EXPECT_EQ(run.steps[first + i].delayMs, expected[i].second) << i;
    }
}
