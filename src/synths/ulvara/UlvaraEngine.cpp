/*
 * Runs a fixed set of ulvara::Synth voices as one engine in three modes. Poly gives each note a
 * slot of its own. Mono sends each note to every voice but renders only the first. Unison renders
 * several detuned, panned voices. All three modes feed the shared StereoDelay. Voice events pass
 * through voiceOp, which applies them at once or, while a quantum is recorded, queues them tagged
 * with the span they precede. In a recorded quantum, poly blocks become spans that renderVoice
 * replays per voice into separate partitions and sumSpans adds in voice order. The call order is
 * beginParts, the note and process calls, endParts, renderPart for each returned part, then
 * finishParts.
 */
#include "synths/ulvara/UlvaraEngine.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "audio/GlibcMath.h"
#include "audio/GlibcTrig.h"
#include "synths/ulvara/UlvaraParams.h"

namespace tv8::synths {

namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr int kTuneParam = 76;
} // namespace

std::unique_ptr<SynthEngine> makeUlvara()
{
    auto engine = std::make_unique<Ulvara>();
    std::vector<ParamDesc> rows;
    rows.reserve(ulvarap::params().size());
    for (const ulvarap::Param& p : ulvarap::params()) {
        // Skipped table rows make row indices differ from table positions. tuneIndex below is
        // therefore a row index.
        if (p.number == ulvarap::kNotInEngine)
            continue;
        ParamDesc d;
        d.id = p.id;
        d.group = p.group;
        d.label = p.label;
        d.engineParam = p.number;
        d.defaultValue = static_cast<double>(p.defaultValue);
        if (p.kind == ulvarap::kSwitch) {
            d.kind = ParamKind::Toggle;
            d.choiceLabels = {"Off", "On"};
            d.choiceValues = {0.0, 1.0};
        } else if (p.kind == ulvarap::kChoice) {
            d.kind = ParamKind::Choice;
            d.choiceLabels = p.choiceLabels;
            d.choiceValues.assign(p.choiceValues.begin(), p.choiceValues.end());
        } else {
            d.kind = ParamKind::Continuous;
        }
        if (d.id == "tune")
            engine->tuneIndex = static_cast<int>(rows.size());
        rows.push_back(std::move(d));
    }
    engine->init(std::move(rows));
    // The mode, unison and delay rows are found by id after init, so value() can read them at
    // render time.
    engine->polyModeIndex = engine->indexOf("poly_mode");
    engine->polyVoicesIndex = engine->indexOf("poly_voices");
    engine->uniVoicesIndex = engine->indexOf("uni_voices");
    engine->uniDetuneIndex = engine->indexOf("uni_detune");
    engine->uniSpreadIndex = engine->indexOf("uni_spread");
    engine->dlyOnIndex = engine->indexOf("dly_on");
    engine->dlyTimeIndex = engine->indexOf("dly_time");
    engine->dlyFbIndex = engine->indexOf("dly_fb");
    engine->dlyStereoIndex = engine->indexOf("dly_stereo");
    engine->dlyMixIndex = engine->indexOf("dly_mix");
    return engine;
}

Ulvara::~Ulvara() = default;

double Ulvara::value(int index) const
{
    // Out-of-range indices and missing storage read as 0, so poly mode and the delay switch then
    // read as off.
    if (index < 0 || index >= static_cast<int>(params.size()) || !values)
        return 0.0;
    return values[static_cast<std::size_t>(index)].load();
}

bool Ulvara::polyMode() const { return value(polyModeIndex) >= 0.5; }

int Ulvara::polyVoices() const
{
    // 0..1 maps to 2..8 voices. For example, 0.5 gives lround(3.0) = 3, so 5 voices.
    const long r = std::lround(6.0 * value(polyVoicesIndex));
    return static_cast<int>(std::min(std::max(r, 0L), 6L)) + 2;
}

int Ulvara::unisonVoices() const
{
    // 0..1 maps to 1..4 voices. For example, 0.5 gives lround(1.5) = 2, so 3 voices.
    const long r = std::lround(3.0 * value(uniVoicesIndex));
    return r < 0 ? 1 : static_cast<int>(std::min(r, 3L)) + 1;
}

void Ulvara::prepare(double rate, int maxBlock)
{
    // At the same rate the voices renew themselves in their own storage, and
    // the scratch buffers and delay lines keep theirs while they are big
    // enough: preparing again allocates nothing.
    const bool sameRate = voices[0] && rate == sampleRate;
    sampleRate = rate;
    for (auto& v : voices) {
        if (sameRate)
            v->renew();
        else
            v = std::make_unique<ulvara::Synth>(rate);
    }
    const std::size_t n = static_cast<std::size_t>(std::max(maxBlock, 1));
    scratchLeft.assign(n, 0.0f);
    scratchRight.assign(n, 0.0f);
    recording = false;
    recordingParts = false;
    opCount = spanCount = recordedFrames = 0;
    // partFrames is reset first, so sizeParts lays out the partitions again for at least
    // kPartFrames.
    partFrames = 0;
    sizeParts(std::max(maxBlock, kPartFrames));
    keyDown.fill(false);
    for (auto& s : slots)
        s = Slot{};
    counter = 0;
    polyActive = false;
    polyCount = 0;
    unisonCount = 1;
    delay.prepare(rate);
    for (auto& v : voices)
        v->tempo = tempo;
    applyAll();
}

void Ulvara::modeCheck()
{
    const bool poly = polyMode();
    const int P = polyVoices();
    // Switching poly on or off, or changing the poly count while in poly, releases every sounding
    // voice. The check runs at each note and block, so a mode change takes effect there.
    if (poly != polyActive || (poly && P != polyCount)) {
        allVoicesOff();
        polyActive = poly;
        polyCount = P;
    }
}

void Ulvara::allVoicesOff()
{
    // A NoteOff for each held key covers mono and unison notes. Release with a fresh offStamp then
    // frees each occupied poly slot.
    for (int k = 0; k < 128; ++k)
        if (keyDown[static_cast<std::size_t>(k)])
            voiceOp(VoiceOp::NoteOff, -1, k);
    for (int i = 0; i < kVoices; ++i) {
        Slot& s = slots[static_cast<std::size_t>(i)];
        if (s.note >= 0) {
            voiceOp(VoiceOp::Release, i, s.note);
            s.note = -1;
            s.offStamp = ++counter;
        }
    }
    keyDown.fill(false);
}

void Ulvara::noteOn(int note, int velocity)
{
    if (!voices[0])
        return;
    modeCheck();
    if (polyActive) {
        const int P = polyCount;
        // Slot choice, in order: a slot already playing this note, else the free slot released
        // longest ago (smallest offStamp), else the slot started longest ago (smallest onStamp).
        // Example: with slot 0 busy and slots 1 and 2 free at offStamps 3 and 7, a new note takes
        // slot 1.
        int chosen = -1;
        for (int i = 0; i < P; ++i)
            if (slots[static_cast<std::size_t>(i)].note == note)
                chosen = i;  // the highest-numbered one
        if (chosen < 0) {
            for (int i = 0; i < P; ++i) {
                const Slot& s = slots[static_cast<std::size_t>(i)];
                if (s.note < 0 && (chosen < 0 || s.offStamp < slots[static_cast<std::size_t>(chosen)].offStamp))
                    chosen = i;
            }
        }
        if (chosen < 0) {
            chosen = 0;
            for (int i = 1; i < P; ++i)
                if (slots[static_cast<std::size_t>(i)].onStamp < slots[static_cast<std::size_t>(chosen)].onStamp)
                    chosen = i;
        }
        Slot& s = slots[static_cast<std::size_t>(chosen)];
        // A stolen slot gets a plain NoteOff, not Release, so its held flag is left alone before
        // Start sets it again.
        if (s.note >= 0)
            voiceOp(VoiceOp::NoteOff, chosen, s.note);
        voiceOp(VoiceOp::Start, chosen, note, velocity);
        s.note = note;
        s.onStamp = ++counter;
    } else {
        // Voice -1 broadcasts, so every voice gets the note, and unison renders the first of them.
        voiceOp(VoiceOp::NoteOn, -1, note, velocity);
    }
    keyDown[static_cast<std::size_t>(note & 127)] = true;
}

void Ulvara::noteOff(int note)
{
    if (!voices[0])
        return;
    modeCheck();
    if (polyActive) {
        // There is no break, so every slot holding this note is released.
        for (int i = 0; i < polyCount; ++i) {
            Slot& s = slots[static_cast<std::size_t>(i)];
            if (s.note == note) {
                voiceOp(VoiceOp::Release, i, note);
                s.note = -1;
                s.offStamp = ++counter;
            }
        }
    } else {
        voiceOp(VoiceOp::NoteOff, -1, note);
    }
    keyDown[static_cast<std::size_t>(note & 127)] = false;
}

void Ulvara::pitchBend(int value)
{
    if (voices[0])
        voiceOp(VoiceOp::Bend, -1, value);
}

void Ulvara::allNotesOff()
{
    if (voices[0])
        allVoicesOff();
}

void Ulvara::setTempo(double bpm)
{
    // The tempo is stored even without voices, so prepare can pass it on later.
    tempo = bpm;
    if (voices[0])
        voiceOp(VoiceOp::Tempo, -1, 0, 0, bpm);
}

void Ulvara::apply(int index, double value01)
{
    if (index < 0 || index >= static_cast<int>(params.size()))
        return;
    const int n = params[static_cast<std::size_t>(index)].engineParam;
    if (n < 0)
        return;  // delay, unison and voice-mode rows are read when needed
    if (voices[0])
        voiceOp(VoiceOp::Param, -1, n, 0, value01);
}

void Ulvara::setVoicesTune(double v)
{
    // Sends the stored tune to every voice, undoing the per-voice detune that unison applied.
    voiceOp(VoiceOp::Param, -1, kTuneParam, 0, v);
}

void Ulvara::voiceOp(VoiceOp::Kind kind, int voice, int a, int b, double v)
{
    VoiceOp op;
    op.kind = kind;
    op.voice = static_cast<std::int8_t>(voice);
    op.a = a;
    op.b = b;
    op.value = v;
    // Outside a recording the op acts at once, and voice -1 reaches all kVoices voices.
    if (!recording) {
        if (voice >= 0) {
            applyOp(voice, op);
        } else {
            for (int i = 0; i < kVoices; ++i)
                applyOp(i, op);
        }
        return;
    }
    // A full op buffer renders everything recorded so far, serially, so ops and spans stay in
    // order.
    if (opCount == kMaxOps)
        flush();
    // Tagged with the index of the next span to be recorded, so the op takes effect just before
    // that span renders.
    op.span = static_cast<std::int16_t>(spanCount);
    ops[static_cast<std::size_t>(opCount++)] = op;
}

void Ulvara::applyOp(int voice, const VoiceOp& op)
{
    ulvara::Synth& v = *voices[static_cast<std::size_t>(voice)];
    Slot& s = slots[static_cast<std::size_t>(voice)];
    switch (op.kind) {
    case VoiceOp::NoteOn:
        v.noteOn(op.a, op.b);
        break;
    // Start and Release also keep the slot's held and active flags, which renderVoice uses. Plain
    // NoteOn and NoteOff leave them as they are.
    case VoiceOp::Start:
        v.noteOn(op.a, op.b);
        s.held = true;
        s.active = true;
        s.silentFrames = 0;
        break;
    case VoiceOp::NoteOff:
        v.noteOff(op.a);
        break;
    case VoiceOp::Release:
        v.noteOff(op.a);
        s.held = false;
        break;
    case VoiceOp::Bend:
        v.pitchBend(op.a);
        break;
    case VoiceOp::Param:
        v.setParam(op.a, op.value);
        break;
    case VoiceOp::Tempo:
        v.tempo = op.value;
        break;
    }
}

void Ulvara::sizeParts(int frames)
{
    if (frames <= partFrames)
        return;
    // Only a block longer than the prepared size gets here.
    partFrames = frames;
    // Voice i owns frames [i·partFrames, (i+1)·partFrames). Growing discards the contents, but
    // recordPolySpan flushes before calling this.
    partLeft.assign(static_cast<std::size_t>(kVoices) * static_cast<std::size_t>(frames), 0.0f);
    partRight.assign(static_cast<std::size_t>(kVoices) * static_cast<std::size_t>(frames), 0.0f);
}

void Ulvara::recordPolySpan(float* left, float* right, int frames)
{
    // Flushing frees span slots and partition room. Afterwards recordedFrames is 0, so the new
    // span starts at offset 0.
    if (spanCount == kMaxSpans || recordedFrames + frames > partFrames)
        flush();
    sizeParts(frames);
    Span& sp = spans[static_cast<std::size_t>(spanCount++)];
    sp.left = left;
    sp.right = right;
    sp.frames = frames;
    sp.offset = recordedFrames;
    // The poly count and delay settings are captured per span, so each block renders with the
    // values it was played with.
    sp.polyCount = polyCount;
    // Outside a recorded quantum render applies the trim itself.
    sp.trim = recording ? trimGain : 1.0f;
    sp.delay.on = value(dlyOnIndex) >= 0.5;
    sp.delay.time = ulvarap::delayTimeSeconds(value(dlyTimeIndex));
    sp.delay.feedback = value(dlyFbIndex);
    sp.delay.stereo = value(dlyStereoIndex);
    sp.delay.mix = value(dlyMixIndex);
    recordedFrames += frames;
}

void Ulvara::renderVoice(int voice)
{
    const std::size_t at = static_cast<std::size_t>(voice) * static_cast<std::size_t>(partFrames);
    float* sl = partLeft.data() + at;
    float* sr = partRight.data() + at;
    ulvara::Synth& v = *voices[static_cast<std::size_t>(voice)];
    Slot& s = slots[static_cast<std::size_t>(voice)];
    auto& rendered = ran[static_cast<std::size_t>(voice)];
    const int silentLimit = static_cast<int>(sampleRate * 0.25);
    int o = 0;
    // Applies ops in recorded order up to span k before that span renders, so each event lands at
    // its block boundary.
    auto applyUpTo = [&](int span) {
        for (; o < opCount && ops[static_cast<std::size_t>(o)].span <= span; ++o) {
            const VoiceOp& op = ops[static_cast<std::size_t>(o)];
            if (op.voice < 0 || op.voice == voice)
                applyOp(voice, op);
        }
    };
    for (int k = 0; k < spanCount; ++k) {
        applyUpTo(k);
        const Span& sp = spans[static_cast<std::size_t>(k)];
        // ran records which spans this voice filled. sumSpans skips the others, whose partition
        // samples are left from earlier.
        rendered[static_cast<std::size_t>(k)] = voice < sp.polyCount && s.active;
        if (!rendered[static_cast<std::size_t>(k)])
            continue;
        float* l = sl + sp.offset;
        float* r = sr + sp.offset;
        v.process(l, r, sp.frames);
        float largest = 0.0f;
        for (int j = 0; j < sp.frames; ++j)
            largest = std::max(largest, std::fabs(l[j]));
        // Only a released voice goes idle. Its left peak must stay under 1e-6 for more than 0.25
        // s, which is 12000 frames at 48 kHz.
        if (!s.held) {
            s.silentFrames = largest < 1e-6f ? s.silentFrames + sp.frames : 0;
            if (s.silentFrames > silentLimit)
                s.active = false;
        }
    }
    // Ops recorded after the last span still reach the voice.
    applyUpTo(spanCount);
}

void Ulvara::sumSpans()
{
    for (int k = 0; k < spanCount; ++k) {
        const Span& sp = spans[static_cast<std::size_t>(k)];
        float* left = sp.left;
        float* right = sp.right;
        std::fill(left, left + sp.frames, 0.0f);
        std::fill(right, right + sp.frames, 0.0f);
        // Voice order, one voice after another, as a single thread would add
        // them: which thread rendered a voice cannot show in the sum.
        for (int i = 0; i < sp.polyCount; ++i) {
            if (!ran[static_cast<std::size_t>(i)][static_cast<std::size_t>(k)])
                continue;
            const std::size_t at = static_cast<std::size_t>(i) * static_cast<std::size_t>(partFrames)
                                   + static_cast<std::size_t>(sp.offset);
            const float* sl = partLeft.data() + at;
            const float* sr = partRight.data() + at;
            for (int j = 0; j < sp.frames; ++j) {
                left[j] += sl[j];
                right[j] += sr[j];
            }
        }
        delay.process(left, right, sp.frames, sp.delay);
        applyTrim(left, right, sp.frames, sp.trim);
    }
    // Clearing the counters ends the quantum, so recorded ops are not replayed.
    opCount = spanCount = recordedFrames = 0;
}

void Ulvara::flush()
{
    // Renders every voice serially, then sums, delays, trims and clears the record.
    for (int i = 0; i < kVoices; ++i)
        renderVoice(i);
    sumSpans();
}

bool Ulvara::partsWanted() const
{
    // Only poly splits into parts. Mono and unison render inside process.
    return voices[0] && polyMode();
}

bool Ulvara::beginParts()
{
    if (!partsWanted())
        return false;
    recording = true;
    recordingParts = true;
    return true;
}

int Ulvara::endParts(int maxParts)
{
    recording = false;
    recordingParts = false;
    // The voices that may sound in this quantum: rendered before it, or
    // started in it. The others only take their changes, here.
    int busy = 0;
    // reach is the largest poly count any span used. Voices at or beyond it are never summed.
    int reach = 0;
    for (int k = 0; k < spanCount; ++k)
        reach = std::max(reach, spans[static_cast<std::size_t>(k)].polyCount);
    for (int i = 0; i < kVoices; ++i) {
        bool sounds = i < reach && slots[static_cast<std::size_t>(i)].active;
        for (int o = 0; o < opCount && !sounds && i < reach; ++o)
            sounds = ops[static_cast<std::size_t>(o)].kind == VoiceOp::Start && ops[static_cast<std::size_t>(o)].voice == i;
        if (sounds)
            partVoices[static_cast<std::size_t>(busy++)] = i;
        else
            renderVoice(i);
    }
    const int parts = std::min(busy, std::max(maxParts, 1));
    // Busy voices are split into contiguous runs. For example, 5 busy voices in 2 parts give
    // bounds 0, 2 and 5. A maxParts below 1 counts as 1, and no busy voices gives 0 parts.
    for (int k = 0; k <= parts; ++k)
        partStart[static_cast<std::size_t>(k)] = parts == 0 ? 0 : k * busy / parts;
    return parts;
}

void Ulvara::renderPart(int part)
{
    // Renders one contiguous run of busy voices. Each voice writes only its own slot, partition
    // and ran row.
    for (int k = partStart[static_cast<std::size_t>(part)]; k < partStart[static_cast<std::size_t>(part) + 1]; ++k)
        renderVoice(partVoices[static_cast<std::size_t>(k)]);
}

void Ulvara::finishParts()
{
    // Sums, delays and trims every recorded span, then clears the record. It comes after all
    // renderPart calls.
    sumSpans();
}

void Ulvara::process(float* left, float* right, int frames)
{
    if (!voices[0]) {
        if (frames > 0) {
            std::fill(left, left + frames, 0.0f);
            std::fill(right, right + frames, 0.0f);
        }
        return;
    }
    if (frames > static_cast<int>(scratchLeft.size())) {
        // Only a block longer than the prepared size gets here.
        scratchLeft.resize(static_cast<std::size_t>(frames));
        scratchRight.resize(static_cast<std::size_t>(frames));
    }
    modeCheck();
    // An empty block still retunes the voices and hands the delay its settings.
    if (frames < 0)
        frames = 0;
    float* sl = scratchLeft.data();
    float* sr = scratchRight.data();

    if (polyActive) {
        // Undoes a leftover unison detune before poly plays.
        if (unisonCount >= 2)
            setVoicesTune(value(tuneIndex));
        unisonCount = 1;
        recordPolySpan(left, right, frames);
        // Played as it comes: the voices render now, one after another.
        if (!recording)
            flush();
        return;
    }

    // Mono and unison render as they go, after whatever a recorded quantum
    // holds so far.
    if (recording)
        flush();
    const int U = unisonVoices();
    if (U == 1) {
        if (unisonCount >= 2)
            setVoicesTune(value(tuneIndex));
        unisonCount = 1;
        voices[0]->process(left, right, frames);
    } else {
        // Tune 0..1 maps to 430..450 Hz. Each voice gets an offset o from −0.5 to +0.5 and is
        // detuned by o·cents, then mapped back and clamped. Example: tune 0.5, detune 1, three
        // voices: the top voice gets 440·2^(25/1200) ≈ 446.4 Hz, so p ≈ 0.82.
        const double tuneHz = value(tuneIndex) * 20 + 430;
        const double cents = static_cast<double>(static_cast<float>(value(uniDetuneIndex))) * 50;
        const double spread = value(uniSpreadIndex);
        const double norm = std::sqrt(2.0 / U);
        double gainLeft[kVoices], gainRight[kVoices];
        for (int i = 0; i < U; ++i) {
            const double o = static_cast<double>(i) / (U - 1) - 0.5;
            double p = (tv8::glibc_exp2(cents * o / 1200) * tuneHz - 430) / 20;
            p = p < 0 ? 0 : p > 1 ? 1 : p;
            voices[static_cast<std::size_t>(i)]->setParam(kTuneParam, p);
            // Constant-power pan. Spread 0 sets every voice at π/4, equal on both sides. Spread 1
            // sends the outer voices hard left and right. norm keeps the summed squared gains at 2
            // for any count, e.g. 0.707 per side for U = 2 at spread 0.
            const double theta = (2 * o * spread + 1) * kPi / 4;
            gainLeft[i] = tv8::glibc_cos(theta) * norm;
            gainRight[i] = tv8::glibc_sin(theta) * norm;
        }
        unisonCount = U;
        std::fill(left, left + frames, 0.0f);
        std::fill(right, right + frames, 0.0f);
        for (int i = 0; i < U; ++i) {
            // Each voice renders into scratch and is added with its own gains. Voices past U are
            // not rendered.
            voices[static_cast<std::size_t>(i)]->process(sl, sr, frames);
            for (int j = 0; j < frames; ++j) {
                left[j] += static_cast<float>(sl[j] * gainLeft[i]);
                right[j] += static_cast<float>(sr[j] * gainRight[i]);
            }
        }
    }

    // The delay takes its settings from the current values at every block.
    ulvarap::StereoDelay::Settings ds;
    ds.on = value(dlyOnIndex) >= 0.5;
    ds.time = ulvarap::delayTimeSeconds(value(dlyTimeIndex));
    ds.feedback = value(dlyFbIndex);
    ds.stereo = value(dlyStereoIndex);
    ds.mix = value(dlyMixIndex);
    delay.process(left, right, frames, ds);
    if (recording)
        applyTrim(left, right, frames, trimGain);
}

} // namespace tv8::synths
