// Panel knobs: pitch bend, mod wheel and the six drum tape-echo knobs, the restored
// performance state, the echo's time refresh and the instrument master level.
// Every function here runs with the hub's lock held (initPanel inside the constructor).
#include "app/slots/Panel.h"

#include <cmath>

#include "app/base/Knob.h"
#include "app/base/Knobs.h"
#include "app/base/NumberText.h"
#include "app/base/Hub.h"
#include "model/ScriptNumber.h"

namespace tv8::app {

namespace {

constexpr const char* kDivLabels[6] = {"1/4", "1/8.", "1/8", "1/8T", "1/16", "1/16T"};

std::string bendText(double v)
{
    return json::jsNumber(model::jsRound(v * 200)) + " ct";
}

std::string divisionText(double v)
{
    const double r = model::jsRound(v);
    // Written as "within" so that NaN gives "?".
    if (r >= 0 && r < 6)
        return kDivLabels[static_cast<int>(r)];
    return "?";
}

std::string onText(double v)
{
    return v > 0.5 ? "on" : "off";
}

// The five knobs that carry an echo setting, in registration order.
struct EchoKnob {
    EchoOp op;
    const char* name;
    double def;
    double max;
};
constexpr EchoKnob kEchoKnobs[] = {
    {EchoOp::DivisionIndex, "Div", 4, 5},
    {EchoOp::Feedback, "Fb", 0.3, 1},
    {EchoOp::Tone, "Tone", 0.5, 1},
    {EchoOp::Wow, "Wow", 0.35, 1},
    {EchoOp::Wet, "Wet", 0.28, 1},
};

bool knobOn(const Knob* k)
{
    return k && k->value > 0.5;
}

} // namespace

Panel::Panel(Hub& hub_, Knobs& knobs_)
    : hub(hub_), knobs(knobs_) {}

void Panel::initPanel()
{
    if (const auto wheel = hub.store.getItem("v3-bench:modWheel")) {
        const double n = model::parseFloatJs(*wheel);
        if (n > 0)
            wheelPercent = model::jsRound(model::jsMin(1, n) * 100);
    }
    if (const auto pedal = hub.store.getItem("v3-bench:sustainPedal"); pedal && *pedal == "1")
        pedalDown = true;

    knobs.makeKnob("knobPitchBend", -1, 1, 0, 0, bendText, [this](double v) { sendBendNorm(v); });
    Knob& wheel = knobs.makeKnob("knobModWheel", 0, 1, 0, 0, fmtPct, [this](double v) {
        wheelPercent = model::jsRound(100 * v);
        sendModWheel(v, false);
    });
    wheel.value = knobClamp(wheelPercent / 100, wheel.min, wheel.max);

    for (const EchoKnob& e : kEchoKnobs) {
        const std::string name = e.name;
        const EchoOp op = e.op;
        knobs.makeKnob("knobDrumEcho" + name, 0, e.max, hub.saved("drumEcho" + name, e.def), 0,
                 op == EchoOp::DivisionIndex ? divisionText : fmtPct, [this, op, name](double v) {
                     double sent = v;
                     if (op == EchoOp::Wet && !knobOn(knobs.knob("knobDrumEchoOn")))
                         sent = 0;
                     if (hub.audioStarted)
                         hub.port.drumEcho(op, sent);
                     hub.persist("drumEcho" + name, v);
                 });
    }
    knobs.makeKnob("knobDrumEchoOn", 0, 1, hub.saved("drumEchoOn", 0), 1, onText, [this](double v) {
        if (hub.audioStarted) {
            const Knob* wet = knobs.knob("knobDrumEchoWet");
            hub.port.drumEcho(EchoOp::Wet, v > 0.5 && wet ? wet->value : 0);
        }
        hub.persist("drumEchoOn", v);
    });

    masterPercent = model::jsRound(hub.saved("instrumentMaster", 100));
}

void Panel::applyEchoTimes()
{
    if (hub.audioStarted)
        hub.port.drumEcho(EchoOp::ApplyTime, 0);
}

void Panel::setInstrumentMaster(double v)
{
    // A NaN or an infinity would silence or blow up the four slots and be stored for good.
    if (!std::isfinite(v))
        return;
    masterPercent = v;
    if (hub.audioStarted)
        hub.port.gain(GainNode::InstrumentMaster, 0, ParamOp::SetTargetAtTime, v / 100,
                      hub.port.currentTime(), 0.01);
    hub.persist("instrumentMaster", v);
}

// ------ Performance controls

// The ranges clamp as Math.min(hi, Math.max(lo, v)) does: a NaN stays a NaN, which the host
// then ignores.
void Panel::sendBendNorm(double x)
{
    if (hub.audioStarted)
        hub.port.synthPost(hub.activeSlot, SlotMessage{.kind = SlotMessage::PitchBend,
                                                       .value = model::jsMin(1, model::jsMax(-1, x))});
}

void Panel::releaseBend()
{
    knobs.setKnobById("knobPitchBend", 0);
}

void Panel::sendModWheel(double x, bool noPersist)
{
    if (hub.audioStarted)
        hub.port.synthPost(hub.activeSlot, SlotMessage{.kind = SlotMessage::ModWheel,
                                                       .value = model::jsMin(1, model::jsMax(0, x))});
    if (!noPersist)
        hub.persist("modWheel", x);
}

void Panel::setSustain(bool down, bool noPersist)
{
    pedalDown = down;
    if (hub.audioStarted)
        hub.port.synthPost(hub.activeSlot, SlotMessage{.kind = SlotMessage::Sustain, .value = down ? 1.0 : 0.0});
    if (!noPersist)
        hub.persist("sustainPedal", std::string(down ? "1" : "0"));
}

} // namespace tv8::app
