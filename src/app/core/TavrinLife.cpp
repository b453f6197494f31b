// The hub's life cycle: construction in its fixed order, the tempo knob, the two repeating
// timers, the start of audio and the reaction to a new engine.
// Every function here except the constructor runs with the hub's lock held; the
// constructor runs before anyone else can reach the hub.
#include "app/core/Tavrin.h"

#include <memory>
#include <utility>

#include "app/automation/Automation.h"
#include "app/cauldron/Cauldron.h"
#include "app/core/Random.h"
#include "app/drums/DrumState.h"
#include "app/edit/EditState.h"
#include "app/files/FilesState.h"
#include "app/gen/IdeaState.h"
#include "app/input/Input.h"
#include "app/lens/LensState.h"
#include "app/sets/SetsState.h"
#include "app/slots/KnobsState.h"
#include "app/slots/PanelState.h"
#include "app/slots/PreviewState.h"
#include "app/slots/SoundState.h"
#include "app/transport/Transport.h"
#include "app/twist/TwistState.h"
#include "model/ScriptNumber.h"

namespace tv8::app {

namespace {

// The echo operations startAudio sends, with the knob that holds each value.
struct EchoKnob {
    EchoOp op;
    const char* id;
};
constexpr EchoKnob kEchoKnobs[] = {
    {EchoOp::DivisionIndex, "knobDrumEchoDiv"},
    {EchoOp::Feedback, "knobDrumEchoFb"},
    {EchoOp::Tone, "knobDrumEchoTone"},
    {EchoOp::Wow, "knobDrumEchoWow"},
    {EchoOp::Wet, "knobDrumEchoWet"},
};

} // namespace

Tavrin::Tavrin(EngineIo& port_, EventLoop& loop_, model::Store& store_, UiHooks* hooks_,
               std::function<double()> random_)
    : files(std::make_unique<FilesState>()), lens(std::make_unique<LensState>()),
      edit(std::make_unique<EditState>()),
      knobsState(std::make_unique<KnobsState>()),
      panel(std::make_unique<PanelState>()), drums(std::make_unique<DrumState>()),
      port(port_), loop(loop_), store(store_), hooks(hooks_ ? *hooks_ : ownHooks),
      random(random_ ? std::move(random_) : defaultRandomSource()),
      soundState(std::make_unique<SoundState>()), preview(std::make_unique<PreviewState>()),
      setsState(std::make_unique<SetsState>()), twist(std::make_unique<TwistState>()),
      idea(std::make_unique<IdeaState>()),
      automationPart(std::make_unique<Automation>(*this)), cauldronPart(std::make_unique<Cauldron>(*this)),
      transportPart(std::make_unique<Transport>(*this)), inputPart(std::make_unique<Input>(*this))
{
    initPanel();

    for (int i = 0; i < 4; ++i) {
        slots[static_cast<std::size_t>(i)].id = i + 1;
        slots[static_cast<std::size_t>(i)].song = model::freshSet();
    }
    viewSong = &slots[0].song;

    initDrums();
    initSoundKnobs();
    automationPart->initAutomationParams();

    transportPart->initTempo();

    tv8ConvertAllSteps();
    initSlots();
    sessionRestore();

    loop.add([this] { sessionSave(); }, 5000, true);
    loop.add([this] { tv8SleepTick(); }, 300, true);

    applyMutes();
    transport().renderAll();
}

Tavrin::~Tavrin() = default;

void Tavrin::startAudio()
{
    if (audioStarted)
        return;
    audioStarted = true;

    port.chainWake = [this](int s) {
        if (s < 0 || s > 3)
            return;
        lastActive[static_cast<std::size_t>(s)] = port.currentTime();
        tv8ChainAwake(s, true);
    };

    port.tempo(transport().bpm());
    port.gain(GainNode::InstrumentMaster, 0, ParamOp::SetValue, panel->instrumentMaster / 100, 0, 0);
    port.gain(GainNode::DrumBus, 0, ParamOp::SetValue, panel->drumVolume / 100, 0, 0);
    for (int v = 0; v < 11; ++v)
        port.gain(GainNode::DrumSend, v, ParamOp::SetValue,
                  drums->params[static_cast<std::size_t>(v)].send, 0, 0);

    // A hub whose panel knobs are not registered sends no echo setting at all rather
    // than zeros the engine would then play with.
    for (const EchoKnob& e : kEchoKnobs) {
        const Knob* k = knob(e.id);
        if (!k)
            continue;
        double value = k->value;
        if (e.op == EchoOp::Wet) {
            const Knob* on = knob("knobDrumEchoOn");
            if (!on || !(on->value > 0.5))
                value = 0;
        }
        port.drumEcho(e.op, value);
    }

    tv8OnSynthReady();

    input().sendModWheel(panel->modWheelPercent / 100, true);
    input().setSustain(panel->sustain, true);

    efmApplyDrumMute();
    for (int v = 0; v < 11; ++v)
        drumPushVoice(v);
    port.drumChip(drums->chip);
    drums->voicesPushed = true;

    hooks.drumFmPaintPanel();
    hooks.paintSlots();
}

void Tavrin::onEngineReplaced()
{
    if (transport().engineState() && transport().engineState()->running)
        transport().stopSequencer();

    audioStarted = false;
    for (TavrinSlot& s : slots) {
        s.ready = false;
        s.routed = false;
    }
    asleep.fill(false);
    drums->voicesPushed = false;

    startAudio();
}

} // namespace tv8::app
