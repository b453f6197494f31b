// MIDI export by offline rendering: a private hub on a clock-driven port plays one pass of
// the captured song in virtual time, a recorder on its played hook keeps what it played,
// and the recording becomes five tracks at 480 ticks per quarter note.
// midiExport runs with the live hub's lock held, for the capture only; midiRender touches
// no live hub and takes only its private hub's lock.
#include "app/files/Files.h"

#include <mutex>
#include <string>
#include <utility>

#include "app/automation/Automation.h"
#include "app/base/EngineIo.h"
#include "app/base/Tavrin.h"
#include "app/drums/Drums.h"
#include "app/transport/Selection.h"
#include "app/transport/Tempo.h"
#include "app/transport/Transport.h"
#include "midi/ExportRecording.h"
#include "midi/MidiFile.h"
#include "project/Project.h"
#include "project/ProjectReader.h"

namespace tv8::app {

namespace {

constexpr double kVirtualCapMs = 900000;
constexpr double kStrideMs = 250;

// The private hub's port: its clock is the private loop, and nothing reaches a sound.
class ClockIo : public NullIo {
public:
    explicit ClockIo(EventLoop& l) : loop(l) {}
    double currentTime() override { return loop.now / 1000; }

private:
    EventLoop& loop;
};

// Keeps what the private hub plays until the song is back at its start.
struct Recorder {
    midi::Recording out;
    double startPattern = 1;
    bool chained = false;
    bool leftStart = false;
    bool wrapped = false;

    void add(const Tavrin::PlayedEvent& e)
    {
        if (e.kind != Tavrin::PlayedEvent::StepStart) {
            out.events.push_back(e);
            return;
        }
        if (out.end >= 0)
            return;
        if (out.stepStarts.empty()) {
            out.stepStarts.push_back(e);
            return;
        }
        const Tavrin::PlayedEvent& last = out.stepStarts.back();
        const bool changed = e.a != last.a;
        const bool ended = changed || wrapped;
        if (e.a != startPattern)
            leftStart = true;
        // A chain whose first pattern repeats before it moves on ends only once it has
        // left that pattern and come back.
        if (e.a == startPattern && ended && !(chained && !leftStart)) {
            out.end = e.time;
            return;
        }
        wrapped = !changed && e.c > last.c;
        out.stepStarts.push_back(e);
    }
};

} // namespace

std::string Files::midiExport(MidiExportInfo* info)
{
    return midiRender(projectCapture(), info);
}

std::string Files::midiRender(const project::Project& project, MidiExportInfo* infoIn,
                               std::function<double()> random)
{
    MidiExportInfo own;
    MidiExportInfo& info = infoIn ? *infoIn : own;
    info = MidiExportInfo{};

    EventLoop loop;
    loop.wallBase = 1700000000000.0;
    model::Store store("");
    ClockIo port(loop);
    Tavrin hub(port, loop, store, nullptr, std::move(random));
    std::lock_guard lock(hub.mutex);

    hub.startAudio();
    loop.advanceTo(loop.now + 100);
    if (!hub.files().projectApply(project).ok) {
        info.error = "the project could not be played for the export";
        return {};
    }
    // Every slot and voice is heard: the file carries the whole song, whatever the mix.
    for (TavrinSlot& s : hub.slots)
        s.muted = s.soloed = s.silenced = s.off = false;
    hub.drums().putVoiceMutes({});
    hub.drums().putVoiceSolos({});
    hub.drums().putDrumMuted(false);
    hub.drums().putDrumSolo(false);
    if (hub.transport().seqRunning())
        hub.stopSequencer();
    hub.transport().putEngineState(std::nullopt);

    Recorder rec;
    rec.chained = hub.selection().nextChain() && hub.selection().loopLo() < hub.selection().loopHi();
    if (hub.selection().nextChain())
        hub.editingSeq = hub.selection().loopLo();
    rec.startPattern = hub.editingSeq;

    hub.playedHook = [&rec](const Tavrin::PlayedEvent& e) { rec.add(e); };
    hub.startSequencer();
    while (rec.out.end < 0 && loop.now < kVirtualCapMs)
        loop.advanceTo(loop.now + kStrideMs);
    // Releases reported after the end may still close notes of the pass.
    loop.advanceTo(loop.now + 500);
    hub.playedHook = nullptr;
    hub.stopSequencer();

    rec.out.stopTime = loop.now / 1000;
    rec.out.bpm = hub.tempo().bpm();
    rec.out.clockDiv = hub.tempo().clockDiv();
    for (std::size_t s = 0; s < 4; ++s)
        rec.out.roles[s] = hub.slots[s].name;
    midi::File file;
    if (!midi::exportFile(rec.out, hub.automation().params(), hub.automation().paramOrder(), file, info))
        return {};
    return midi::write(file);
}

} // namespace tv8::app
