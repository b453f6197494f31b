#pragma once
// The drum kit's echo: a tempo-synchronised delay whose feedback loop is
// filtered and saturated on every pass, with a slow and a fast "wow" that
// bend the delay time like a tape machine. Built entirely from graph nodes;
// every call comes from the editing side under the graph mutex.
#include "audio/Graph.h"

#include <array>
#include <string>
#include <vector>

namespace tv8::wa {
class GainNode;
class DelayNode;
class BiquadFilterNode;
class WaveShaperNode;
class OscillatorNode;
} // namespace tv8::wa

namespace tv8::mix {

struct EchoDivision {
    const char* name;
    double beats;
};

// The six delay divisions, "1/4" to "1/16T".
const std::array<EchoDivision, 6>& echoDivisions();
// 1024 points of tanh(1.6 x) / tanh(1.6) over -1 .. 1.
std::vector<float> tapeSatCurve();

class TapeEcho {
public:
    TapeEcho(wa::Graph& graph, const double& bpm);
    TapeEcho(const TapeEcho&) = delete;
    TapeEcho& operator=(const TapeEcho&) = delete;

    void setDivisionIndex(double x);
    void applyTime();
    static double feedbackGain(double v);
    void setFeedback(double v);
    void setTone(double v);
    void setWow(double v);
    void setWet(double v);
    void tick(double now);
    void panicReset();
    void destroy();

    // The delay time the current division gives at the current tempo.
    float divisionTime() const;

    wa::GainNode* input = nullptr;
    wa::GainNode* output = nullptr;
    int divisionIndex = 2;
    double feedback = 0.35;
    double tone = 0.5;
    double wow = 0.35;
    double wet = 0.3;
    wa::Graph& graph;
    const double& bpm;
    wa::DelayNode* delay = nullptr;
    wa::GainNode* feedbackGainNode = nullptr;
    wa::GainNode* wetGain = nullptr;
    wa::GainNode* wowGain1 = nullptr;
    wa::GainNode* wowGain2 = nullptr;
    wa::BiquadFilterNode* highpass = nullptr;
    wa::BiquadFilterNode* lowpass = nullptr;
    wa::WaveShaperNode* saturator = nullptr;
    wa::OscillatorNode* wowOsc1 = nullptr;
    wa::OscillatorNode* wowOsc2 = nullptr;
    bool wetConnected = false;
    double disconnectAt = -1;
    double lastTickTime = 0;

private:
    double now() const;
    void glideTone(double t);
    void glideWow(double t);
};

} // namespace tv8::mix
