// The hub's life cycle: construction in its fixed order, the tempo knob, the two repeating
// timers, the start of audio and the reaction to a new engine; and the transport's start,
// stop, rewind and bank click handed to the conductor.
// Every function here except the constructor runs with the hub's lock held; the
// constructor runs before anyone else can reach the hub.
#include "app/base/Tavrin.h"

#include <memory>
#include <utility>

#include "app/automation/Automation.h"
#include "app/base/Knobs.h"
#include "app/base/Random.h"
#include "app/cauldron/Cauldron.h"
#include "app/core/Conductor.h"
#include "app/drums/Drums.h"
#include "app/edit/Edit.h"
#include "app/files/Files.h"
#include "app/gen/Gen.h"
#include "app/input/Input.h"
#include "app/lens/Lens.h"
#include "app/preview/Preview.h"
#include "app/sets/Sets.h"
#include "app/slots/Mix.h"
#include "app/slots/Panel.h"
#include "app/slots/SlotSounds.h"
#include "app/transport/Selection.h"
#include "app/transport/Tempo.h"
#include "app/transport/Transport.h"
#include "app/twist/Twist.h"
#include "model/ScriptNumber.h"

namespace tv8::app {

namespace {

// The echo operations startAudio sends, with the knob that holds each value.
struct EchoKnob {
    // The echo operation that the loop in startAudio sends to the engine through port.drumEcho.
    EchoOp op;
    // The knob id that knobs() is asked for; an id with no registered knob makes startAudio skip
    // this operation.
    const char* id;
};
// The table has five entries, and startAudio walks them in this order, so Wet is sent last.
constexpr EchoKnob kEchoKnobs[] = {
    {EchoOp::DivisionIndex, "knobDrumEchoDiv"},
    {EchoOp::Feedback, "knobDrumEchoFb"},
    {EchoOp::Tone, "knobDrumEchoTone"},
    {EchoOp::Wow, "knobDrumEchoWow"},
    {EchoOp::Wet, "knobDrumEchoWet"},
};

} // namespace

// Each part takes references to parts set up before it, for example Mix takes Transport, Panel and
// SlotSounds. Members are built in the order the class declares them, so that order has to match.
// An empty random_ falls back to defaultRandomSource().
Tavrin::Tavrin(EngineIo& port_, EventLoop& loop_, model::Store& store_, UiHooks* hooks_,
               std::function<double()> random_)
    : Hub(port_, loop_, store_, hooks_, random_ ? std::move(random_) : defaultRandomSource()),
      knobsPart(std::make_unique<Knobs>(*this)),
      tempoPart(std::make_unique<Tempo>(*this, *knobsPart)),
      transportPart(std::make_unique<Transport>(*this)),
      selectionPart(std::make_unique<Selection>(*this, *transportPart)),
      panelPart(std::make_unique<Panel>(*this, *knobsPart)),
      slotSoundsPart(std::make_unique<SlotSounds>(*this, *knobsPart, *tempoPart)),
      mixPart(std::make_unique<Mix>(*this, *transportPart, *panelPart, *slotSoundsPart)),
      inputPart(std::make_unique<Input>(*this, *knobsPart, *tempoPart, *transportPart, *selectionPart, *panelPart,
                                        *mixPart)),
      previewPart(std::make_unique<Preview>(*this, *tempoPart, *inputPart)),
      drumsPart(std::make_unique<Drums>(*this, *knobsPart, *selectionPart)),
      automationPart(std::make_unique<Automation>(*this, *knobsPart, *transportPart, *slotSoundsPart, *inputPart)),
      editPart(std::make_unique<Edit>(*this, *transportPart, *selectionPart, *inputPart)),
      setsPart(std::make_unique<Sets>(*this, *transportPart, *selectionPart, *inputPart, *editPart)),
      twistPart(std::make_unique<Twist>(*this, *setsPart)),
      lensPart(std::make_unique<Lens>(*this, *selectionPart, *editPart, *setsPart, *twistPart)),
      cauldronPart(std::make_unique<Cauldron>(*this, *setsPart, *twistPart)),
      genPart(std::make_unique<Gen>(*this, *transportPart, *mixPart, *inputPart)),
      filesPart(std::make_unique<Files>(*this)),
      conductorPart(std::make_unique<Conductor>(*this, *tempoPart, *transportPart, *selectionPart, *panelPart,
                                                *slotSoundsPart, *mixPart, *inputPart, *drumsPart, *automationPart,
                                                *setsPart, *genPart))
{
    panelPart->initPanel();

    // Slot index i gets the id i+1, giving ids 1 to 4, and each slot starts with a fresh set from
    // model::freshSet().
    for (int i = 0; i < 4; ++i) {
        slots[static_cast<std::size_t>(i)].id = i + 1;
        slots[static_cast<std::size_t>(i)].song = model::freshSet();
    }
    // viewSong points into the hub's own slots array, so it stays valid for as long as the hub
    // lives.
    viewSong = &slots[0].song;

    drumsPart->initDrums();
    slotSoundsPart->initSoundKnobs();
    automationPart->initAutomationParams();

    // The lambda reaches conductorPart, which was built by the initializer list before this body
    // runs.
    tempoPart->initTempo([this](double v) { conductorPart->applyTempo(v); });
    slotSounds().delaySyncFollow();

    edit().tv8ConvertAllSteps();
    mix().initSlots();
    filesPart->sessionRestore();

    // Both callbacks are added with the repeat flag set. The session is saved with a period of
    // 5000 and the sleep check runs with a period of 300.
    loop.add([this] { filesPart->sessionSave(); }, 5000, true);
    loop.add([this] { mix().tv8SleepTick(); }, 300, true);

    applyMutes();
    renderAll();
}

Tavrin::~Tavrin() = default;

void Tavrin::startAudio()
{
    // This guard makes a second call do nothing. onEngineReplaced clears the flag so that the
    // whole sequence can run again.
    if (audioStarted)
        return;
    audioStarted = true;

    // The engine may report any slot number, but numbers outside 0 to 3 are dropped. A slot in
    // range gets its last-active time stamped first and is then marked awake.
    port.chainWake = [this](int s) {
        if (s < 0 || s > 3)
            return;
        mix().putLastActive(s, port.currentTime());
        mix().tv8ChainAwake(s, true);
    };

    port.tempo(tempo().bpm());
    // The knob percentages become gains between 0 and 1; for example, a master of 80 is sent as
    // 0.8.
    port.gain(GainNode::InstrumentMaster, 0, ParamOp::SetValue, panel().instrumentMaster() / 100, 0, 0);
    port.gain(GainNode::DrumBus, 0, ParamOp::SetValue, drums().drumVolume() / 100, 0, 0);
    // All 11 drum voices get their send value passed as stored, without the division by 100.
    for (int v = 0; v < 11; ++v)
        port.gain(GainNode::DrumSend, v, ParamOp::SetValue,
                  drums().params()[static_cast<std::size_t>(v)].send, 0, 0);

    // A hub whose panel knobs are not registered sends no echo setting at all rather
    // than zeros the engine would then play with.
    for (const EchoKnob& e : kEchoKnobs) {
        const Knob* k = knobs().knob(e.id);
        if (!k)
            continue;
        double value = k->value;
        // Wet is forced to 0 unless the echo-on knob exists and reads above 0.5. For example, with
        // on at 0 the other four settings still go out, but wet is sent as 0.
        if (e.op == EchoOp::Wet) {
            const Knob* on = knobs().knob("knobDrumEchoOn");
            if (!on || !(on->value > 0.5))
                value = 0;
        }
        port.drumEcho(e.op, value);
    }

    mix().tv8OnSynthReady();

    panel().sendModWheel(panel().modWheelPercent() / 100, true);
    panel().setSustain(panel().sustain(), true);

    drums().efmApplyDrumMute();
    // Every one of the 11 voices is pushed, then the chip, and only then is the voices-pushed flag
    // set.
    for (int v = 0; v < 11; ++v)
        drums().drumPushVoice(v);
    port.drumChip(drums().chip());
    drums().setVoicesPushed(true);

    // The panels are repainted once the engine has received the state.
    hooks.drumFmPaintPanel();
    hooks.paintSlots();
}

// The transport calls only hand off to the conductor, which holds the sequencer logic.
void Tavrin::startSequencer()
{
    conductorPart->startSequencer();
}

void Tavrin::stopSequencer()
{
    conductorPart->stopSequencer();
}

void Tavrin::resetSequencer()
{
    conductorPart->resetSequencer();
}

void Tavrin::bankClick(int n, bool queue)
{
    conductorPart->bankClick(n, queue);
}

void Tavrin::onEngineReplaced()
{
    // The sequencer is stopped only when an engine state exists and reports running.
    if (transport().engineState() && transport().engineState()->running)
        stopSequencer();

    // The per-slot ready and routed flags, the set of asleep slots and the voices-pushed flag are
    // all reset. Without clearing audioStarted, the startAudio call below would return at once.
    audioStarted = false;
    for (TavrinSlot& s : slots) {
        s.ready = false;
        s.routed = false;
    }
    mix().putAsleep({});
    drums().setVoicesPushed(false);

    startAudio();
}

// The session save that features below the files reach through the hub.
void Tavrin::sessionSave()
{
    // This only forwards to the files part.
    files().sessionSave();
}

} // namespace tv8::app
