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
    if (index < 0 || index >= static_cast<int>(params.size()) || !values)
        return 0.0;
    return values[static_cast<std::size_t>(index)].load();
}

bool Ulvara::polyMode() const { return value(polyModeIndex) >= 0.5; }

int Ulvara::polyVoices() const
{
    const long r = std::lround(6.0 * value(polyVoicesIndex));
    return static_cast<int>(std::min(std::max(r, 0L), 6L)) + 2;
}

int Ulvara::unisonVoices() const
{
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
    if (poly != polyActive || (poly && P != polyCount)) {
        allVoicesOff();
        polyActive = poly;
        polyCount = P;
    }
}

void Ulvara::allVoicesOff()
{
    for (int k = 0; k < 128; ++k)
        if (keyDown[static_cast<std::size_t>(k)])
            for (auto& v : voices)
                v->noteOff(k);
    for (int i = 0; i < kVoices; ++i) {
        Slot& s = slots[static_cast<std::size_t>(i)];
        if (s.note >= 0) {
            voices[static_cast<std::size_t>(i)]->noteOff(s.note);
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
        ulvara::Synth& v = *voices[static_cast<std::size_t>(chosen)];
        if (s.note >= 0)
            v.noteOff(s.note);
        v.noteOn(note, velocity);
        s.note = note;
        s.onStamp = ++counter;
        s.active = true;
        s.silentFrames = 0;
    } else {
        for (auto& v : voices)
            v->noteOn(note, velocity);
    }
    keyDown[static_cast<std::size_t>(note & 127)] = true;
}

void Ulvara::noteOff(int note)
{
    if (!voices[0])
        return;
    modeCheck();
    if (polyActive) {
        for (int i = 0; i < polyCount; ++i) {
            Slot& s = slots[static_cast<std::size_t>(i)];
            if (s.note == note) {
                voices[static_cast<std::size_t>(i)]->noteOff(note);
                s.note = -1;
                s.offStamp = ++counter;
            }
        }
    } else {
        for (auto& v : voices)
            v->noteOff(note);
    }
    keyDown[static_cast<std::size_t>(note & 127)] = false;
}

void Ulvara::pitchBend(int value)
{
    for (auto& v : voices)
        if (v)
            v->pitchBend(value);
}

void Ulvara::allNotesOff()
{
    if (voices[0])
        allVoicesOff();
}

void Ulvara::setTempo(double bpm)
{
    tempo = bpm;
    for (auto& v : voices)
        if (v)
            v->tempo = bpm;
}

void Ulvara::apply(int index, double value01)
{
    if (index < 0 || index >= static_cast<int>(params.size()))
        return;
    const int n = params[static_cast<std::size_t>(index)].engineParam;
    if (n < 0)
        return;  // delay, unison and voice-mode rows are read when needed
    for (auto& v : voices)
        if (v)
            v->setParam(n, value01);
}

void Ulvara::setVoicesTune(double v)
{
    for (auto& voice : voices)
        voice->setParam(kTuneParam, v);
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
        if (unisonCount >= 2)
            setVoicesTune(value(tuneIndex));
        unisonCount = 1;
        std::fill(left, left + frames, 0.0f);
        std::fill(right, right + frames, 0.0f);
        const int silentLimit = static_cast<int>(sampleRate * 0.25);
        for (int i = 0; i < polyCount; ++i) {
            Slot& s = slots[static_cast<std::size_t>(i)];
            if (!s.active)
                continue;
            voices[static_cast<std::size_t>(i)]->process(sl, sr, frames);
            float largest = 0.0f;
            for (int j = 0; j < frames; ++j) {
                left[j] += sl[j];
                right[j] += sr[j];
                largest = std::max(largest, std::fabs(sl[j]));
            }
            if (s.note < 0) {
                s.silentFrames = largest < 1e-6f ? s.silentFrames + frames : 0;
                if (s.silentFrames > silentLimit)
                    s.active = false;
            }
        }
    } else {
        const int U = unisonVoices();
        if (U == 1) {
            if (unisonCount >= 2)
                setVoicesTune(value(tuneIndex));
            unisonCount = 1;
            voices[0]->process(left, right, frames);
        } else {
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
                const double theta = (2 * o * spread + 1) * kPi / 4;
                gainLeft[i] = tv8::glibc_cos(theta) * norm;
                gainRight[i] = tv8::glibc_sin(theta) * norm;
            }
            unisonCount = U;
            std::fill(left, left + frames, 0.0f);
            std::fill(right, right + frames, 0.0f);
            for (int i = 0; i < U; ++i) {
                voices[static_cast<std::size_t>(i)]->process(sl, sr, frames);
                for (int j = 0; j < frames; ++j) {
                    left[j] += static_cast<float>(sl[j] * gainLeft[i]);
                    right[j] += static_cast<float>(sr[j] * gainRight[i]);
                }
            }
        }
    }

    ulvarap::StereoDelay::Settings ds;
    ds.on = value(dlyOnIndex) >= 0.5;
    ds.time = ulvarap::delayTimeSeconds(value(dlyTimeIndex));
    ds.feedback = value(dlyFbIndex);
    ds.stereo = value(dlyStereoIndex);
    ds.mix = value(dlyMixIndex);
    delay.process(left, right, frames, ds);
}

} // namespace tv8::synths
