/*
 * Builds the engine's parameter table once and hands out a shared, read-only reference to it. Four
 * small helpers fill a Param for each kind of row (continuous, centred, choice, switch), and
 * build() pushes the rows in display order. A row's number is either a ulvara::Synth parameter
 * index or one of the negative codes the adapter handles itself. Choice rows carry parallel label
 * and value lists.
 */
#include "synths/ulvara/UlvaraParams.h"

namespace ulvarap {

namespace {

// A continuous row with its own default and display format, and no choice lists.
Param cont(int number, const char* id, const char* group, const char* label, float def, int format)
{
    return Param{number, id, group, label, kContinuous, def, format, {}, {}};
}

// A centred row defaults to 0.5, the middle of its range, so the amount starts at zero; the
// display format is 6 unless a caller passes another.
Param centred(int number, const char* id, const char* group, const char* label, int format = 6)
{
    return Param{number, id, group, label, kCentred, 0.5f, format, {}, {}};
}

// Label k is shown for value k, so both lists must have the same length. The default is one of the
// values: the vco3_envsrc row's 0.5 is the value paired with "Off".
Param choice(int number, const char* id, const char* group, const char* label, float def,
             std::vector<std::string> labels, std::vector<float> values)
{
    return Param{number, id, group, label, kChoice, def, 0, std::move(labels), std::move(values)};
}

// Switch rows all start at 0.0, that is off.
Param onOff(int number, const char* id, const char* group, const char* label)
{
    return Param{number, id, group, label, kSwitch, 0.0f, 0, {}, {}};
}

std::vector<Param> build()
{
    std::vector<Param> t;
    // Exactly 71 rows are pushed below, so the vector never reallocates while it is built.
    t.reserve(71);
    // The rows follow display order, not number order: vco3_freq (27) comes after vco2_sync (11),
    // and several rows share one negative number.
    t.push_back(cont(0, "vco1_freq", "VCO 1", "Frequency", 0.5f, 1));
    t.push_back(cont(2, "vco1_pw", "VCO 1", "Pulse Width", 0.5f, 0));
    t.push_back(cont(4, "vco1_mix", "VCO 1", "Saw / Pulse", 0.0f, 7));
    t.push_back(centred(7, "vco1_mod", "VCO 1", "FM / PWM", 14));
    t.push_back(choice(9, "vco1_modsrc", "VCO 1", "Mod Source", 0.0f, {"Env 1", "VCO 3", "LFO"}, {0.0f, 0.5f, 1.0f}));
    t.push_back(cont(1, "vco2_freq", "VCO 2", "Frequency", 0.5f, 1));
    t.push_back(cont(3, "vco2_pw", "VCO 2", "Pulse Width", 0.5f, 0));
    t.push_back(cont(5, "vco2_mix", "VCO 2", "Saw / Pulse", 0.5f, 7));
    t.push_back(centred(8, "vco2_mod", "VCO 2", "FM / PWM", 14));
    t.push_back(choice(10, "vco2_modsrc", "VCO 2", "Mod Source", 0.0f, {"Env 2", "VCO 3", "LFO"}, {0.0f, 0.5f, 1.0f}));
    t.push_back(onOff(11, "vco2_sync", "VCO 2", "Sync"));
    t.push_back(cont(27, "vco3_freq", "VCO 3", "Frequency", 0.5f, 1));
    t.push_back(choice(28, "vco3_shape", "VCO 3", "Shape", 0.0f, {"Saw", "Sine", "Square"}, {0.0f, 0.5f, 1.0f}));
    t.push_back(cont(6, "vco3_mix", "VCO 3", "VCO 3 / Noise", 0.5f, 7));
    t.push_back(choice(30, "vco3_envsrc", "VCO 3", "Env Source", 0.5f, {"Env 1", "Off", "Env 2"}, {0.0f, 0.5f, 1.0f}));
    t.push_back(choice(31, "vco3_lfomode", "VCO 3", "Mode", 0.0f, {"Audio", "LFO"}, {0.0f, 0.5f}));
    t.push_back(onOff(32, "vco3_retrig", "VCO 3", "Retrigger"));
    t.push_back(cont(12, "vcf_cutoff", "Filter", "Cutoff", 0.7f, 13));
    t.push_back(cont(13, "vcf_res", "Filter", "Resonance", 0.0f, 0));
    t.push_back(cont(14, "vcf_mode", "Filter", "LP / HP", 0.0f, 8));
    t.push_back(onOff(17, "vcf_bp", "Filter", "Bandpass"));
    t.push_back(choice(15, "vcf_modsrc", "Filter", "Mod Source", 0.0f, {"Env 2", "VCO 3", "LFO"}, {0.0f, 0.5f, 1.0f}));
    t.push_back(centred(16, "vcf_moddepth", "Filter", "Mod Depth"));
    t.push_back(centred(59, "vcf_track", "Filter", "Key Track"));
    t.push_back(cont(60, "vcf_centre", "Filter", "Track Centre", 63.0f / 127.0f, 9));
    t.push_back(cont(18, "env1_a", "Env 1 (Amp)", "Attack", 0.0f, 2));
    t.push_back(cont(19, "env1_d", "Env 1 (Amp)", "Decay / Rel.", 0.1f, 3));
    t.push_back(cont(20, "env1_s", "Env 1 (Amp)", "Sustain", 1.0f, 5));
    t.push_back(cont(21, "env2_a", "Env 2", "Attack", 0.0f, 2));
    t.push_back(cont(22, "env2_d", "Env 2", "Decay / Rel.", 0.1f, 3));
    t.push_back(cont(23, "env2_s", "Env 2", "Sustain", 1.0f, 5));
    t.push_back(cont(24, "lfo_rate", "LFO", "Rate", 19.0f / 119.0f, 10));
    t.push_back(choice(37, "lfo_shape", "LFO", "Shape", 0.0f,
                       {"Triangle", "Sine", "Ramp", "Half Sq.", "Square", "Noise"},
                       {0.0f, 0.2f, 0.4f, 0.6f, 0.8f, 1.0f}));
    t.push_back(onOff(25, "lfo_sync", "LFO", "Tempo Sync"));
    t.push_back(choice(26, "lfo_syncrate", "LFO", "Sync Rate", 0.65f,
                       {"16/4", "12/4", "8/4", "7/4", "6/4", "5/4", "4/4", "3/4", "2/4", "3/8", "1/4", "3/16",
                        "1/8", "1/8T", "1/16", "1/32"},
                       {0.0f, 0.05f, 0.1f, 0.2f, 0.25f, 0.35f, 0.4f, 0.45f, 0.5f, 0.6f, 0.65f, 0.75f, 0.8f,
                        0.85f, 0.9f, 1.0f}));
    // Marked kNotInEngine, so no ulvara::Synth parameter receives this value.
    t.push_back(cont(kNotInEngine, "tempo", "LFO", "Tempo", 3.0f / 11.0f, 15));
    // poly_mode and poly_voices share kVoiceModeRow, so a row's number alone does not identify it;
    // its id does.
    t.push_back(choice(kVoiceModeRow, "poly_mode", "Unison", "Mode", 0.0f, {"Mono", "Poly"}, {0.0f, 1.0f}));
    // The values are spaced by 1/6, one step per voice count from 2 to 8. The default 1.0 selects
    // "8".
    t.push_back(choice(kVoiceModeRow, "poly_voices", "Unison", "Poly Voices", 1.0f,
                       {"2", "3", "4", "5", "6", "7", "8"},
                       {0.0f, 1.0f / 6.0f, 2.0f / 6.0f, 3.0f / 6.0f, 4.0f / 6.0f, 5.0f / 6.0f, 1.0f}));
    t.push_back(choice(kUnisonRow, "uni_voices", "Unison", "Unison", 0.0f, {"Off", "2", "3", "4"},
                       {0.0f, 1.0f / 3.0f, 2.0f / 3.0f, 1.0f}));
    t.push_back(cont(kUnisonRow, "uni_detune", "Unison", "Detune", 0.3f, 17));
    t.push_back(cont(kUnisonRow, "uni_spread", "Unison", "Spread", 0.6f, 0));
    t.push_back(onOff(kDelayRow, "dly_on", "Delay", "On"));
    t.push_back(cont(kDelayRow, "dly_time", "Delay", "Time", 0.40486956f, 16));
    t.push_back(cont(kDelayRow, "dly_fb", "Delay", "Feedback", 0.3f, 0));
    t.push_back(cont(kDelayRow, "dly_stereo", "Delay", "Stereo", 0.3f, 0));
    t.push_back(cont(kDelayRow, "dly_mix", "Delay", "Mix", 0.3f, 0));
    t.push_back(onOff(38, "lfo_retrig", "LFO", "Retrigger"));
    t.push_back(cont(39, "lfo_intro", "LFO", "Intro", 0.0f, 4));
    t.push_back(cont(66, "vib_rate", "Vibrato", "Rate", 0.41176474f, 11));
    t.push_back(cont(67, "vib_amount", "Vibrato", "Amount", 0.0f, 0));
    t.push_back(choice(61, "key_mode", "Keys", "Mode", 0.0f, {"Mono", "Legato"}, {0.0f, 1.0f}));
    t.push_back(choice(62, "key_assign", "Keys", "Priority", 0.5f, {"Lowest", "Latest", "Highest"}, {0.0f, 0.5f, 1.0f}));
    t.push_back(choice(63, "key_octave", "Keys", "Octave", 0.5f, {"-2", "-1", "0", "+1", "+2"},
                       {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}));
    t.push_back(cont(64, "porta", "Keys", "Portamento", 0.0f, 0));
    {
        // The same semitone list as the synth's BEND_RANGE. Synth::pitchBend indexes that list
        // with lround(20 * value), so value 0.05 * i selects entry i and matches label i.
        static const int ranges[] = {0, 2, 5, 7, 10, 12, 14, 17, 19, 22, 24, 26, 29, 31, 34, 36, 38, 41, 43, 46, 48};
        std::vector<std::string> labels;
        std::vector<float> values;
        for (int i = 0; i < 21; ++i) {
            labels.push_back(std::to_string(ranges[i]));
            values.push_back(static_cast<float>(0.05 * i));
        }
        // The default 0.1 selects index 2, shown as "5" semitones.
        t.push_back(choice(75, "bend_range", "Keys", "Bend Range", 0.1f, std::move(labels), std::move(values)));
    }
    // The synth maps this value to a reference pitch of 20 * v + 430 Hz. The default 0.5 gives 440
    // Hz, which is 0 cents of tuning.
    t.push_back(cont(76, "tune", "Keys", "Tune", 0.5f, 12));
    t.push_back(cont(87, "vol_master", "Keys", "Master", 0.5f, 5));
    t.push_back(cont(88, "vol_core", "Keys", "Volume", 0.5f, 5));
    t.push_back(centred(41, "vel_cutoff", "Velocity", "Cutoff"));
    t.push_back(centred(43, "vel_mode", "Velocity", "Filter Mode"));
    t.push_back(centred(45, "vel_vco1mod", "Velocity", "VCO 1 Mod"));
    t.push_back(centred(46, "vel_vco2mod", "Velocity", "VCO 2 Mod"));
    t.push_back(centred(47, "vel_amp", "Velocity", "Amp"));
    t.push_back(centred(48, "vel_env1", "Velocity", "Env 1"));
    t.push_back(centred(49, "vel_env2", "Velocity", "Env 2"));
    t.push_back(centred(50, "vel_vco1", "Velocity", "VCO 1"));
    t.push_back(centred(51, "vel_vco2", "Velocity", "VCO 2"));
    t.push_back(centred(52, "vel_vco3", "Velocity", "VCO 3"));
    t.push_back(centred(54, "at_vcf", "Aftertouch", "Cutoff"));
    t.push_back(centred(55, "at_amp", "Aftertouch", "Amp"));
    t.push_back(centred(58, "at_lfo", "Aftertouch", "LFO Rate"));
    return t;
}

} // namespace

const std::vector<Param>& params()
{
    // A function-local static: C++ builds it once, on the first call, even if threads race to make
    // that call. Later calls return the same object.
    static const std::vector<Param> table = build();
    return table;
}

} // namespace ulvarap
