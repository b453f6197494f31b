/*
 * Works out a parameter's values for one quantum at the clock's current frame: the automation
 * timeline's values, plus the summed output of every node connected as modulation, with NaN
 * replaced by the default and the result clamped to the range. Both finalValue and
 * calculateSampleAccurateValues go through calculateFinalValues. advanceSampleAccurateValues moves
 * the timeline and the feeding nodes on without adding their sound. The constructor registers with
 * the graph; the destructor removes the parameter from its outputs and the graph unless the graph
 * itself is being torn down.
 */
#include "audio/Param.h"

#include "audio/Graph.h"
#include "audio/VectorOps.h"

#include <algorithm>
#include <cmath>

namespace tv8::wa {

Param::Param(Graph& g, float defaultValue, float minValue, float maxValue, AudioParam::Rate rate)
    : graph(g), timeline(g.clock(), defaultValue, minValue, maxValue, rate)
{
    graph.registerParam(this);
}

Param::~Param()
{
    if (graph.isDestroying())
        return;
    for (Output* o : outputs)
        std::erase(o->params, this);
    graph.unregisterParam(this);
}

bool Param::hasSampleAccurateValues()
{
    // Any connected modulation makes the values change per frame, whatever the timeline holds.
    if (!renderingOutputs.empty())
        return true;
    return timeline.hasSampleAccurateValues(graph.clock().currentFrame(), kQuantum);
}

float Param::kRateValue()
{
    return timeline.kValue(graph.clock().currentFrame());
}

float Param::finalValue()
{
    float v = 0.0f;
    calculateFinalValues(&v, 1, false);
    return v;
}

void Param::calculateSampleAccurateValues(float* values, int count)
{
    calculateFinalValues(values, count, timeline.rate() == AudioParam::Rate::ARate);
}

void Param::advanceSampleAccurateValues(float* values, int count)
{
    const std::uint64_t frame = graph.clock().currentFrame();
    if (timeline.rate() == AudioParam::Rate::ARate)
        timeline.aValues(frame, values, count);
    else
        vec::vfill(timeline.kValue(frame), values, count);
    for (Output* o : renderingOutputs)
        o->node.advanceOrProcess();
}

void Param::calculateFinalValues(float* values, int count, bool sampleAccurate)
{
    const std::uint64_t frame = graph.clock().currentFrame();
    if (sampleAccurate)
        timeline.aValues(frame, values, count);
    else
        vec::vfill(timeline.kValue(frame), values, count);
    if (renderingOutputs.empty())
        return;

    // At k-rate only the first value gets each input's first frame added; the fill further down
    // then copies that sum to all count slots.
    const int n = sampleAccurate ? count : 1;
    for (Output* o : renderingOutputs) {
        const Bus& bus = o->pull();
        // A mono input is added only when not silent; any other input mixes channels 0 and 1 at
        // half weight each.
        if (bus.numberOfChannels() == 1) {
            if (!bus.channel(0).isSilent())
                vec::vadd(values, bus.channel(0).data(), values, n);
        } else {
            vec::vsma(bus.channel(0).data(), 0.5f, values, values, n);
            vec::vsma(bus.channel(1).data(), 0.5f, values, values, n);
        }
    }
    if (!sampleAccurate)
        vec::vfill(values[0], values, count);
    const float def = timeline.defaultValue();
    const float lo = timeline.minValue();
    const float hi = timeline.maxValue();
    for (int i = 0; i < count; ++i) {
        float v = values[i];
        // NaN falls back to the default before clamping; a sum of 30000 on a [-24000, 24000] range
        // becomes 24000.
        if (std::isnan(v))
            v = def;
        values[i] = std::clamp(v, lo, hi);
    }
}

} // namespace tv8::wa
