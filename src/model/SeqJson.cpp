/*
 * Writes the engine state as a nested JSON object with playback, gate and clockDivider groups plus
 * the running flag, copying every number as it is.
 */
#include "model/SeqCore.h"

#include <utility>

// The engine state as JSON, for the hub's state snapshot. There is no reader.
namespace tv8::seq {

json::Value toJson(const EngineState& s) {
    json::Value pb;
    pb.set("currentSequenceNumber", json::numberValue(s.playback.currentSequenceNumber));
    pb.set("n", json::numberValue(s.playback.n));
    pb.set("currentStepIndex", json::numberValue(s.playback.currentStepIndex));
    pb.set("passesPlayed", json::numberValue(s.playback.passesPlayed));
    // queuedSequence is always written, using a default Value when empty, while pendingEnter is
    // left out when empty. So the two keys show emptiness in different ways.
    pb.set("queuedSequence", s.playback.queuedSequence ? json::numberValue(*s.playback.queuedSequence) : json::Value{});
    if (s.playback.pendingEnter) pb.set("pendingEnter", json::numberValue(*s.playback.pendingEnter));

    json::Value gate;
    gate.set("gateOn", json::boolValue(s.gate.gateOn));
    gate.set("gateTimeCount", json::numberValue(s.gate.gateTimeCount));

    json::Value div;
    div.set("divCount", json::numberValue(s.clockDivider.divCount));

    json::Value out;
    out.set("playback", std::move(pb));
    out.set("gate", std::move(gate));
    out.set("clockDivider", std::move(div));
    out.set("running", json::boolValue(s.running));
    return out;
}

} // namespace tv8::seq
