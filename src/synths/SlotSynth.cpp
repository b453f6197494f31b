#include "synths/SlotSynth.h"

#include "synths/EngineFactory.h"

#include <algorithm>
#include <cmath>

namespace tv8::synths {

namespace {

double clamp01(double v)
{
    if (v >= 1.0) return 1.0;
    return v > 0.0 ? v : 0.0; // NaN reads as 0
}

} // namespace

int slotVelocityValue(double value)
{
    const long v = std::lround(std::clamp(value * 127.0, -1.0, 128.0));
    return static_cast<int>(std::clamp(v, 1L, 127L));
}

int slotBendValue(double b)
{
    const long v = std::lround(std::clamp(b * 8191.0 + 8192.0, -1.0, 16384.0));
    return static_cast<int>(std::clamp(v, 0L, 16383L));
}

SlotSynth::SlotSynth(double rate) : sampleRate(rate)
{
    for (const std::string& id : engineIds()) {
        engines.push_back(makeEngine(id));
        engines.back()->prepare(sampleRate, kQuantum);
        engines.back()->setTempo(120.0);
    }
    pending.reserve(kRingSize);
    sortScratch.reserve(kRingSize);
    reverb.prepare(sampleRate);
}

SlotSynth::~SlotSynth() = default;

void SlotSynth::selectEngine(int index)
{
    if (index >= 0 && index < static_cast<int>(engines.size())) requested.exchange(index);
}

void SlotSynth::setReverb(const SlotReverb& r)
{
    reverbMix.exchange(r.on ? clamp01(r.mix) : 0.0);
    reverbSize.exchange(clamp01(r.size));
    reverbDecay.exchange(clamp01(r.decay));
    reverbSerial.fetch_add(1);
}

bool SlotSynth::post(const SynthEvent& ev)
{
    return ring.post(ev);
}

// Stable by time without allocating: pending is usually still sorted from
// the last quantum with a few new events behind it; otherwise a bottom-up
// merge sort through the reserved scratch vector.
void SlotSynth::sortPending()
{
    const std::size_t n = pending.size();
    bool sorted = true;
    for (std::size_t i = 1; i < n && sorted; ++i) sorted = !(pending[i].time < pending[i - 1].time);
    if (sorted) return;
    sortScratch.resize(n);
    SynthEvent* a = pending.data();
    SynthEvent* b = sortScratch.data();
    for (std::size_t width = 1; width < n; width *= 2) {
        for (std::size_t lo = 0; lo < n; lo += 2 * width) {
            const std::size_t mid = std::min(lo + width, n), hi = std::min(lo + 2 * width, n);
            std::size_t i = lo, j = mid, k = lo;
            while (i < mid && j < hi) b[k++] = (a[j].time < a[i].time) ? a[j++] : a[i++];
            while (i < mid) b[k++] = a[i++];
            while (j < hi) b[k++] = a[j++];
        }
        std::swap(a, b);
    }
    if (a != pending.data()) std::copy(a, a + n, pending.data());
}

void SlotSynth::selectCurrent()
{
    const std::int32_t want = requested.load();
    if (want != current) {
        engines[static_cast<std::size_t>(current)]->allNotesOff();
        current = want;
        chipReset();
    }
}

int SlotSynth::planParts(double time, int maxParts)
{
    selectCurrent();
    // An engine that cannot part renders whole when the chain is pulled, on
    // whichever thread that is, as without helpers.
    if (maxParts < 1 || !engines[static_cast<std::size_t>(current)]->partsWanted())
        return 0;
    planned = true;
    return plan(time, maxParts);
}

void SlotSynth::renderPart(int part)
{
    engines[static_cast<std::size_t>(current)]->renderPart(part);
}

void SlotSynth::render(float* const* out, int channels, double time)
{
    if (!planned) {
        selectCurrent();
        const int parts = plan(time, 1);
        for (int k = 0; k < parts; ++k)
            renderPart(k);
    }
    planned = false;
    finish(out, channels);
}

int SlotSynth::plan(double time, int maxParts)
{
    SynthEngine& engine = *engines[static_cast<std::size_t>(current)];
    inParts = engine.beginParts();

    chipTransitions();

    const double t = tempo.load();
    if (std::fabs(t - appliedTempo) > 1e-9) {
        appliedTempo = t;
        for (auto& e : engines) e->setTempo(t);
    }

    // One look at the producers' position per quantum: a drain takes at most
    // the ring's worth of events, however fast others keep posting.
    ring.drain([&](SynthEvent ev) {
        // A time that is not a number cannot be ordered: play it now.
        if (!std::isfinite(ev.time)) ev.time = time;
        if (ev.type == SynthEvent::Reset) {
            pending.clear();
            engines[static_cast<std::size_t>(current)]->allNotesOff();
            chipReset();
        } else if (ev.type == SynthEvent::DropPending) {
            pending.erase(std::remove_if(pending.begin(), pending.end(),
                                         [time](const SynthEvent& p) { return p.time > time; }),
                          pending.end());
        } else if (pending.size() < static_cast<std::size_t>(kRingSize)) {
            pending.push_back(ev);
        }
    });

    sortPending();

    const double end = time + kQuantum / sampleRate;
    int position = 0;
    std::size_t applied = 0;
    while (applied < pending.size() && pending[applied].time < end) {
        const SynthEvent ev = pending[applied];
        if (ev.time > time) {
            const double f = std::floor((ev.time - time) * sampleRate);
            const int frame = f <= 0.0 ? 0 : f >= kQuantum - 1 ? kQuantum - 1 : static_cast<int>(f);
            if (frame > position) {
                renderSpan(engine, position, frame);
                position = frame;
            }
        }
        apply(ev);
        ++applied;
    }
    pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(applied));
    renderSpan(engine, position, kQuantum);
    return inParts ? engine.endParts(maxParts) : 0;
}

void SlotSynth::finish(float* const* out, int channels)
{
    SynthEngine& engine = *engines[static_cast<std::size_t>(current)];
    if (inParts) {
        engine.finishParts();
        inParts = false;
    }

    if (postActive) chipPost();

    const std::uint32_t serial = reverbSerial.load();
    if (serial != reverbSeen) {
        reverbSeen = serial;
        reverb.target.mix = static_cast<float>(reverbMix.load());
        reverb.target.size = static_cast<float>(reverbSize.load());
        reverb.target.decay = static_cast<float>(reverbDecay.load());
        reverb.target.damping = 0.6f;
        reverb.target.preDelay = 0.1f;
    }
    reverb.process(buffer[0], buffer[1], kQuantum);

    // Every sample is looked at, without stopping at the first bad one, so that the
    // look runs in vector registers.
    unsigned bad = 0;
    for (const auto& ch : buffer)
        for (float x : ch) bad |= !(std::fabs(x) <= 32.0f) ? 1u : 0u; // NaN fails too
    if (bad != 0) {
        for (auto& ch : buffer) std::fill(std::begin(ch), std::end(ch), 0.0f);
        // Same rate and quantum as the first prepare: nothing is allocated.
        engine.prepare(sampleRate, kQuantum);
        reverb.reset();
        engine.setTempo(appliedTempo);
        // A fresh engine plays unbent, and a held bend would stay lost until the next
        // bend event.
        sendBend(engine, bend);
        // The chip stage's held sample and envelope saw the bad values too;
        // a NaN or infinity would stay in the envelope for good. Start them
        // afresh, as turning the stage on does.
        holdPhase = 1.0;
        heldLeft = heldRight = 0.0;
        envelope = 0.0;
        stepCountdown = 0;
    }

    if (channels >= 1) std::copy(std::begin(buffer[0]), std::end(buffer[0]), out[0]);
    if (channels >= 2) std::copy(std::begin(buffer[1]), std::end(buffer[1]), out[1]);
}

void SlotSynth::apply(const SynthEvent& ev)
{
    if (!std::isfinite(ev.value)) return;
    SynthEngine& engine = *engines[static_cast<std::size_t>(current)];
    if (arpActive && (ev.type == SynthEvent::NoteOn || ev.type == SynthEvent::NoteOff)) {
        chipNote(engine, ev);
        return;
    }
    switch (ev.type) {
    case SynthEvent::NoteOn:
        if (postActive) sinceNoteOn = 0.0;
        engine.noteOn(ev.note, slotVelocityValue(ev.value));
        break;
    case SynthEvent::NoteOff:
        engine.noteOff(ev.note);
        break;
    case SynthEvent::AllNotesOff:
        chipReset();
        engine.allNotesOff();
        break;
    case SynthEvent::PitchBend:
        bend = std::clamp(ev.value, -1.0, 1.0);
        engine.pitchBend(slotBendValue(ev.value));
        break;
    default:
        break;
    }
}

void SlotSynth::renderSpan(SynthEngine& engine, int from, int to)
{
    if (from >= to) return;
    if (!postActive) {
        engine.render(buffer[0] + from, buffer[1] + from, to - from);
        return;
    }
    const std::int32_t ctl = framesFor(sampleRate / 60.0);
    while (from < to) {
        std::int32_t k = to - from;
        if (controlCountdown <= 0) {
            vibTick(engine);
            controlCountdown = ctl;
        }
        if (arpActive && sounding >= 0) {
            if (arpCountdown <= 0) {
                arpTick(engine);
                arpCountdown = arpFrames();
            }
            k = std::min(k, arpCountdown);
        }
        k = std::min(k, controlCountdown);
        controlCountdown -= k;
        arpCountdown = std::max(0, arpCountdown - k); // <= 0 only means "due"
        sinceNoteOn += k;
        engine.render(buffer[0] + from, buffer[1] + from, k);
        from += k;
    }
}

} // namespace tv8::synths
