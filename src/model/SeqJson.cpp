#include "model/SeqCore.h"

#include <utility>

// The engine state as JSON, for the hub's state snapshot. There is no reader.
namespace tv8::seq {

namespace {

json::Value num(double x) {
    json::Value v;
    v.kind = json::Kind::Number;
    v.num = x;
    return v;
}

json::Value boolean(bool b) {
    json::Value v;
    v.kind = json::Kind::Bool;
    v.b = b;
    return v;
}

} // namespace

json::Value toJson(const EngineState& s) {
    json::Value pb;
    pb.set("currentSequenceNumber", num(s.playback.currentSequenceNumber));
    pb.set("n", num(s.playback.n));
    pb.set("currentStepIndex", num(s.playback.currentStepIndex));
    pb.set("passesPlayed", num(s.playback.passesPlayed));
    pb.set("queuedSequence", s.playback.queuedSequence ? num(*s.playback.queuedSequence) : json::Value{});
    if (s.playback.pendingEnter) pb.set("pendingEnter", num(*s.playback.pendingEnter));

    json::Value gate;
    gate.set("gateOn", boolean(s.gate.gateOn));
    gate.set("gateTimeCount", num(s.gate.gateTimeCount));

    json::Value div;
    div.set("divCount", num(s.clockDivider.divCount));

    json::Value out;
    out.set("playback", std::move(pb));
    out.set("gate", std::move(gate));
    out.set("clockDivider", std::move(div));
    out.set("running", boolean(s.running));
    return out;
}

} // namespace tv8::seq
