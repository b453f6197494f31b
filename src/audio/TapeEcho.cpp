/*
 * Builds and drives the echo from graph nodes. The input feeds a delay whose output passes a
 * highpass, a lowpass and a tanh shaper, then returns to the delay through the feedback gain and
 * leaves through the wet gain. Two sine oscillators, scaled by the wow gains, add to the delay
 * time. Each setter stores its raw value and glides its parameter from the render clock's current
 * time. The wet gain is joined to the output when its level turns on and cut by tick a quarter
 * second after it turns off.
 */
#include "audio/TapeEcho.h"

#include "audio/BiquadFilterNode.h"
#include "audio/DelayNode.h"
#include "audio/Fdlibm.h"
#include "audio/GainNode.h"
#include "audio/GlibcMath.h"
#include "audio/OscillatorNode.h"
#include "audio/WaveShaperNode.h"

#include <cmath>

namespace tv8::mix {

namespace {
// Settings limited to 0..1; a NaN acts as 0.
double unit(double v)
{
    if (!(v > 0))
        return 0;
    return v > 1 ? 1 : v;
}
} // namespace

const std::array<EchoDivision, 6>& echoDivisions()
{
    // Beats are quarter notes: a dotted eighth is 0.75 and an eighth triplet 1/3.
    static const std::array<EchoDivision, 6> table = {{
        {"1/4", 1.0},
        {"1/8.", 0.75},
        {"1/8", 0.5},
        {"1/8T", 1.0 / 3.0},
        {"1/16", 0.25},
        {"1/16T", 1.0 / 6.0},
    }};
    return table;
}

std::vector<float> tapeSatCurve()
{
    std::vector<float> curve(1024);
    const double norm = tv8::fdlibm::tanh(1.6);
    for (int i = 0; i < 1024; ++i) {
        // x runs from -1.6 at i = 0 to 1.6 at i = 1023, so the curve ends at exactly -1 and 1.
        const double x = (static_cast<double>(i) / 1023 * 2 - 1) * 1.6;
        curve[static_cast<std::size_t>(i)] = static_cast<float>(tv8::fdlibm::tanh(x) / norm);
    }
    return curve;
}

TapeEcho::TapeEcho(wa::Graph& g, const double& tempo) : graph(g), bpm(tempo)
{
    input = graph.add<wa::GainNode>();
    input->name = "echo.in";
    output = graph.add<wa::GainNode>();
    output->name = "echo.out";
    delay = graph.add<wa::DelayNode>(2.0);
    delay->name = "echo.delay";
    feedbackGainNode = graph.add<wa::GainNode>();
    feedbackGainNode->name = "echo.fb";
    // Feedback, wet and wow gains start at zero, so nothing is echoed or bent until the setters
    // run.
    feedbackGainNode->gain.timeline.setValue(0.0f);
    wetGain = graph.add<wa::GainNode>();
    wetGain->name = "echo.wet";
    wetGain->gain.timeline.setValue(0.0f);
    wowGain1 = graph.add<wa::GainNode>();
    wowGain1->gain.timeline.setValue(0.0f);
    wowGain2 = graph.add<wa::GainNode>();
    wowGain2->gain.timeline.setValue(0.0f);
    highpass = graph.add<wa::BiquadFilterNode>();
    highpass->name = "echo.hp";
    highpass->setType(wa::BiquadType::Highpass);
    highpass->frequency.timeline.setValue(160.0f);
    lowpass = graph.add<wa::BiquadFilterNode>();
    lowpass->name = "echo.lp";
    lowpass->setType(wa::BiquadType::Lowpass);
    lowpass->frequency.timeline.setValue(3200.0f);
    saturator = graph.add<wa::WaveShaperNode>();
    saturator->name = "echo.sat";
    saturator->setCurve(tapeSatCurve());
    saturator->setOversample(wa::Oversample::TwoX);
    wowOsc1 = graph.add<wa::OscillatorNode>(wa::PeriodicWave::Shape::Sine);
    wowOsc1->frequency.timeline.setValue(0.7f);
    wowOsc2 = graph.add<wa::OscillatorNode>(wa::PeriodicWave::Shape::Sine);
    wowOsc2->frequency.timeline.setValue(7.5f);

    graph.connect(wowOsc1, wowGain1);
    graph.connect(wowGain1, delay->delayTime);
    graph.connect(wowOsc2, wowGain2);
    graph.connect(wowGain2, delay->delayTime);
    wowOsc1->start(0);
    wowOsc2->start(0);

    graph.connect(input, delay);
    graph.connect(delay, highpass);
    graph.connect(highpass, lowpass);
    graph.connect(lowpass, saturator);
    graph.connect(saturator, feedbackGainNode);
    graph.connect(feedbackGainNode, delay);

    // The wet gain is joined to the output later, by setWet or panicReset.
    graph.connect(saturator, wetGain);

    // Once the loop has rung out it runs on +0. Passed on as quiet, the loop
    // stops computing (its delay, filters and shaper pass quiet zeros on once
    // settled) and so do the drum bus and its limiter after it; the wow keeps
    // turning, as the delay time reads it.
    for (wa::Node* n : std::initializer_list<wa::Node*>{delay, highpass, lowpass, saturator, feedbackGainNode, wetGain, output})
        n->zerosAsQuiet = true;
}

double TapeEcho::now() const { return graph.clock().currentTime(); }

float TapeEcho::divisionTime() const
{
    // At 120 bpm the default "1/8" gives 60 / 120 x 0.5 = 0.25 s; a tempo of 0 gives infinity,
    // which is held at 1.9 s.
    const double t = 60 / bpm * echoDivisions()[static_cast<std::size_t>(divisionIndex)].beats;
    // Argument order makes a NaN tempo give the longest time.
    return static_cast<float>(std::max(0.02, std::min(1.9, t)));
}

void TapeEcho::setDivisionIndex(double x)
{
    double r;
    if (std::isnan(x)) {
        r = 5;
    } else {
        const double c = std::ceil(x);
        // Halves round up, so 2.5 gives 3 and 2.4 gives 2; the clamp keeps the index inside the
        // six divisions, and NaN picks the last.
        r = x < c - 0.5 ? c - 1 : c;
        r = std::min(5.0, std::max(0.0, r));
    }
    divisionIndex = static_cast<int>(r);
    applyTime();
}

void TapeEcho::applyTime() { delay->delayTime.timeline.setTargetAtTime(divisionTime(), now(), 0.06); }

double TapeEcho::feedbackGain(double v)
{
    v = unit(v);
    if (v <= 0.4)
        return 0.85 * v;
    // Linear up to 0.34 at v = 0.4, then an exponential rise that starts with the same slope 0.85
    // and approaches 0.42; v = 1 gives about 0.4199.
    return 0.34 + 0.08 * (1 - tv8::glibc_exp(-(v - 0.4) * 0.85 / 0.08));
}

void TapeEcho::setFeedback(double v)
{
    feedback = v;
    feedbackGainNode->gain.timeline.setTargetAtTime(static_cast<float>(feedbackGain(v)), now(), 0.02);
}

void TapeEcho::glideTone(double t)
{
    // Runs from 700 Hz at tone 0 to 12000 Hz at tone 1 on an exponential scale; the default 0.5
    // gives about 2898 Hz.
    const float f = static_cast<float>(700 * tv8::glibc_pow(17.142857142857142, unit(tone)));
    lowpass->frequency.timeline.setTargetAtTime(f, t, 0.02);
}

void TapeEcho::setTone(double v)
{
    tone = v;
    glideTone(now());
}

void TapeEcho::glideWow(double t)
{
    const double w = unit(wow);
    wowGain1->gain.timeline.setTargetAtTime(static_cast<float>(0.0035 * w), t, 0.05);
    wowGain2->gain.timeline.setTargetAtTime(static_cast<float>(0.0012 * w), t, 0.05);
}

void TapeEcho::setWow(double v)
{
    wow = v;
    glideWow(now());
}

void TapeEcho::setWet(double v)
{
    wet = v;
    // Levels above 1 act as 1, while the stored wet keeps the raw value.
    const double w = std::min(v, 1.0);
    const bool on = w > 0; // false for a NaN level too
    if (on) {
        // Turning on cancels a pending cut, so tick leaves the path in place.
        disconnectAt = -1;
        if (!wetConnected) {
            graph.connect(wetGain, output);
            wetConnected = true;
        }
    }
    wetGain->gain.timeline.setTargetAtTime(static_cast<float>(on ? w : 0.0), now(), 0.02);
    if (!on && wetConnected && disconnectAt < 0)
        disconnectAt = lastTickTime + 0.25;
}

void TapeEcho::tick(double t)
{
    lastTickTime = t;
    if (disconnectAt >= 0 && t >= disconnectAt) {
        disconnectAt = -1;
        if (!(wet > 0) && wetConnected) {
            graph.disconnect(wetGain, output);
            wetConnected = false;
        }
    }
}

void TapeEcho::panicReset()
{
    const double t = now();
    // Mutes feedback and wet at once, dropping their scheduled events, then restarts the tone, wow
    // and delay-time glides from t.
    feedbackGainNode->gain.timeline.cancelScheduledValues(t);
    feedbackGainNode->gain.timeline.setValueAtTime(0.0f, t);
    wetGain->gain.timeline.cancelScheduledValues(t);
    wetGain->gain.timeline.setValueAtTime(0.0f, t);
    delay->delayTime.timeline.cancelScheduledValues(t);

    glideTone(t);
    glideWow(t);
    delay->delayTime.timeline.setTargetAtTime(divisionTime(), t, 0.06);

    // Feedback jumps back after 2.1 s, longer than the longest 1.9 s delay, so the old loop
    // content leaves the delay line without being fed back.
    feedbackGainNode->gain.timeline.setValueAtTime(static_cast<float>(feedbackGain(feedback)), t + 2.1);

    double w = std::min(wet, 1.0);
    if (w > 0) {
        if (!wetConnected) {
            graph.connect(wetGain, output);
            // Keep the flag in step with the graph, so that a later setWet(0)
            // still takes the path out.
            wetConnected = true;
        }
    } else {
        w = 0;
    }
    // Wet returns at the same moment, at 0 when the level is off or NaN.
    wetGain->gain.timeline.setValueAtTime(static_cast<float>(w), t + 2.1);
}

void TapeEcho::destroy()
{
    wa::Node* order[] = {input,    output,  delay,     feedbackGainNode, highpass, lowpass,
                         saturator, wetGain, wowOsc1, wowOsc2,          wowGain1, wowGain2};
    for (wa::Node* n : order)
        if (n)
            graph.remove(n);
    input = nullptr;
    output = nullptr;
}

} // namespace tv8::mix
