// Voice, delay and CHIP mapping: reading a slot's voice out of a sound, writing voice and
// CHIP MODE into a parameter map, the delay-time scale and ERA.
#include "sounds/VoiceMapping.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "audio/GlibcMath.h"
#include "synths/EngineFactory.h"

namespace tv8::synths {

namespace {

// e^3 - 1, the span of e^(3t) - 1 over the scale.
constexpr double kScaleK = 19.085536923187668;
constexpr double kMinMs = 2;
constexpr double kMaxMs = 2000;

struct Division {
    const char* name;
    double beats;
};
constexpr Division kDivisions[kDelayDivCount] = {
    {"1/32", 0.125}, {"1/16T", 1.0 / 6}, {"1/16", 0.25},   {"1/8T", 1.0 / 3},
    {"1/16.", 0.375}, {"1/8", 0.5},      {"1/4T", 2.0 / 3}, {"1/8.", 0.75},
    {"1/4", 1},      {"1/4.", 1.5},      {"1/2", 2},
};

constexpr const char* kChipWaves[] = {"12.5%", "25%", "50%", "TRI", "NOISE"};
constexpr const char* kChipArps[] = {"OFF", "UP", "DOWN", "UP/DN"};

template <std::size_t N>
const char* entry(const char* const (&table)[N], int index)
{
    return table[std::clamp(index, 0, static_cast<int>(N) - 1)];
}

// A NaN goes to 0, so that no parameter store receives one.
double clamp01(double x)
{
    if (!(x >= 0))
        return 0;
    return x > 1 ? 1 : x;
}

// The parameter values a sound expresses, falling back to one engine of its id, made on
// first need and kept for the rest of the reading.
class SoundValues {
public:
    explicit SoundValues(const SoundPreset& s) : sound(s) {}

    double operator()(const std::string& id)
    {
        if (const auto it = sound.params.find(id); it != sound.params.end())
            return it->second;
        if (!tried) {
            tried = true;
            engine = makeEngine(sound.engine);
        }
        if (!engine || engine->indexOf(id) < 0)
            return 0;
        return engine->get(id);
    }

private:
    const SoundPreset& sound;
    std::unique_ptr<SynthEngine> engine;
    bool tried = false;
};

using Params = std::map<std::string, double>;

void chipVudid(Params& p, int pulse, bool tri, bool noise)
{
    constexpr double pwm[] = {0.8024, 0.528, 0};
    p["dco_pulse"] = noise ? 0 : 1;
    p["dco_saw"] = 0;
    p["dco_sub"] = 0;
    p["dco_noise"] = noise ? 1 : 0;
    p["dco_pwm"] = pwm[pulse];
    p["dco_pwm_mode"] = 0.5;
    p["dco_lfo"] = 0;
    p["hpf"] = 0;
    p["vcf_res"] = 0;
    p["vcf_env"] = 0;
    p["vcf_lfo"] = 0;
    p["vcf_freq"] = tri ? 0.3 : 1;
    p["vcf_kybd"] = tri ? 1 : 0;
    p["chorus_on"] = 0;
    p["bend_dco"] = 1.0 / 6;
    p["bend_vcf"] = 0;
}

void chipBrown(Params& p, int pulse, bool tri, bool noise)
{
    constexpr double pwm[] = {0.808, 0.55, 0};
    p["mix_pulse"] = noise ? 0 : 1;
    p["mix_saw"] = 0;
    p["mix_sub"] = 0;
    p["mix_noise"] = noise ? 1 : 0;
    p["dco_pwm"] = pwm[pulse];
    p["dco_pwm_src"] = 0.5;
    p["dco_lfo"] = 0;
    p["vcf_res"] = 0;
    p["vcf_env"] = 0;
    p["vcf_mod"] = 0;
    p["vcf_cutoff"] = tri ? 0.35 : 1;
    p["vcf_kybd"] = tri ? 1 : 0;
    p["porta_mode"] = 0.5;
    p["bend_dco"] = 1.0 / 6;
    p["bend_vcf"] = 0;
}

void chipUlvara(Params& p, int pulse, bool tri, bool noise, bool pulseWave)
{
    constexpr double width[] = {0.125, 0.25, 0.5};
    p["vco1_mix"] = pulseWave ? 1 : 0.5;
    p["vco1_pw"] = width[pulse];
    p["vco1_mod"] = 0.5;
    p["vco2_mix"] = 0.5;
    p["vco2_mod"] = 0.5;
    p["vco2_sync"] = 0;
    p["vco3_mix"] = tri ? 0 : noise ? 1 : 0.5;
    p["vco3_shape"] = 0.5;
    p["vco3_freq"] = 0.5;
    p["vco3_lfomode"] = 0;
    p["vco3_envsrc"] = 0.5;
    p["vcf_cutoff"] = 1;
    p["vcf_res"] = 0;
    p["vcf_mode"] = 0;
    p["vcf_bp"] = 0;
    p["vcf_moddepth"] = 0.5;
    p["vib_amount"] = 0;
    p["porta"] = 0;
    p["bend_range"] = 0.05;
}

} // namespace

// ------ Names and the delay-time scale

bool engineHasPoly(const std::string& engineId)
{
    return engineId == "ulvara" || engineId == "brown";
}

bool engineHasUnison(const std::string& engineId)
{
    return engineId == "vudid" || engineId == "ulvara";
}

std::string delayDivName(int index)
{
    return kDivisions[std::clamp(index, 0, kDelayDivCount - 1)].name;
}

double delayDivBeats(int index)
{
    return kDivisions[std::clamp(index, 0, kDelayDivCount - 1)].beats;
}

std::string chipWaveName(int index)
{
    return entry(kChipWaves, index);
}

std::string chipArpName(int index)
{
    return entry(kChipArps, index);
}

double delayMsOf(double time)
{
    // The fraction first, so that time 1 gives exactly 2000 ms.
    return kMinMs + (kMaxMs - kMinMs) * ((tv8::glibc_exp(3 * time) - 1) / kScaleK);
}

double delayTimeOfMs(double ms)
{
    // Written as "not at least" so that a NaN reads as the shortest time.
    if (!(ms >= kMinMs))
        return 0;
    const double span = std::min(ms, kMaxMs) - kMinMs;
    return clamp01(tv8::glibc_log(span * kScaleK / (kMaxMs - kMinMs) + 1) / 3);
}

double delayTimeSynced(double bpm, int division)
{
    const double beatMs = std::isfinite(bpm) && bpm > 1 ? 60000 / bpm : 500;
    return delayTimeOfMs(beatMs * delayDivBeats(division));
}

// ------ Reading and writing the voice

SlotVoice voiceOf(const SoundPreset& sound)
{
    SlotVoice v;
    SoundValues value(sound);
    const std::string& e = sound.engine;
    if (e == "vudid") {
        v.unison = value("unison") >= 0.5;
    } else if (e == "ulvara") {
        v.unison = value("uni_voices") > 0.01;
        v.poly = value("poly_mode") >= 0.5 && !v.unison;
    } else if (e == "brown") {
        v.poly = value("poly") >= 0.5;
        v.unison = false;
    }
    v.delay = value("dly_on") >= 0.5;
    v.time = value("dly_time");
    v.feedback = value("dly_fb");
    v.stereo = value("dly_stereo");
    v.mix = value("dly_mix");
    return v;
}

void applyVoice(std::map<std::string, double>& params, const std::string& engineId,
                const SlotVoice& voice)
{
    if (engineId == "vudid") {
        params["unison"] = voice.unison ? 1 : 0;
    } else if (engineId == "ulvara") {
        params["poly_mode"] = voice.poly && !voice.unison ? 1 : 0;
        double& voices = params["uni_voices"]; // inserted as 0 when absent
        if (!voice.unison)
            voices = 0;
        else if (!(voices > 0.01))
            voices = 2.0 / 3; // unison asked for by a sound that had none: a usable spread
    } else if (engineId == "brown") {
        params["poly"] = voice.poly ? 1 : 0;
    }
    params["dly_on"] = voice.delay ? 1 : 0;
    params["dly_time"] = clamp01(voice.time);
    params["dly_fb"] = clamp01(voice.feedback);
    params["dly_stereo"] = clamp01(voice.stereo);
    params["dly_mix"] = clamp01(voice.mix);
}

// ------ CHIP MODE

void SlotChip::setEra(double value)
{
    if (!std::isfinite(value))
        return;
    const double e = std::clamp(value, 0.0, 1.0);
    era = e;
    bits = (1 - e) * 0.667;
    rate = (1 - e) * 0.55;
    steps = 1 - 0.8 * e;
    width = 0.75 * e;
}

void applyChip(std::map<std::string, double>& params, const std::string& engineId,
               const SlotChip& chip)
{
    if (!chip.on)
        return;
    const int w = chip.wave;
    const int pulse = w < 3 ? std::clamp(w, 0, 2) : 2; // TRI and NOISE use the 50% pulse
    const bool tri = w == 3;
    const bool noise = w >= 4;
    if (engineId == "vudid")
        chipVudid(params, pulse, tri, noise);
    else if (engineId == "brown")
        chipBrown(params, pulse, tri, noise);
    else if (engineId == "ulvara")
        chipUlvara(params, pulse, tri, noise, w < 3);
}

} // namespace tv8::synths
