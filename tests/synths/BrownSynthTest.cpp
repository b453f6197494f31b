/*
 * Tests brown::Synth directly, with no engine around it and at its default rate of 48 kHz unless
 * setSampleRate is called. It covers the interpolation curves, parameter clamping, the state text,
 * note handling in mono, poly and with the pedal, pitch, filter and drive laws, the envelopes, the
 * LFO, the arpeggiator and the sequencer. Note events are read from midiOut, which grows until a
 * test clears it. The rendering tests compare every path bit for bit with memcmp or bit_cast:
 * voices one at a time, side by side, in parts, through process, and whole calls against single
 * frames. tv8::glibcTrigForcePlain switches between vector and plain maths and is reset to false
 * afterwards, so later tests run with the default maths.
 */
#include "synths/brown/BrownSynth.h"

#include "audio/GlibcTrig.h"

#include "synths/BrownTestUtil.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using brown::Synth;
using namespace brown;

namespace {

// Collects the note numbers of the note-on events in midiOut, in order, and drops note-offs.
std::vector<int> noteOnsOf(const Synth& s) {
    std::vector<int> v;
    for (const MidiOutEvent& e : s.midiOut)
        if (e.noteOn) v.push_back(e.note);
    return v;
}

// Renders frames samples into a throw-away buffer.
void run(Synth& s, int frames) {
    // The buffer always has at least one element, so a zero-frame call still passes a valid
    // pointer; the right channel is null, so the core renders mono.
    std::vector<float> l(static_cast<std::size_t>(std::max(frames, 1)));
    s.process(l.data(), nullptr, frames);
}

std::vector<float> render(Synth& s, int frames) {
    return browntest::renderFrames([&](float* l, float* r, int n) { s.process(l, r, n); }, frames);
}

// RMS from index from to the end; from must be below x.size(), or the division is by zero.
double rms(const std::vector<float>& x, std::size_t from) {
    double acc = 0;
    for (std::size_t i = from; i < x.size(); ++i) acc += double(x[i]) * x[i];
    return std::sqrt(acc / double(x.size() - from));
}

// A plain saw at the oscillator's own pitch: range 4', octave normal, no sub.
void plainSaw(Synth& s) {
    s.setParam(pDcoRange, 2.0 / 3);
    s.setParam(pSubLevel, 0);
}

} // namespace

// Worked values: linear 0.25 lies halfway from 1 to 4, giving 2.5; geometric 0.25 gives sqrt(1 *
// 4) = 2 and 0.75 gives sqrt(4 * 16) = 8; inputs outside [0, 1] clamp to the end values.
TEST(BrownCurve, InterpolatesLinearlyOrGeometricallyAndClamps) {
    static const double xs[3] = {0, 0.5, 1};
    static const double ys[3] = {1, 4, 16};
    static const double zs[3] = {0, 4, 16};
    const Curve lin = makeCurve(xs, ys, false);
    const Curve geo = makeCurve(xs, ys, true);
    const Curve geoZero = makeCurve(xs, zs, true);
    EXPECT_EQ(lin(-1), 1);
    EXPECT_EQ(lin(2), 16);
    EXPECT_EQ(lin(0.5), 4);
    EXPECT_DOUBLE_EQ(lin(0.25), 2.5);
    EXPECT_DOUBLE_EQ(geo(0.25), 2.0);
    EXPECT_DOUBLE_EQ(geo(0.75), 8.0);
    // A zero end point cannot be interpolated geometrically: linear instead.
    EXPECT_DOUBLE_EQ(geoZero(0.25), 2.0);

    EXPECT_DOUBLE_EQ(kGlideT50(0.5), 0.0755);
    // The expected value is the geometric mean of two values, which is what geometric
    // interpolation gives halfway between two breakpoints.
    EXPECT_NEAR(kGlideT90(0.525), std::sqrt(0.258 * 0.346), 1e-12);
}

TEST(BrownParams, DefaultsAreSinglePrecisionAndValuesClamp) {
    Synth s;
    // Defaults are held in single precision and widened, so an exact comparison needs double(0.6f)
    // rather than 0.6.
    EXPECT_EQ(s.param(pOctave), double(0.6f));
    EXPECT_EQ(s.param(pBenderDco), double(0.1667f));
    EXPECT_EQ(s.param(pArpSeqLength), double(0.1667f));
    EXPECT_EQ(s.param(pSaw), 1.0);
    // setParam clamps into [0, 1]: 1.7 becomes 1 and -3 becomes 0.
    s.setParam(pCutoff, 1.7);
    EXPECT_EQ(s.param(pCutoff), 1.0);
    s.setParam(pCutoff, -3);
    EXPECT_EQ(s.param(pCutoff), 0.0);
    const std::string before = s.saveState();
    // Indices 76 and -1 leave the state text unchanged.
    s.setParam(76, 0.5);
    s.setParam(-1, 0.5);
    EXPECT_EQ(s.saveState(), before);
}

// The state text begins with a "brown-state" header, then "p index value" lines and "s step note
// velocity rest" lines.
TEST(BrownState, TextRoundTripsAndLoadIsForgiving) {
    Synth a;
    const std::string fresh = a.saveState();
    EXPECT_EQ(fresh.rfind("brown-state 1\np 0 0\np 1 0.5\n", 0), 0u);
    // Parameter values are written with 17 significant digits, so a float-widened default such as
    // 0.6f reads back as exactly the same double.
    EXPECT_NE(fresh.find("\np 3 0.60000002384185791\n"), std::string::npos);
    // Step 95 is written out with note 60, velocity 63 and no rest, which shows a fresh synth
    // writes all steps up to index 95.
    EXPECT_NE(fresh.find("\ns 95 60 63 0\n"), std::string::npos);

    // Loading is lenient after a good header: another version number, unknown parameter 99, step
    // 96, a junk line and a blank line are passed over while the valid lines still apply.
    ASSERT_TRUE(a.loadState("brown-state 7\np 26 0.25\np 27 1.5\np 99 1\ns 3 70 90 1\ns 96 1 1 0\nzzz\n\n"));
    EXPECT_EQ(a.param(pCutoff), 0.25);
    EXPECT_EQ(a.param(pResonance), 1.5); // stored as read
    EXPECT_EQ(a.seqStep(3).note, 70);
    EXPECT_EQ(a.seqStep(3).velocity, 90);
    EXPECT_TRUE(a.seqStep(3).rest);

    Synth b;
    ASSERT_TRUE(b.loadState(a.saveState()));
    EXPECT_EQ(b.saveState(), a.saveState());

    // Each of these headers (empty, truncated, wrong case, prefixed) makes load return false and
    // leaves the synth fresh, even though a valid parameter line follows.
    for (const char* bad : {"", "brown-stat", "Brown-state 1\np 26 0", "xbrown-state 1\np 26 0"}) {
        Synth c;
        EXPECT_FALSE(c.loadState(std::string(bad) + "\np 26 0.1\n")) << bad;
        EXPECT_EQ(c.saveState(), fresh) << bad;
    }
}

// A note-on with velocity 0 must match noteOff exactly: same gate, same samples and same state
// text.
TEST(BrownNotes, VelocityZeroReleasesLikeNoteOff) {
    Synth a, b;
    a.noteOn(0, 60, 100);
    b.noteOn(0, 60, 100);
    run(a, 300);
    run(b, 300);
    a.noteOn(0, 60, 0);
    b.noteOff(0, 60);
    EXPECT_FALSE(a.voice(0).gate);
    EXPECT_EQ(render(a, 2000), render(b, 2000));
    EXPECT_EQ(a.saveState(), b.saveState());
}

TEST(BrownNotes, MonoLegatoReturnsToHeldKeyWithGlide) {
    Synth s;
    // With Auto portamento only a legato change glides, so both the move up to 64 and the return
    // to 60 glide.
    s.setParam(pPortaMode, 0);     // Auto: glide on legato only
    s.setParam(pPortaAmount, 0.5);
    s.noteOn(0, 60, 100);
    run(s, 2000);
    s.noteOn(0, 64, 100);
    run(s, 48000);
    ASSERT_NEAR(s.voice(0).pitch, 64.0, 0.01);
    // Stage 2 follows the attack; after one second of holding, the voice is there.
    ASSERT_EQ(s.voice(0).envStage, 2);
    s.midiOut.clear();

    // Releasing the top key while 60 is still down emits off 64 and then on 60, and the voice
    // moves back without restarting its envelope.
    s.noteOff(0, 64);
    ASSERT_EQ(s.midiOut.size(), 2u);
    EXPECT_FALSE(s.midiOut[0].noteOn);
    EXPECT_EQ(s.midiOut[0].note, 64);
    EXPECT_TRUE(s.midiOut[1].noteOn);
    EXPECT_EQ(s.midiOut[1].note, 60);
    EXPECT_EQ(s.voice(0).envStage, 2); // not retriggered
    run(s, 1);
    EXPECT_GT(s.voice(0).pitch, 63.0); // glides from 64
    run(s, 48000);
    EXPECT_NEAR(s.voice(0).pitch, 60.0, 0.01);

    s.midiOut.clear();
    // Releasing the last held key emits one note-off and closes the gate.
    s.noteOff(0, 60);
    EXPECT_FALSE(s.voice(0).gate);
    ASSERT_EQ(s.midiOut.size(), 1u);
    EXPECT_EQ(s.midiOut[0].note, 60);
}

TEST(BrownNotes, GlideLawsReachTheNoteAndStayThere) {
    Synth s;
    s.setParam(pPortaMode, 1); // glide always
    s.setParam(pPortaAmount, 0.8);
    s.noteOn(0, 60, 100);
    run(s, 100);
    // The exponential law covers half the 12-semitone interval by kGlideT50, so the pitch is near
    // 66.
    s.noteOn(0, 72, 100); // two-stage exponential: half the interval after t50
    run(s, int(kGlideT50(0.8) * 48000));
    EXPECT_NEAR(s.voice(0).pitch, 66.0, 0.6);
    run(s, 5 * 48000);
    EXPECT_NEAR(s.voice(0).pitch, 72.0, 1e-3);

    // Linear glide (2.108 s at 0.8), started after the exponential one.
    const double linT = std::sqrt(1.058 * 4.2);
    s.setParam(pPortamento, 1);
    s.noteOn(0, 60, 100);
    run(s, 4800);
    EXPECT_NEAR(s.voice(0).pitch, 72.0 - 12.0 * 0.1 / linT, 1e-3);
    // The 0.1 s already run plus 2.1 s passes the 2.108 s glide time, so the pitch must sit
    // exactly on 60 and stay there.
    run(s, int(2.1 * 48000));
    EXPECT_EQ(s.voice(0).pitch, 60.0);
    run(s, 4800);
    EXPECT_EQ(s.voice(0).pitch, 60.0);
}

TEST(BrownNotes, MonoPedalHoldsUntilLifted) {
    Synth s;
    // Controller 64 is the sustain pedal: 127 presses it and 0 lifts it; a note-off under the
    // pedal keeps the gate open.
    s.controlChange(0, 64, 127);
    s.noteOn(0, 60, 100);
    s.noteOff(0, 60);
    EXPECT_TRUE(s.voice(0).gate);
    s.midiOut.clear();
    s.controlChange(0, 64, 0);
    EXPECT_FALSE(s.voice(0).gate);
    ASSERT_EQ(s.midiOut.size(), 1u);
    EXPECT_FALSE(s.midiOut[0].noteOn);
}

TEST(BrownNotes, PolyPedalReleasesOnlyKeysNoLongerHeld) {
    Synth s;
    s.setParam(pPoly, 1);
    s.controlChange(0, 64, 100);
    s.noteOn(0, 60, 100);
    s.noteOn(0, 64, 100);
    s.noteOff(0, 60);
    s.noteOff(0, 64);
    // Key 64 is pressed again while the pedal is down, so lifting the pedal must release only 60
    // (voice 0) and leave voice 1 gated.
    s.noteOn(0, 64, 100); // pressed again before the pedal lifts
    EXPECT_TRUE(s.voice(0).gate);
    s.controlChange(0, 64, 0);
    EXPECT_FALSE(s.voice(0).gate); // 60
    EXPECT_TRUE(s.voice(1).gate);  // 64 is held again
}

TEST(BrownNotes, PolyStealsOldestAndRestartsSameNote) {
    Synth s;
    s.setParam(pPoly, 1);
    // Six notes, 60 to 65, take voices 0 to 5 in order, which the steal checks below rely on.
    for (int n = 60; n < 66; ++n) s.noteOn(0, n, 100);
    run(s, 100);
    s.midiOut.clear();

    // The same note again restarts its own voice.
    s.noteOn(0, 62, 100);
    EXPECT_EQ(s.voice(2).note, 62);
    int count62 = 0;
    for (int i = 0; i < Synth::kVoices; ++i) count62 += s.voice(i).note == 62;
    EXPECT_EQ(count62, 1);

    // A seventh note takes the oldest voice (60) and reports its note-off.
    s.midiOut.clear();
    // The new note goes to the voice of the oldest note, 60, and a note-off for 60 comes before
    // its note-on.
    s.noteOn(0, 70, 100);
    EXPECT_EQ(s.voice(0).note, 70);
    ASSERT_EQ(s.midiOut.size(), 2u);
    EXPECT_FALSE(s.midiOut[0].noteOn);
    EXPECT_EQ(s.midiOut[0].note, 60);

    // A released but still sounding voice is stolen without a note-off event.
    s.noteOff(0, 61);
    s.midiOut.clear();
    ASSERT_TRUE(s.voice(1).active);
    s.noteOn(0, 72, 100);
    EXPECT_EQ(s.voice(1).note, 72);
    EXPECT_EQ(noteOnsOf(s), std::vector<int>{72});
    EXPECT_EQ(s.midiOut.size(), 1u);
}

TEST(BrownNotes, NoteOffForUnheldNoteChangesNothing) {
    // Runs in both mono and poly: a note-off for a key that is not held must add no event, keep
    // the gate and leave the state text unchanged.
    for (double poly : {0.0, 1.0}) {
        Synth s;
        s.setParam(pPoly, poly);
        s.noteOn(0, 60, 100);
        run(s, 50);
        const std::string state = s.saveState();
        const std::size_t events = s.midiOut.size();
        s.noteOff(0, 61);
        EXPECT_EQ(s.midiOut.size(), events) << poly;
        EXPECT_TRUE(s.voice(0).gate) << poly;
        EXPECT_EQ(s.saveState(), state) << poly;
    }
}

TEST(BrownRender, BypassAndEngineOffMuteWhileVoicesRun) {
    // The synth is muted with each of these two parameters in turn; rendering must output exact
    // zeros while the voices keep running.
    for (int mute : {int(pBypass), int(pEngineOff)}) {
        Synth a, b;
        a.noteOn(0, 57, 100);
        b.noteOn(0, 57, 100);
        run(a, 1000);
        run(b, 1000);
        a.setParam(mute, 1);
        const std::vector<float> silent = render(a, 777);
        for (float v : silent) ASSERT_EQ(v, 0.0f) << mute;
        run(b, 777);
        a.setParam(mute, 0);
        // The muted synth kept rendering its voices: it continues exactly as the other.
        EXPECT_EQ(render(a, 512), render(b, 512)) << mute;
    }
}

TEST(BrownRender, FirstBlockStartsSmoothedControlsAtTargets) {
    Synth loud, unity;
    loud.setParam(pVolume, 1);
    loud.noteOn(0, 60, 100);
    unity.noteOn(0, 60, 100);
    const std::vector<float> a = render(loud, 64), b = render(unity, 64);
    int compared = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Samples near zero are skipped because their ratio is unstable; at least 30 samples must
        // still be compared.
        if (std::fabs(b[i]) < 1e-6f) continue;
        // Volume 1 against the default gives a fixed ratio of 19 / (sqrt(20) - 1), about 5.47,
        // from the first sample on, so smoothed controls start at their targets instead of ramping
        // from zero.
        EXPECT_NEAR(a[i] / b[i], 19.0 / (std::sqrt(20.0) - 1), 1e-4) << i;
        ++compared;
    }
    EXPECT_GT(compared, 30);
}

// Voices rendered side by side give, voice by voice, the bits of rendering
// them one at a time: filter states, gains and the summed output, whether the
// block goes whole, in parts of one to three voices (every width of lanes,
// odd counts with a repeated lane) or through process, in the vector and the
// plain maths, and a mono core's process as its block; through chords of odd
// and even size, releases (a voice ending beside others that play on),
// steals, glides, FM, white and coloured noise, every sub mode, pulse widths
// that move, resonance, both oversampling rates, and voices whose values fall
// below the ladder's smallest (seed impulses alone).
TEST(BrownRender, VoicesInStepGiveTheBitsOfOneAtATime) {
    // Each case sets a rate and some parameters, then runs the shared note script below.
    struct Case {
        const char* name;
        double rate;
        std::vector<std::pair<int, double>> params;
    };
    const Case cases[] = {
        {"saw, envelope", 48000, {}},
        {"resonant, FM pulse and saw, coloured noise, 12 dB, ENV de-click",
         48000,
         {{pResonance, 0.95}, {pFmPulse, 1}, {pFmSaw, 1}, {pFmIntensity, 0.4}, {pNoise, 0.7}, {pFilter12, 1},
          {pVcaMode, 1}, {pDeClick, 1}, {pPulse, 0.8}, {pCutoff, 0.6}}},
        {"glide, white noise, FM sub and noise, GATE de-click, 96 kHz",
         96000,
         {{pPortaMode, 1}, {pPortaAmount, 0.6}, {pNoise, 0.5}, {pNoiseWhite, 1}, {pFmSub, 1}, {pFmNoise, 1},
          {pFmIntensity, 0.7}, {pDeClick, 1}, {pResonance, 0.7}}},
        {"silent sources: seed impulses and values too small for the ladder",
         48000,
         {{pSaw, 0}, {pSubLevel, 0}, {pPulse, 0}, {pNoise, 0}, {pResonance, 0.3}, {pCutoff, 0.4}}},
        {"mono, glide", 48000, {{pPoly, 0}, {pPortaMode, 1}, {pPortaAmount, 0.5}, {pResonance, 0.6}}},
        // A cut-off below its clamp that moves every frame: the block's runs work
        // out their frames' coefficients together, process one frame at a time.
        {"mono, a low cut-off moved by the envelope and the LFO, resonance 0.62",
         48000,
         {{pPoly, 0}, {pCutoff, 0.45}, {pEnvelope, 0.3}, {pModulation, 0.6}, {pLfoRate, 0.9}, {pResonance, 0.62}}},
        {"mono, a cut-off sweeping through the high corrections, 96 kHz",
         96000,
         {{pPoly, 0}, {pCutoff, 0.7}, {pEnvFull, 1}, {pModulation, 1}, {pLfoRate, 0.8}, {pResonance, 0.76}}},
        {"a low cut-off moved by the envelope and the LFO",
         48000,
         {{pCutoff, 0.5}, {pEnvelope, 0.4}, {pModulation, 0.7}, {pLfoRate, 0.9}, {pResonance, 0.4}}},
        {"coloured noise, sub -2 oct 25 %, pulse width from the LFO",
         48000,
         {{pNoise, 0.6}, {pSubMode, 0}, {pSubLevel, 0.7}, {pPulse, 0.8}, {pDcoPwm, 0.6}, {pDcoPwmSource, 1},
          {pResonance, 0.5}}},
        {"white noise, sub -2 oct, pulse width from the envelope, 96 kHz",
         96000,
         {{pNoise, 0.5}, {pNoiseWhite, 1}, {pSubMode, 0.5}, {pPulse, 1}, {pDcoPwm, 0.9}, {pDcoPwmSource, 0}}},
    };
    // Notes by block: positive starts, negative releases.
    const std::vector<std::vector<int>> script = {
        {48, 52, 55}, {}, {60}, {-52}, {}, {64, 67}, {-48, -55}, {}, {71, 74, 76}, {-60}, {}, {-64, -67, -71},
        {}, {50}, {}, {-74, -76, -50}, {}, {},
    };
    // Each case runs with vector maths and then with plain maths; the four render paths must agree
    // bit for bit in both.
    for (bool plain : {false, true}) {
        tv8::glibcTrigForcePlain(plain);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (plain ? ", plain maths" : ""));
            // One at a time, the block whole, the block in parts, process.
            Synth single, whole, parted, processed;
            // single renders one voice per call, whole renders all planned voices in one call,
            // parted renders them in groups of 1 to 3, and processed only calls process.
            Synth* const all[] = {&single, &whole, &parted, &processed};
            for (Synth* s : all) {
                s->setSampleRate(c.rate);
                s->setParam(pPoly, 1);
                for (const auto& [n, v] : c.params) s->setParam(n, v);
            }
            int order[Synth::kVoices];
            float out[4][Synth::kBlock];
            int blocks = 0, manyBlocks = 0;
            for (int repeat = 0; repeat < 2; ++repeat) {
                for (const std::vector<int>& notes : script) {
                    for (int n : notes)
                        for (Synth* s : all) {
                            // Velocity 90 + n % 30 gives each note its own velocity, so a voice
                            // rendered with another voice's values shows up.
                            if (n > 0) s->noteOn(0, n, 90 + n % 30);
                            else s->noteOff(0, -n);
                        }
                    // Each script entry is followed by four blocks of kBlock frames. planBlock
                    // returns the number of voices to render and fills order with them;
                    // finishBlock then sums them into the output.
                    for (int b = 0; b < 4; ++b, ++blocks) {
                        const int count = single.planBlock(Synth::kBlock, order);
                        for (int r = 0; r < count; ++r) single.renderBlockVoice(order[r]);
                        single.finishBlock(out[0], nullptr);
                        ASSERT_EQ(whole.planBlock(Synth::kBlock, order), count);
                        whole.renderBlockVoices(order, count);
                        whole.finishBlock(out[1], nullptr);
                        ASSERT_EQ(parted.planBlock(Synth::kBlock, order), count);
                        // The group width cycles 1, 2, 3 from block to block, so groups of odd and
                        // even size and a short last group all occur.
                        const int width = 1 + blocks % 3;
                        for (int first = 0; first < count; first += width)
                            parted.renderBlockVoices(order + first, std::min(width, count - first));
                        parted.finishBlock(out[2], nullptr);
                        processed.process(out[3], nullptr, Synth::kBlock);
                        // Counts blocks with five or more voices planned, so the test can show
                        // that large chords really happened.
                        manyBlocks += count >= 5;
                        for (int w = 1; w < 4; ++w)
                            ASSERT_EQ(std::memcmp(out[0], out[w], sizeof out[0]), 0) << "block " << blocks << ", way " << w;
                        // Beyond the output, each voice's filter state, gains and active flag must
                        // match single's bit for bit.
                        for (int w = 1; w < 4; ++w)
                            for (int i = 0; i < Synth::kVoices; ++i) {
                                const Synth::Voice& a = single.voice(i);
                                const Synth::Voice& p = all[w]->voice(i);
                                ASSERT_EQ(std::memcmp(a.ladderState, p.ladderState, sizeof a.ladderState), 0) << w << i;
                                ASSERT_EQ(std::memcmp(a.stageGain, p.stageGain, sizeof a.stageGain), 0) << w << i;
                                ASSERT_EQ(std::memcmp(&a.inputGain, &p.inputGain, sizeof(double)), 0) << w << i;
                                ASSERT_EQ(std::memcmp(&a.vcaGain, &p.vcaGain, sizeof(double)), 0) << w << i;
                                ASSERT_EQ(a.active, p.active) << w << i;
                            }
                    }
                }
            }
            // Only the poly cases must have more than one block in eight with five or more voices;
            // the mono cases skip this check.
            if (whole.param(pPoly) > 0) {
                EXPECT_GT(manyBlocks, blocks / 8);
            }
        }
    }
    // Restores the default maths so the tests that follow are not affected.
    tv8::glibcTrigForcePlain(false);
}

TEST(BrownRender, RestingCallsGiveTheBitsOfFrameByFrame) {
    // With no voice, a whole call lets the smoothed controls and the drive settle and then
    // skips their steps; calls of one frame take every step. The controls move while the
    // synth rests, a reset may leave the drive's history full, and notes then start on
    // the state the rest left.
    struct Case {
        const char* name;
        bool poly;
        bool drivenBeforeReset;
        std::vector<std::pair<int, double>> params;
    };
    const Case cases[] = {
        {"poly, defaults", true, false, {}},
        {"mono, defaults", false, false, {}},
        {"poly, drive with a full history, noise LFO on the pitch, inverted", true, true,
         {{pDistortion, 0.6}, {pLfoWave, 1}, {pInv, 1}, {pDcoLfo, 0.4}}},
        {"mono, drive with a full history, random LFO on the pitch", false, true,
         {{pDistortion, 0.3}, {pLfoWave, 0.6}, {pDcoLfo, 0.5}, {pLfoRate, 0.9}}},
        {"poly, bypassed", true, false, {{pBypass, 1}}},
    };
    // Each compared block is one kBlock of frames: one process call for whole, and kBlock calls of
    // one frame for framewise.
    constexpr int kFrames = Synth::kBlock;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Synth whole, framewise;
        Synth* const both[] = {&whole, &framewise};
        auto setUp = [&](Synth& s) {
            s.setParam(pPoly, c.poly ? 1 : 0);
            for (const auto& [n, v] : c.params) s.setParam(n, v);
        };
        for (Synth* s : both) {
            setUp(*s);
            // Plays note 40 at full velocity for three blocks so the drive's history fills, then
            // resets; setUp runs again after the reset.
            if (c.drivenBeforeReset) {
                s->noteOn(0, 40, 127);
                run(*s, 3 * kFrames);
                s->reset();
                setUp(*s);
            }
        }
        // Per block: what moves before it, then the block through both.
        int block = 0;
        auto compare = [&](int blocks) {
            for (int b = 0; b < blocks; ++b, ++block) {
                switch (block) {
                // These blocks move the volume (3), cut-off and pulse (5), bend (8) and drive (11)
                // while the synth rests, so the settling in whole calls is tested against every
                // kind of change.
                case 3: for (Synth* s : both) s->setParam(pVolume, 0.3); break;
                case 5: for (Synth* s : both) { s->setParam(pCutoff, 0.2); s->setParam(pPulse, 0.9); } break;
                case 8: for (Synth* s : both) s->pitchBend(0, 12000); break;
                // Toggles the drive: cases with drive turn it off and the rest turn it on at 0.5.
                case 11: for (Synth* s : both) s->setParam(pDistortion, s->param(pDistortion) > 0 ? 0.0 : 0.5); break;
                default: break;
                }
                float a[kFrames], b1[kFrames];
                whole.process(a, nullptr, kFrames);
                for (int i = 0; i < kFrames; ++i) framewise.process(b1 + i, nullptr, 1);
                ASSERT_EQ(std::memcmp(a, b1, sizeof a), 0) << "block " << block;
                // The LFO value is compared by its bits as well, so a skipped step cannot hide
                // behind equal output.
                ASSERT_EQ(std::bit_cast<std::uint64_t>(whole.lfoValueNow()),
                          std::bit_cast<std::uint64_t>(framewise.lfoValueNow()))
                    << "block " << block;
            }
        };
        // 16 resting blocks, then 6 with a note sounding, then 10 more after its release, so the
        // note starts from the state the rest left behind.
        compare(16);
        for (Synth* s : both) s->noteOn(0, 60, 100);
        compare(6);
        for (Synth* s : both) s->noteOff(0, 60);
        compare(10);
    }
}

TEST(BrownVoice, FundamentalMatchesNoteRangeAndOctave) {
    struct Case {
        double rate, range, octave;
        int note;
        double hz;
    };
    // Range 2/3 at octave 0.5 gives the note's own pitch, and range 1/3 gives one octave lower
    // (220 Hz); octave 1.0 raises 57 to 440 Hz; range 1.0 with octave 0.0 cancels out; range 0
    // sounds two octaves down, so note 93 gives 440 Hz.
    const Case cases[] = {
        {48000, 2.0 / 3, 0.5, 69, 440},  {96000, 2.0 / 3, 0.5, 69, 440}, {44100, 1.0 / 3, 0.5, 69, 220},
        {48000, 2.0 / 3, 1.0, 57, 440},  {48000, 1.0, 0.0, 69, 440},     {88200, 0.0, 0.5, 93, 440},
    };
    for (const Case& c : cases) {
        Synth s;
        s.setSampleRate(c.rate);
        plainSaw(s);
        s.setParam(pDcoRange, c.range);
        s.setParam(pOctave, c.octave);
        s.noteOn(0, c.note, 100);
        const std::vector<float> x = render(s, int(c.rate * 1.2));
        // Measures after the first 0.2 s, which skips the attack, and allows at most 1 cent of
        // error.
        const double f = browntest::fundamentalHz(x, c.rate, std::size_t(c.rate * 0.2));
        EXPECT_NEAR(browntest::cents(f, c.hz), 0.0, 1.0) << c.rate << " " << c.note << " " << f;
    }
}

TEST(BrownVoice, BendAndMpeBendRanges) {
    // A bend of 16383 sits 8191 above the centre at 8192, so it reaches 8191/8192 of the full
    // range.
    const double b = 8191.0 / 8192.0; // a full bend (16383)
    struct Case {
        double mpe, benderDco;
        int note;
        double semis;
    };
    // With MPE on the full range is 48 semitones, so note 21 bends close to 69; the DCO bender
    // gives 12 semitones at 1 and scales linearly at the default.
    const Case cases[] = {{1, 0, 21, 48 * b}, {0, 1, 57, 12 * b}, {0, double(0.1667f), 67, 12 * double(0.1667f) * b}};
    for (const Case& c : cases) {
        Synth s;
        plainSaw(s);
        s.setParam(pMpe, c.mpe);
        s.setParam(pBenderDco, c.benderDco);
        s.pitchBend(0, 16383);
        s.noteOn(0, c.note, 100);
        const std::vector<float> x = render(s, 60000);
        const double f = browntest::fundamentalHz(x, 48000, 12000);
        const double want = 440 * std::pow(2.0, (c.note + c.semis - 69) / 12);
        EXPECT_NEAR(browntest::cents(f, want), 0.0, 1.0) << c.note;
    }
}

TEST(BrownVoice, SubOscillatorModesSetPeriodAndSign) {
    struct Case {
        double mode, hz;
        bool startsPositive;
    };
    // Mode 1.0 sounds one octave below 440 Hz and mode 0.5 two octaves below, both starting
    // negative; mode 0.0 also sounds two octaves below but starts positive.
    const Case cases[] = {{1.0, 220, false}, {0.5, 110, false}, {0.0, 110, true}};
    for (const Case& c : cases) {
        Synth s;
        s.setParam(pDcoRange, 2.0 / 3);
        s.setParam(pSaw, 0);
        s.setParam(pSubMode, c.mode);
        s.noteOn(0, 69, 100);
        const std::vector<float> x = render(s, 60000);
        double firstCycle = 0;
        // The sign of the sum over samples 5 to 99, within the first cycle, shows which half the
        // square wave starts in.
        for (int i = 5; i < 100; ++i) firstCycle += x[i];
        EXPECT_EQ(firstCycle > 0, c.startsPositive) << c.mode;
        const double f = browntest::fundamentalHz(x, 48000, 12000);
        EXPECT_NEAR(browntest::cents(f, c.hz), 0.0, 1.0) << c.mode;
    }
}

TEST(BrownVoice, CutoffCorrectionBlendsTablesBySampleRate) {
    Synth s;
    // Used as the cut-off in Hz, this is the last row of the correction table.
    const double top = std::exp2(13.68687); // last table row
    s.setSampleRate(48000);
    const double c48 = s.cutoffCorrectionCents(top, 1.0);
    // At 48 kHz the correction is 0.1 - 0.44 = -0.34 cents, and at 96 kHz it is 0.1 - 19.08 =
    // -18.98 cents.
    EXPECT_NEAR(c48, 0.1 - 0.44, 1e-9);
    s.setSampleRate(96000);
    const double c96 = s.cutoffCorrectionCents(top, 1.0);
    EXPECT_NEAR(c96, 0.1 - 19.08, 1e-9);
    s.setSampleRate(88200);
    // 88.2 kHz is a blend placed 0.877 of the way from the 48 kHz table to the 96 kHz one.
    EXPECT_NEAR((s.cutoffCorrectionCents(top, 1.0) - c48) / (c96 - c48), 0.877, 0.001);
    for (double rate : {44100.0, 192000.0}) {
        s.setSampleRate(rate);
        // Rates outside 48 to 96 kHz use the nearest table: 44.1 kHz gets the 48 kHz value and 192
        // kHz the 96 kHz value.
        EXPECT_DOUBLE_EQ(s.cutoffCorrectionCents(top, 1.0), rate < 48000 ? c48 : c96);
    }
    s.setSampleRate(48000);
    EXPECT_NEAR(s.cutoffCorrectionCents(std::exp2(5.58165), 0.55), -3.13, 1e-9);
    // A cut-off below the table at resonance 0.3 gives exactly 0; resonance 0 gives about 0 even
    // at the top row.
    EXPECT_EQ(s.cutoffCorrectionCents(20, 0.3), 0.0); // below the table and no resonance
    EXPECT_NEAR(s.cutoffCorrectionCents(top, 0.0), 0.0, 1e-12);
}

TEST(BrownVoice, ResonanceCurveAndCutoffLaw) {
    Synth s;
    // Exact values at these points; 0.6 and 0.75 include an extra 0.1 and 0.05 on top of 2.83 and
    // 3.82.
    EXPECT_DOUBLE_EQ(s.kOfRes(0.5), 2.36);
    EXPECT_DOUBLE_EQ(s.kOfRes(0.6), 2.83 + 0.1);
    EXPECT_DOUBLE_EQ(s.kOfRes(0.75), 3.82 + 0.05);
    EXPECT_DOUBLE_EQ(s.kOfRes(2.0), 5.68);
    // The cut-off law has two pieces that join at 0.3: just below it and at 0.3 itself both give
    // 47.9 Hz.
    EXPECT_NEAR(s.cutoffHz(0.3 - 1e-12), 47.9, 0.01); // the two pieces meet
    EXPECT_DOUBLE_EQ(s.cutoffHz(0.3), 47.9);
    EXPECT_DOUBLE_EQ(s.cutoffHz(1.0), 20569);
}

TEST(BrownVoice, SeedImpulseLetsResonantFilterSelfOscillate) {
    // All sources are off and keyboard and envelope tracking are zero, so only the seed impulse
    // can excite the filter: at resonance 1 it must keep ringing near 635.6 Hz (within 50 cents),
    // and at 0 it must stay silent.
    for (double res : {1.0, 0.0}) {
        Synth s;
        s.setParam(pSaw, 0);
        s.setParam(pSubLevel, 0);
        s.setParam(pResonance, res);
        s.setParam(pCutoff, 0.6);
        s.setParam(pKeyboard, 0);
        s.setParam(pEnvelope, 0);
        s.noteOn(0, 60, 100);
        const std::vector<float> x = render(s, 48000);
        // RMS over the last 0.1 s (samples 43200 to 48000), long after the impulse.
        const double level = rms(x, 43200);
        if (res > 0) {
            EXPECT_GT(level, 1e-3);
            const double f = browntest::fundamentalHz(x, 48000, 43200);
            EXPECT_NEAR(browntest::cents(f, 635.6), 0.0, 50.0) << f;
        } else {
            EXPECT_LT(level, 1e-9);
        }
    }
}

TEST(BrownVoice, GateModeCutsQuicklyEnvModeFollowsRelease) {
    for (double vcaMode : {0.0, 1.0}) {
        Synth s;
        s.setParam(pVcaMode, vcaMode);
        s.setParam(pSustain, 1);
        s.setParam(pRelease, 0.5);
        s.noteOn(0, 60, 100);
        run(s, 4800);
        s.noteOff(0, 60);
        run(s, 960); // 20 ms
        // In GATE mode (0) the voice is finished 20 ms after its note-off, back at stage 0; in ENV
        // mode (1) it is in release (stage 3) and still audible.
        if (vcaMode < 0.5) {
            EXPECT_FALSE(s.voice(0).active);
            EXPECT_EQ(s.voice(0).envStage, 0);
        } else {
            EXPECT_TRUE(s.voice(0).active);
            EXPECT_EQ(s.voice(0).envStage, 3);
            EXPECT_GT(rms(render(s, 4800), 0), 1e-3);
        }
    }
}

TEST(BrownVoice, DriveIsTransparentAtZeroAndBoundedWhenDriven) {
    Synth s;
    // At distortion 0 distort returns its input exactly, even for 50.
    for (double x : {0.0, 0.3, -2.0, 50.0}) EXPECT_EQ(s.distort(x), x);
    s.setParam(pDistortion, 0.5);
    double peak = 0;
    for (int i = 0; i < 2000; ++i) peak = std::max(peak, std::fabs(s.distort(100 * std::sin(i * 0.05))));
    // A sine of amplitude 100 must peak between 0.9 and 1.28 times 0.0833, so the driven output
    // stays bounded.
    EXPECT_LE(peak, 0.0833 * 1.28);
    EXPECT_GT(peak, 0.0833 * 0.9);
    double y = 0;
    // After 30 calls with a constant input of 10, the taps' history is full of the same value, so
    // the output is exactly the shaped level 0.0833.
    for (int i = 0; i < 30; ++i) y = s.distort(10);
    EXPECT_NEAR(y, 0.0833, 1e-6); // the taps sum to one
    // Below 0.2 the dry signal is blended in.
    Synth t;
    t.setParam(pDistortion, 0.1);
    for (int i = 0; i < 30; ++i) y = t.distort(0.001);
    // At 0.1 the output is half the dry input plus half the shaped one, whose small-signal gain is
    // 1.012.
    EXPECT_NEAR(y, 0.5 * 0.001 + 0.5 * 0.001 * 1.012, 1e-8);
}

TEST(BrownVoice, FmSourcesDoNothingAtZeroIntensity) {
    Synth a, b;
    // b has all four FM sources on; at zero intensity its samples must match a's bit for bit and
    // its phase offset must stay 0.
    for (int p : {int(pFmPulse), int(pFmSaw), int(pFmSub), int(pFmNoise)}) b.setParam(p, 1);
    a.setParam(pPulse, 1);
    b.setParam(pPulse, 1);
    a.noteOn(0, 48, 100);
    b.noteOn(0, 48, 100);
    EXPECT_EQ(render(a, 4000), render(b, 4000));
    EXPECT_EQ(b.voice(0).pmOffset, 0.0);
    // With intensity the sub-oscillator FM moves the phase.
    b.setParam(pFmIntensity, 0.5);
    run(b, 100);
    EXPECT_NE(b.voice(0).pmOffset, 0.0);
}

TEST(BrownEnvelope, ZeroAttackReachesFullLevelInAbout1_13ms) {
    Synth s;
    s.setParam(pVcaMode, 1);
    s.noteOn(0, 60, 100);
    int frames = 0;
    while (s.voice(0).envStage == 1 && frames < 1000) {
        run(s, 1);
        ++frames;
    }
    // Zero attack should take 0.00097917 / 0.8628 s, about 1.135 ms or 54.5 frames, within 2.5
    // frames; the loop stops at 1000 frames in any case.
    EXPECT_NEAR(frames / 48000.0, 0.00097917 / 0.8628, 2.5 / 48000);
}

TEST(BrownEnvelope, ReleaseFollowsMeasuredBreakpoints) {
    Synth s;
    s.setParam(pVcaMode, 1);
    s.setParam(pSustain, 1);
    s.setParam(pRelease, 0.5);
    s.noteOn(0, 60, 100);
    run(s, 24000);
    ASSERT_EQ(s.voice(0).envStage, 2);
    EXPECT_EQ(s.voice(0).level, 1.0); // sustain 1: the decay keeps full level
    s.noteOff(0, 60);
    // With release 0.5 the level must pass each of these levels at its time, within 2 ms: about
    // 0.5 at 0.912 s down to 0.001 at 3.447 s.
    const double levels[4] = {0.4999999950079739, 0.1, 0.01, 0.001};
    const double times[4] = {0.912, 2.39, 3.26, 3.447};
    int next = 0;
    for (int frame = 1; frame <= 48000 * 4 && s.voice(0).envStage != 0; ++frame) {
        run(s, 1);
        if (next < 4 && s.voice(0).level <= levels[next]) {
            EXPECT_NEAR(frame / 48000.0, times[next], 0.002) << next;
            ++next;
        }
    }
    EXPECT_EQ(next, 4);
    // The release ends at stage 0 within four seconds instead of approaching zero without end.
    EXPECT_EQ(s.voice(0).envStage, 0); // ends at a finite time
}

TEST(BrownEnvelope, RetriggerContinuesFromCurrentLevel) {
    Synth s;
    s.setParam(pVcaMode, 1);
    s.setParam(pSustain, 1);
    s.setParam(pRelease, 0.5);
    s.setParam(pAttack, 0.5);
    s.setParam(pAttack, 0);
    s.noteOn(0, 60, 100);
    run(s, 4800);
    s.noteOff(0, 60);
    while (s.voice(0).level > 0.5) run(s, 1);
    const double before = s.voice(0).level;
    s.setParam(pAttack, 0.5); // a slow attack makes a jump visible
    s.noteOn(0, 60, 100);
    EXPECT_EQ(s.voice(0).envStage, 1);
    // A new note-on enters the attack at the phase that matches the current level (about 0.3974),
    // so the level goes on from where it was.
    EXPECT_NEAR(s.voice(0).envPhase, 0.3974, 0.002);
    run(s, 1);
    EXPECT_NEAR(s.voice(0).level, before, 0.002);
}

TEST(BrownEnvelope, SlowAttackWaitsAtZeroFirst) {
    Synth s;
    s.setParam(pVcaMode, 1);
    s.setParam(pAttack, 1);
    s.noteOn(0, 60, 100);
    // With the slowest attack the level stays exactly 0 for the first 48 ms and has risen by 50
    // ms.
    run(s, int(0.048 * 48000));
    EXPECT_EQ(s.voice(0).level, 0.0);
    run(s, int(0.002 * 48000));
    EXPECT_GT(s.voice(0).level, 0.0);
}

TEST(BrownLfo, FreeAndTempoSyncedRates) {
    Synth s;
    s.setParam(pLfoRate, 0.5);
    run(s, 4800);
    // Rate 0.5 is 4.649 Hz, so 0.1 s advances the phase by 0.4649.
    EXPECT_NEAR(s.lfoPhaseNow(), 0.4649, 1e-9); // 4.649 Hz for 0.1 s

    Synth t;
    t.setParam(pLfoSync, 1);
    t.setParam(pLfoRate, 0.75); // one beat
    // Synced rate 0.75 is one beat; at the default 120 BPM that is 2 Hz, so 12000 frames (0.25 s)
    // reach phase 0.5.
    run(t, 12000);              // 0.25 s at 120 BPM: half a cycle at 2 Hz
    EXPECT_NEAR(t.lfoPhaseNow(), 0.5, 1e-9);
    // At 60 BPM the LFO runs at 1 Hz, so another 0.25 s adds a quarter cycle, giving 0.75.
    t.tempo = 60;
    run(t, 12000);
    EXPECT_NEAR(t.lfoPhaseNow(), 0.75, 1e-9);
}

TEST(BrownLfo, RandomWaveHoldsOneValuePerCycleAndInverts) {
    Synth a, b;
    for (Synth* s : {&a, &b}) {
        s->setParam(pLfoWave, 2.0 / 3);
        // Wave 2/3 is the random wave; rate 1.0 is 30 Hz, so a cycle lasts 1600 frames at 48 kHz.
        s->setParam(pLfoRate, 1.0); // 30 Hz
    }
    b.setParam(pInv, 1);
    std::vector<double> held;
    double last = 0;
    for (int i = 0; i < 9600; ++i) {
        run(a, 1);
        run(b, 1);
        // The inverted LFO must be the exact negation at every frame.
        ASSERT_EQ(b.lfoValueNow(), -a.lfoValueNow());
        // A new value may appear only in the first frame of a cycle (phase below one frame's step
        // of 1/1600); at every other frame the value must equal the previous one.
        if (i > 0 && a.lfoPhaseNow() > 1.0 / 1600) EXPECT_EQ(a.lfoValueNow(), last);
        else held.push_back(a.lfoValueNow());
        last = a.lfoValueNow();
    }
    // 9600 frames are six cycles of 1600 frames, so at least six held values are collected, and
    // two of them must differ.
    EXPECT_GE(held.size(), 6u);
    EXPECT_NE(held[1], held[2]);
}

TEST(BrownLfo, TriggerRestartsPhaseAndLfoModeRetriggersEnvelopes) {
    Synth s;
    s.setParam(pLfoTrigger, 1);
    s.setParam(pLfoRate, 0.5); // 4.649 Hz
    s.setParam(pAdsrMode, 0);  // envelopes restart on every LFO cycle
    s.setParam(pDecay, 0.1);
    run(s, 1000);
    s.noteOn(0, 60, 100);
    // With trigger on, a note-on restarts the LFO phase at 0, even after 1000 frames of free
    // running.
    EXPECT_EQ(s.lfoPhaseNow(), 0.0);
    int attacks = 0, prev = s.voice(0).envStage;
    for (int i = 0; i < 48000; ++i) {
        run(s, 1);
        if (s.voice(0).envStage == 1 && prev != 1) ++attacks;
        prev = s.voice(0).envStage;
    }
    // The first attack comes from the note-on itself and is not counted; at 4.649 Hz a cycle lasts
    // about 0.215 s, so four new cycles begin within the second.
    EXPECT_EQ(attacks, 4); // cycles begin at 0.215, 0.430, 0.645, 0.860 s
    // Released voices are not retriggered.
    s.noteOff(0, 60);
    run(s, 48000);
    EXPECT_FALSE(s.voice(0).active);
}

namespace {
// Mono arpeggiator on, synced steps of a quarter beat (0.125 s at 120 BPM).
Synth arpSynth(double mode) {
    Synth s;
    s.setParam(pArpEnabled, 1);
    s.setParam(pArpMode, mode);
    return s;
}
} // namespace

TEST(BrownArp, ModesPlayTheirOrders) {
    struct Case {
        double mode;
        std::vector<int> keys, notes;
    };
    // Each mode's first seven note-ons are pinned; the key order matters, since for instance mode
    // 1.0 plays 64, 60, 67 in the order the keys went down.
    const Case cases[] = {
        {0, {64, 60, 67}, {64, 64, 67, 60, 64, 67, 60}},
        {1 / 6.0, {60, 64, 67}, {60, 64, 67, 64, 60, 64, 67}},
        {1 / 6.0, {60, 64}, {60, 64, 60, 64, 60, 64, 60}},
        {2 / 6.0, {60, 64, 67}, {60, 64, 67, 67, 64, 60, 60}},
        {3 / 6.0, {60, 64, 67}, {60, 64, 60, 67, 64, 60, 67}},
        {4 / 6.0, {60, 67, 64}, {60, 67, 60, 64, 67, 60, 64}},
        {1.0, {64, 60, 67}, {64, 60, 67, 64, 60, 67, 64}},
    };
    for (const Case& c : cases) {
        Synth s = arpSynth(c.mode);
        for (int k : c.keys) s.noteOn(0, k, 100);
        // Steps begin at 0, 6000, up to 36000, and the extra 10 frames take in the seventh.
        run(s, 6000 * 6 + 10);
        EXPECT_EQ(noteOnsOf(s), c.notes) << c.mode;
    }
    // Random order draws positions among the held keys.
    Synth r = arpSynth(5 / 6.0);
    for (int k : {60, 64, 67}) r.noteOn(0, k, 100);
    // 30 steps of 6000 frames each begin inside 180000 frames, giving 30 note-ons, each one a held
    // key.
    run(r, 6000 * 30);
    const std::vector<int> notes = noteOnsOf(r);
    EXPECT_EQ(notes.size(), 30u);
    for (int n : notes) EXPECT_TRUE(n == 60 || n == 64 || n == 67);
}

TEST(BrownArp, SingleKeySoundsOnceUntilReleased) {
    Synth s = arpSynth(0);
    s.noteOn(0, 60, 100);
    // With a single key the arpeggiator strikes it once and keeps the gate open rather than
    // repeating it every step.
    run(s, 6000 * 5);
    EXPECT_EQ(noteOnsOf(s), std::vector<int>{60});
    EXPECT_TRUE(s.voice(0).gate);
    s.noteOff(0, 60);
    EXPECT_FALSE(s.voice(0).gate);
    // Releasing the last key stops the clock and ends with a note-off.
    EXPECT_FALSE(s.clockIsRunning());
    EXPECT_FALSE(s.midiOut.back().noteOn);
}

TEST(BrownArp, SyncedStepTimingAndSwing) {
    for (double swing : {0.0, 1.0}) {
        Synth s = arpSynth(0);
        s.setParam(pShuffle, swing);
        s.noteOn(0, 60, 100);
        s.noteOn(0, 64, 100);
        run(s, 6000 * 8 + 1);
        std::vector<int64_t> at;
        for (const MidiOutEvent& e : s.midiOut)
            if (e.noteOn) at.push_back(e.sampleClock);
        ASSERT_GE(at.size(), 6u);
        for (std::size_t i = 1; i < at.size(); ++i) {
            // Without swing, onsets are 6000 frames apart; at full swing they alternate 9000 and
            // 3000, so each pair still spans two steps.
            const int64_t want = swing == 0 ? 6000 : (i % 2 ? 9000 : 3000);
            EXPECT_EQ(at[i] - at[i - 1], want) << swing << " " << i;
        }
    }
}

TEST(BrownArp, FreeRunningStepLength) {
    Synth s = arpSynth(0);
    s.setParam(pArpSeqSync, 0);
    s.setParam(pArpSeqTempo, 0.5);
    // With the step not synced, tempo 0.5 gives 0.1857 s per step, about 8913.6 frames.
    EXPECT_NEAR(s.stepSamples(), 0.1857 * 48000, 1e-6);
    s.noteOn(0, 60, 100);
    s.noteOn(0, 64, 100);
    run(s, 20000);
    ASSERT_GE(s.midiOut.size(), 3u);
    std::vector<int64_t> at;
    for (const MidiOutEvent& e : s.midiOut)
        if (e.noteOn) at.push_back(e.sampleClock);
    ASSERT_EQ(at.size(), 3u);
    // The step is rounded up to whole frames: ceil(8913.6) = 8914, so 20000 frames hold onsets at
    // 0, 8914 and 17828.
    EXPECT_EQ(at[1] - at[0], int64_t(std::ceil(0.1857 * 48000)));
}

TEST(BrownArp, MainSyncKeepsTheClockStopped) {
    Synth s = arpSynth(0);
    // With this main-sync setting the clock does not start on a key, so no note is played.
    s.setParam(pMainSync, 0.5);
    s.noteOn(0, 60, 100);
    run(s, 12000);
    EXPECT_FALSE(s.clockIsRunning());
    EXPECT_TRUE(noteOnsOf(s).empty());
}

TEST(BrownSeq, KeyTransposesStepsWithClampsAndRests) {
    Synth s;
    ASSERT_TRUE(s.loadState("brown-state 1\ns 1 -5 100 0\ns 2 126 90 0\ns 3 60 63 1\ns 15 50 63 0\n"));
    s.setParam(pSeqEnabled, 1);
    // Key 62 shifts every step by +2 from 60: step 0 (default 60) plays 62, step 2 (126) clamps to
    // 127, and rest step 3 sounds nothing.
    s.noteOn(0, 62, 100);
    run(s, 6000 * 16 + 1);
    std::vector<std::pair<bool, int>> ev;
    for (const MidiOutEvent& e : s.midiOut) ev.emplace_back(e.noteOn, e.note);
    const std::vector<std::pair<bool, int>> head = {
        {true, 62}, {false, 62}, {true, 127}, {false, 127}, {true, 62}, {false, 62}, {true, 62}};
    ASSERT_GE(ev.size(), head.size());
    EXPECT_EQ((std::vector<std::pair<bool, int>>(ev.begin(), ev.begin() + head.size())), head);
    // Velocity 90 marks the event at index 2 as step 2.
    EXPECT_FLOAT_EQ(s.midiOut[2].velocity, 90 / 127.0f);
    // Step 15 (50 + 2) closes the pattern, then it starts again at step 0.
    EXPECT_EQ(ev[ev.size() - 3], (std::pair<bool, int>{true, 52}));
    EXPECT_EQ(ev.back(), (std::pair<bool, int>{true, 62}));
}

TEST(BrownSeq, RecordingWritesStepsRestsAndRestartsOnRisingEdge) {
    Synth s;
    s.setParam(pSeqRecord, 1);
    // Recording writes each note-on into the next step with its note and velocity.
    s.noteOn(0, 70, 99);
    s.noteOff(0, 70);
    // A rising edge of pause-record writes a rest into the next step; setting it to 1 again is no
    // edge and writes nothing.
    s.setParam(pSeqPauseRecord, 1);
    s.setParam(pSeqPauseRecord, 1); // no new edge
    s.noteOn(0, 72, 80);
    EXPECT_EQ(s.seqStep(0).note, 70);
    EXPECT_EQ(s.seqStep(0).velocity, 99);
    EXPECT_TRUE(s.seqStep(1).rest);
    EXPECT_EQ(s.seqStep(2).note, 72);
    EXPECT_FALSE(s.seqStep(2).rest);
    EXPECT_EQ(s.recordPosition(), 3);
    // Recorded keys are played as well as written.
    EXPECT_TRUE(s.voice(0).gate); // recorded keys also play
    // Setting record to 1 again keeps the position; only a fall to 0 and a rise back to 1 restarts
    // recording at step 0.
    s.setParam(pSeqRecord, 1);
    EXPECT_EQ(s.recordPosition(), 3);
    s.setParam(pSeqRecord, 0);
    s.setParam(pSeqRecord, 1);
    EXPECT_EQ(s.recordPosition(), 0);
}

// A state text stores values unclamped; a length above 1 must not let the
// record and play positions run past the 96 steps.
TEST(BrownSeq, LoadedLengthAboveOneStaysWithinTheSteps) {
    for (const char* len : {"2", "nan"}) {
        Synth s;
        ASSERT_TRUE(s.loadState(std::string("brown-state 1\np 48 ") + len + "\n"));
        s.setParam(pSeqRecord, 1);
        // Records one note per step, 96 in all, so an unchecked position would pass the end of the
        // steps.
        for (int i = 0; i < Synth::kSeqSteps; ++i) {
            s.noteOn(0, 40 + i % 40, 100);
            s.noteOff(0, 40 + i % 40);
        }
        EXPECT_GE(s.recordPosition(), 0) << len;
        EXPECT_LT(s.recordPosition(), Synth::kSeqSteps) << len;
    }
}

// With the sequencer's clock running a poly core renders frame by frame, its
// sounding voices side by side: its samples are pinned as one voice at a time
// rendered them (a release tail beside the next step's voice), in the vector
// and the plain maths.
TEST(BrownRender, SequencerInPolyKeepsItsSamples) {
    for (bool plain : {false, true}) {
        tv8::glibcTrigForcePlain(plain);
        Synth s;
        s.setParam(pPoly, 1);
        s.setParam(pSeqEnabled, 1);
        s.setParam(pMainSync, 0);
        s.setParam(pArpSeqLength, 0.2);
        s.setParam(pResonance, 0.8);
        s.setParam(pRelease, 1.0);
        s.setParam(pSustain, 1.0);
        s.setParam(pArpSeqTempo, 0.9);
        // Steps 0 to 15 climb by 3 semitones, and the long release lets the tail of one step still
        // sound beside the voice of the next.
        for (int i = 0; i < 16; ++i) s.setSeqStep(i, {48 + 3 * i, 100, false});
        for (int n : {48, 52, 55, 59, 62, 65}) s.noteOn(0, n, 100);
        // Every sample's bits are folded into a 64-bit hash by xor and multiply, so a change in
        // any sample changes the result.
        std::uint64_t hash = 1469598103934665603ULL;
        int most = 0;
        for (int b = 0; b < 400; ++b) {
            float l[128];
            s.process(l, nullptr, 128);
            ASSERT_TRUE(s.clockIsRunning());
            int sounding = 0;
            // A voice counts as sounding while it is active or free-running; at least two must
            // sound at once at some point, so voices really render side by side.
            for (int i = 0; i < Synth::kVoices; ++i) sounding += s.voice(i).active || s.voice(i).freeRunning;
            most = std::max(most, sounding);
            for (float v : l) hash = (hash ^ std::bit_cast<std::uint32_t>(v)) * 1099511628211ULL;
        }
        EXPECT_GE(most, 2);
        // The vector and plain maths must both give this same pinned hash.
        EXPECT_EQ(hash, 0x821c783e19d546f0ULL) << (plain ? "plain maths" : "");
    }
    tv8::glibcTrigForcePlain(false);
}
