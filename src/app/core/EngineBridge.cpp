#include "app/core/EngineBridge.h"

#include "audio/AudioEngine.h"
#include "synths/SlotSynth.h"

#include <cmath>
#include <limits>
#include <utility>

namespace tv8::app {

namespace {

bool validSlot(int slot)
{
    return slot >= 0 && slot < EngineBridge::kSlots;
}

bool validVoice(int voice)
{
    return voice >= 0 && voice < mix::kDrumCount;
}

// A value that stays finite once narrowed to the gain's float.
bool finiteAsFloat(double v)
{
    return std::isfinite(v) && std::fabs(v) <= std::numeric_limits<float>::max();
}

wa::GainNode* gainNode(mix::AudioEngine& e, GainNode target, int index)
{
    switch (target) {
    case GainNode::SlotOut:
        return validSlot(index) ? e.chains[static_cast<std::size_t>(index)].out : nullptr;
    case GainNode::SlotBus:
        return validSlot(index) ? e.chains[static_cast<std::size_t>(index)].bus : nullptr;
    case GainNode::InstrumentMaster:
        return e.instrumentMaster;
    case GainNode::DrumBus:
        return e.drumBus;
    case GainNode::DrumSend:
        return validVoice(index) ? e.kit->sends[static_cast<std::size_t>(index)] : nullptr;
    }
    return nullptr;
}

} // namespace

template <typename F>
void EngineBridge::onGraph(F&& f)
{
    const auto e = current();
    if (!e)
        return;
    std::lock_guard<std::mutex> lock(e->graph.mutex());
    f(*e);
}

EngineBridge::EngineBridge(std::shared_ptr<mix::AudioEngine> e) : engine(e)
{
    attachSynths(e);
}

// Engine first, then the hosts; chainWake goes with the base.
EngineBridge::~EngineBridge()
{
    std::atomic_store(&engine, std::shared_ptr<mix::AudioEngine>());
    std::lock_guard<std::mutex> lock(synthMutex);
    for (auto& s : synths)
        s.reset();
}

void EngineBridge::attachSynths(const std::shared_ptr<mix::AudioEngine>& e)
{
    // Made before any lock is taken: building the engines is the slow part.
    std::array<std::shared_ptr<synths::SlotSynth>, kSlots> made;
    if (e) {
        for (auto& host : made)
            host = std::make_shared<synths::SlotSynth>(e->graph.sampleRate());
    }
    std::lock_guard<std::mutex> synthLock(synthMutex);
    // The old engine's graph keeps its own references to the old hosts.
    for (auto& s : synths)
        s.reset();
    if (!e)
        return;
    // The next housekeeping hands the new hosts the tempo.
    hostsTempo = std::numeric_limits<double>::quiet_NaN();
    std::lock_guard<std::mutex> graphLock(e->graph.mutex());
    e->bpm = tempoNow();
    const RenderClock* clock = &e->graph.clock();
    for (int slot = 0; slot < kSlots; ++slot) {
        std::shared_ptr<synths::SlotSynth> host = made[static_cast<std::size_t>(slot)];
        // Runs once per quantum on whichever thread renders the chain; the
        // frame count read here is the quantum's first frame. The host also
        // offers its voices as parts; the function's copy keeps it alive.
        synths::SlotSynth* parts = host.get();
        e->setSlotSource(
            slot, [host, clock](float* const* out, int channels) { host->render(out, channels, clock->currentTime()); },
            parts);
        synths[static_cast<std::size_t>(slot)] = std::move(host);
    }
}

void EngineBridge::setEngine(std::shared_ptr<mix::AudioEngine> e)
{
    attachSynths(e);
    // The previous engine's reference drops at the end of this call.
    std::shared_ptr<mix::AudioEngine> previous = std::atomic_exchange(&engine, std::move(e));
}

double EngineBridge::currentTime()
{
    const auto e = current();
    return e ? e->now() : 0.0;
}

double EngineBridge::sampleRate()
{
    const auto e = current();
    return e ? e->graph.sampleRate() : 48000.0;
}

void EngineBridge::posting(int slot)
{
    if (!validSlot(slot))
        return;
    if (const auto e = current())
        posting(*e, slot);
}

void EngineBridge::posting(mix::AudioEngine& e, int slot)
{
    lastPosts[static_cast<std::size_t>(slot)] = e.now();
    // asleep is a plain bool of the engine, written by chainAwake under the
    // graph mutex. Reading it here without that mutex is safe only because
    // chainAwake and every post run with the hub's lock held.
    if (e.chains[static_cast<std::size_t>(slot)].asleep && chainWake)
        chainWake(slot);
}

void EngineBridge::synthPost(int slot, const SlotMessage& m)
{
    if (!validSlot(slot))
        return;
    const auto e = current();
    if (!e)
        return;
    posting(*e, slot);
    if (m.kind == SlotMessage::NoteOn && m.time > 0.0) {
        const double lead = (m.time - e->now()) * 1000.0;
        if (lead < minLeadMs.load(std::memory_order_relaxed))
            minLeadMs.store(lead, std::memory_order_relaxed);
        timedNoteOns.fetch_add(1, std::memory_order_relaxed);
    }
    // Pressure (8, 9) and unknown kinds stop here; 0..7 are the host's event types.
    if (m.kind < SlotMessage::NoteOn || m.kind > SlotMessage::Sustain)
        return;
    std::shared_ptr<synths::SlotSynth> host;
    {
        std::lock_guard<std::mutex> lock(synthMutex);
        host = synths[static_cast<std::size_t>(slot)];
    }
    if (!host)
        return;
    // A full ring drops the message; the host plays a non-finite time at the
    // start of its quantum and ignores a non-finite value.
    host->post(synths::SynthEvent{m.kind, m.note, m.value, m.time});
}

void EngineBridge::tempo(double bpm)
{
    EngineIo::tempo(bpm);
    onGraph([bpm](mix::AudioEngine& e) { e.bpm = bpm; });
}

synths::SlotSynth* EngineBridge::host(int slot)
{
    if (!validSlot(slot))
        return nullptr;
    std::lock_guard<std::mutex> lock(synthMutex);
    return synths[static_cast<std::size_t>(slot)].get();
}

void EngineBridge::gain(GainNode target, int index, ParamOp op, double value, double time, double timeConstant)
{
    // A gain that is not a number would spoil the mix and its limiters for good.
    if (op != ParamOp::CancelScheduledValues && !finiteAsFloat(value))
        return;
    if (op != ParamOp::SetValue && !std::isfinite(time))
        return;
    onGraph([&](mix::AudioEngine& e) {
        wa::GainNode* node = gainNode(e, target, index);
        if (!node)
            return;
        AudioParam& p = node->gain.timeline;
        const float v = static_cast<float>(value);
        switch (op) {
        case ParamOp::SetValue: p.setValue(v); break;
        case ParamOp::SetValueAtTime: p.setValueAtTime(v, time); break;
        case ParamOp::SetTargetAtTime: p.setTargetAtTime(v, time, timeConstant); break;
        case ParamOp::LinearRampToValueAtTime: p.linearRampToValueAtTime(v, time); break;
        case ParamOp::CancelScheduledValues: p.cancelScheduledValues(time); break;
        }
    });
}

void EngineBridge::drumEcho(EchoOp op, double value)
{
    onGraph([&](mix::AudioEngine& e) {
        mix::TapeEcho& echo = *e.echo;
        switch (op) {
        case EchoOp::DivisionIndex: echo.setDivisionIndex(value); break;
        case EchoOp::Feedback: echo.setFeedback(value); break;
        case EchoOp::Tone: echo.setTone(value); break;
        case EchoOp::Wow: echo.setWow(value); break;
        case EchoOp::Wet: echo.setWet(value); break;
        case EchoOp::ApplyTime: echo.applyTime(); break;
        case EchoOp::PanicReset: echo.panicReset(); break;
        }
    });
}

void EngineBridge::drumHit(int voice, double time, double velocity)
{
    if (validVoice(voice))
        onGraph([&](mix::AudioEngine& e) { e.kit->trigger(voice, time, velocity); });
}

void EngineBridge::drumVoiceParams(int voice, const mix::DrumParams& p)
{
    if (validVoice(voice))
        onGraph([&](mix::AudioEngine& e) { e.kit->params[static_cast<std::size_t>(voice)] = p; });
}

void EngineBridge::drumFmState(int voice, const mix::DrumFmState& s)
{
    if (validVoice(voice))
        onGraph([&](mix::AudioEngine& e) { e.kit->fm[static_cast<std::size_t>(voice)] = s; });
}

void EngineBridge::drumChip(const mix::DrumChipState& s)
{
    onGraph([&](mix::AudioEngine& e) { e.kit->setChip(s); });
}

void EngineBridge::chainAwake(int slot, bool awake)
{
    if (validSlot(slot))
        onGraph([&](mix::AudioEngine& e) { e.setChainAwake(slot, awake); });
}

void EngineBridge::housekeeping(double seconds)
{
    const auto e = current();
    if (!e)
        return;
    {
        std::lock_guard<std::mutex> graphLock(e->graph.mutex());
        e->tick(seconds);
    }
    // Not nested in the graph mutex: attachSynths takes the two the other way
    // round, and the hosts' tempos are atomics that need neither.
    const double bpm = tempoNow();
    std::lock_guard<std::mutex> synthLock(synthMutex);
    if (bpm == hostsTempo)
        return;
    for (auto& host : synths) {
        if (host)
            host->tempo.store(bpm);
    }
    hostsTempo = bpm;
}

double EngineBridge::lastPost(int slot) const
{
    return validSlot(slot) ? lastPosts[static_cast<std::size_t>(slot)] : -1e9;
}

} // namespace tv8::app
