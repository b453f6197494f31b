// The file commands on a busy project (four slots of 48 patterns with notes): the live text
// (every 5 s tick and every command) and the factory text (start, New and the dirty guard),
// with the hub-lock hold of the record and the time of serializing and comparing after the
// lock is released, in µs; a Save with its recovery pair; a drag-out part file of the
// 16-pattern song with the capture's hold; and the File menu built over 300 user styles.
#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <chrono>
#include <memory>
#include <mutex>

#include "GuiInit.h"
#include "app/files/Files.h"
#include "app/sets/Sets.h"
#include "app/transport/Selection.h"
#include "gui/GuiRig.h"
#include "gui/files/ProjectFiles.h"
#include "project/ProjectWriter.h"

namespace {

using Clock = std::chrono::steady_clock;

double usSince(Clock::time_point t)
{
    return std::chrono::duration<double, std::micro>(Clock::now() - t).count();
}

struct Busy {
    tv8test::GuiRig rig;
    Busy()
    {
        tv8::app::Tavrin& hub = rig.hub();
        std::lock_guard lock(hub.mutex);
        for (int s = 0; s < 4; ++s) {
            tv8::app::TavrinSlot& slot = hub.slots[static_cast<std::size_t>(s)];
            tv8::seq::Sets& sets = hub.sets().tv8Sets(slot);
            for (auto* song : {&slot.song, &sets.captured, &sets.build})
                for (int i = 0; i < 16; ++i) {
                    tv8::model::Pattern& p = *(*song)[static_cast<std::size_t>(i)];
                    p.part.usesNotes = true;
                    for (int n = 0; n < 12; ++n) {
                        auto note = std::make_shared<tv8::model::Note>();
                        note->s = n;
                        note->l = 0.25 * (1 + n % 4);
                        note->p = 36 + 12 * s + (n * 7) % 24;
                        note->v = 0.3 + 0.05 * (n % 10);
                        p.part.notes.push_back(std::move(note));
                    }
                }
        }
    }
};

Busy& busy()
{
    static Busy b;
    return b;
}

// arg 0: the live text (capture), 1: the factory text (a private hub's record).
void FilesTextLockHold(benchmark::State& state)
{
    const bool factory = state.range(0) != 0;
    tv8::app::Tavrin& hub = busy().rig.hub();
    const std::string saved = [&] {
        std::lock_guard lock(hub.mutex);
        return tv8::project::serialize(hub.files().projectCapture());
    }();
    double hold = 0, rest = 0, worst = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        tv8::project::Project record;
        {
            std::lock_guard lock(hub.mutex);
            record = factory ? hub.files().projectFactory() : hub.files().projectCapture();
            if (factory)
                record.meta = hub.files().meta();
        }
        const double h = usSince(t0);
        const auto t1 = Clock::now();
        const std::string text = tv8::project::serialize(record);
        benchmark::DoNotOptimize(text == saved);
        rest += usSince(t1);
        hold += h;
        worst = std::max(worst, h);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["hold_us"] = hold / n;
    state.counters["max_hold_us"] = worst;
    state.counters["serialize_compare_us"] = rest / n;
}
BENCHMARK(FilesTextLockHold)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The whole calls as the commands make them, without a recovery folder.
void FilesTextWhole(benchmark::State& state)
{
    tv8::gui::ProjectFiles files(busy().rig.ctx, {});
    files.stopTimer();
    for (auto _ : state)
        benchmark::DoNotOptimize(state.range(0) != 0 ? files.factoryText() : files.textNow());
}
BENCHMARK(FilesTextWhole)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// A Save of the busy project over its file, with the recovery pair and the title, in a folder in
// memory where available, so that the disk's sync does not hide the text work.
void FilesSave(benchmark::State& state)
{
    const juce::File shm("/dev/shm");
    const juce::File dir = (shm.isDirectory() ? shm : juce::File::getSpecialLocation(juce::File::tempDirectory))
                               .getNonexistentChildFile("tv8-bench-save", "", false);
    dir.createDirectory();
    {
        tv8::gui::ProjectFiles files(busy().rig.ctx, dir.getChildFile("x.recovery"));
        files.stopTimer();
        files.quiet = true;
        const juce::File song = dir.getChildFile("song.tavrin");
        for (auto _ : state)
            benchmark::DoNotOptimize(files.writeTo(song));
    }
    dir.deleteRecursively();
}
BENCHMARK(FilesSave)->Unit(benchmark::kMicrosecond);

// A drag-out part file of a 16-pattern song: the whole export runs for every drag. The
// counter is the live lock's hold, which covers only the capture.
void FilesPartFileOfASixteenPatternSong(benchmark::State& state)
{
    tv8::app::Tavrin& hub = busy().rig.hub();
    {
        std::lock_guard lock(hub.mutex);
        if (!hub.selection().nextChain())
            hub.selection().toggleChain(); // the whole song of 16 patterns plays once
        hub.selection().setLoopRange(1, 16);
    }
    tv8::gui::ProjectFiles files(busy().rig.ctx, {});
    files.stopTimer();
    files.quiet = true;
    double hold = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        {
            std::lock_guard lock(hub.mutex);
            benchmark::DoNotOptimize(hub.files().projectCapture());
        }
        hold += usSince(t0);
        const juce::File f = files.midiPartFile(0);
        benchmark::DoNotOptimize(f);
    }
    state.counters["capture_hold_us"] = hold / static_cast<double>(state.iterations());
    files.midiPartFile(0).deleteFile();
}
BENCHMARK(FilesPartFileOfASixteenPatternSong)->Unit(benchmark::kMillisecond)->Iterations(3);

// The File menu with 300 user styles on disk (read again on every build).
void FilesMenuWithThreeHundredStyles(benchmark::State& state)
{
    const juce::File dir = juce::File::getSpecialLocation(juce::File::tempDirectory)
                               .getNonexistentChildFile("tv8-bench-styles", "", false);
    tv8::gui::ProjectFiles files(busy().rig.ctx, dir.getChildFile("x.recovery"));
    files.stopTimer();
    files.quiet = true;
    for (int i = 0; i < 300; ++i)
        files.saveStyle("Style " + juce::String(i));
    for (auto _ : state)
        benchmark::DoNotOptimize(files.menu());
    dir.deleteRecursively();
}
BENCHMARK(FilesMenuWithThreeHundredStyles)->Unit(benchmark::kMillisecond);

} // namespace
