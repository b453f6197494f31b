/*
 * Wraps a vudid::Synth behind the synth engine interface. The constructor builds the parameter
 * table with defaults read from a temporary synth; prepare creates the synth, or renews it at an
 * unchanged rate, and then pushes every stored value. Each table row carries the synth's parameter
 * number, which apply passes to setParam with the normalised value. Until prepare runs there is no
 * synth: note and bend calls do nothing and process writes silence.
 */
#include "synths/Vudid.h"

#include "synths/vudid/VudidSynth.h"

#include <algorithm>

namespace tv8::synths {

namespace {

class Vudid final : public SynthEngine {
public:
    Vudid()
    {
        // Defaults come from a freshly built synth so the table and the core
        // can never disagree.
        std::vector<ParamDesc> rows;
        {
            // Built only to read its defaults; it is destroyed at the end of this block.
            const vudid::Synth s(48000.0);
            auto d = [&s](int n) {
                // Numbers 10000..10003 read the synth's ext values, 0..127 its params, and
                // anything else gives 0.
                if (n >= 10000 && n <= 10003)
                    return s.ext[n - 10000];
                return n >= 0 && n <= 127 ? s.params[n] : 0.0;
            };
            // Continuous rows keep the read default as is; init clamps it to 0..1.
            auto cont = [&d](const char* id, const char* group, const char* label, int n) {
                ParamDesc p;
                p.id = id;
                p.group = group;
                p.label = label;
                p.kind = ParamKind::Continuous;
                p.defaultValue = d(n);
                p.engineParam = n;
                return p;
            };
            // init snaps a toggle's default to 0 or 1.
            auto tog = [&d](const char* id, const char* group, const char* label, int n) {
                return toggle(id, group, label, n, d(n), 0.0, 1.0);
            };
            // Rows stand in display order, each with the synth's parameter number, dco_range
            // reading ext[1]; init snaps choice defaults, so a PWM Mod default of 0.3 becomes 0.5.
            rows = {
                cont("lfo_rate", "LFO", "Rate", 45),
                cont("lfo_delay", "LFO", "Delay", 47),
                cont("dco_lfo", "DCO", "LFO", 6),
                cont("dco_pwm", "DCO", "PWM", 7),
                choice("dco_pwm_mode", "DCO", "PWM Mod", 8, d(8), {"ENV", "MAN", "LFO"}, {0.0, 0.5, 1.0}),
                choice("dco_range", "DCO", "Range", 10001, d(10001), {"16'", "8'", "4'"}, {0.0, 0.5, 1.0}),
                tog("dco_pulse", "DCO", "Pulse", 9),
                tog("dco_saw", "DCO", "Saw", 10),
                cont("dco_sub", "DCO", "Sub", 12),
                cont("dco_noise", "DCO", "Noise", 13),
                cont("hpf", "HPF", "Freq", 20),
                cont("vcf_freq", "VCF", "Freq", 14),
                cont("vcf_res", "VCF", "Res", 15),
                choice("vcf_env_pol", "VCF", "Env Polarity", 16, d(16), {"+", "-"}, {0.0, 1.0}),
                cont("vcf_env", "VCF", "Env", 17),
                cont("vcf_lfo", "VCF", "LFO", 18),
                cont("vcf_kybd", "VCF", "Kybd", 19),
                choice("vca_mode", "VCA", "Mode", 21, d(21), {"ENV", "GATE"}, {0.0, 0.5}),
                cont("env_a", "ENV", "A", 35),
                cont("env_d", "ENV", "D", 36),
                cont("env_s", "ENV", "S", 37),
                cont("env_r", "ENV", "R", 38),
                tog("chorus_on", "CHORUS", "Chorus", 54),
                choice("chorus_mode", "CHORUS", "Mode", 55, d(55), {"I", "II", "I+II"},
                       {1.0 / 3.0, 2.0 / 3.0, 1.0}),
                tog("chorus_noise", "CHORUS", "Noise", 56),
                tog("unison", "UNISON", "Unison", 2),
                cont("unison_detune", "UNISON", "Detune", 3),
                tog("dly_on", "DELAY", "On", 22),
                cont("dly_time", "DELAY", "Time", 25),
                cont("dly_fb", "DELAY", "Feedback", 26),
                cont("dly_stereo", "DELAY", "Stereo", 27),
                cont("dly_mix", "DELAY", "Mix", 28),
                cont("bend_dco", "BENDER", "DCO", 64),
                cont("bend_vcf", "BENDER", "VCF", 65),
                cont("volume", "OUT", "Volume", 0),
                cont("tune", "OUT", "Tune", 1),
            };
        }
        init(std::move(rows));
    }

    ~Vudid() override { synth.reset(); }

    const char* id() const override { return "vudid"; }
    const char* name() const override { return "VUDID"; }

    // maxBlock is not used; applyAll follows so the synth, new or renewed, gets every stored
    // value.
    void prepare(double sampleRate, int /*maxBlock*/) override
    {
        // At the same rate the synth renews itself in its own storage and
        // allocates nothing.
        if (synth && synth->sampleRate == sampleRate)
            synth->renew();
        else
            synth = std::make_unique<vudid::Synth>(sampleRate);
        applyAll();
    }

    void noteOn(int note, int velocity) override
    {
        if (synth)
            synth->noteOn(note, velocity);
    }
    void noteOff(int note) override
    {
        if (synth)
            synth->noteOff(note);
    }
    void pitchBend(int value) override
    {
        if (synth)
            synth->pitchBend(value);
    }
    void allNotesOff() override
    {
        // Controller 123 is the MIDI All Notes Off message.
        if (synth)
            synth->controlChange(123, 0);
    }
    // Tempo has no effect on this engine.
    void setTempo(double) override {}

    void apply(int index, double value01) override
    {
        // The trim row never arrives here, since push keeps it as a gain.
        if (synth)
            synth->setParam(params[index].engineParam, value01);
    }

    void process(float* left, float* right, int frames) override
    {
        if (synth) {
            synth->process(left, right, frames);
        } else if (frames > 0) {
            std::fill(left, left + frames, 0.0f);
            std::fill(right, right + frames, 0.0f);
        }
    }

    std::unique_ptr<vudid::Synth> synth;
};

} // namespace

std::unique_ptr<SynthEngine> makeVudid()
{
    return std::make_unique<Vudid>();
}

} // namespace tv8::synths
