#pragma once
// A node parameter: an automation timeline plus the node outputs connected to
// it as audio-rate modulation.
#include "audio/AudioParam.h"

#include <vector>

namespace tv8::wa {

class Graph;
class Output;

class Param {
public:
    Param(Graph& graph, float defaultValue, float minValue, float maxValue, AudioParam::Rate rate);
    ~Param();
    Param(const Param&) = delete;
    Param& operator=(const Param&) = delete;

    // Audio side, at the clock's current frame.
    bool hasSampleAccurateValues();
    float kRateValue();
    float finalValue();
    void calculateFinalValues(float* values, int count, bool sampleAccurate);
    void calculateSampleAccurateValues(float* values, int count);
    // For a reader that will not use this quantum's values: the timeline moves
    // on as calculateSampleAccurateValues moves it (values gets its values),
    // and the nodes feeding the parameter move on without computing where
    // they can (Node::advanceOrProcess); their sound is not added.
    void advanceSampleAccurateValues(float* values, int count);

    Graph& graph;
    AudioParam timeline;
    std::vector<Output*> outputs;          // editing list
    std::vector<Output*> renderingOutputs; // copy made at the last refresh
    // Storage for the next refresh's copy, kept large enough by the editing side; the
    // refresh swaps it with renderingOutputs, so it never allocates.
    std::vector<Output*> nextRendering;
};

} // namespace tv8::wa
