// Automation parameters and lanes: the sixteen automatable knobs, the shown lanes with their
// colours and modes, painting and recording lane values into the patterns, and playing them
// back step by step onto the knobs and, for pad lanes, onto the other slots' pads.
// Every function here runs with the hub's lock held (initAutomationParams inside the
// constructor).
#include "app/automation/Automation.h"

#include <cmath>
#include <utility>

#include "app/base/Knobs.h"
#include "app/base/Hub.h"
#include "app/input/Input.h"
#include "app/slots/SlotSounds.h"
#include "app/transport/Transport.h"
#include "model/NotePitch.h"
#include "sounds/PadMap.h"
#include "sounds/SlotSound.h"

namespace tv8::app {

namespace {

// Name and label of the automated drum-echo knobs, in listing order.
constexpr std::pair<const char*, const char*> kEchoRows[] = {
    {"Div", "DIV"}, {"Fb", "FDBK"}, {"Tone", "TONE"}, {"Wow", "WOW"}, {"Wet", "WET"}, {"On", "ON"},
};

constexpr double kHueSpacing = 40;   // degrees a new lane keeps from the others
constexpr double kHueMove = 47;      // degrees a crowded hue moves on
// After this many moves the last hue is kept even if it is still within kHueSpacing of another
// lane, so adding a lane always ends.
constexpr int kHueTries = 24;
// Used only while REC is armed: a lane captured less than this long ago is not overwritten by
// playback, so a value just recorded is not fought by the pattern's older one.
constexpr double kRecordHoldMs = 250; // playback leaves a lane alone after a REC write

// Lane steps are counted 1..16 here and must be whole: 3.5, 0, 17 and NaN all fail, and callers
// subtract 1 to index the sixteen points.
bool isLaneStep(double step)
{
    return step >= 1 && step <= 16 && std::floor(step) == step;
}

// Pattern n of the list, when n names one of the sixteen.
model::Pattern* patternAt(model::PatternRow* row, double n)
{
    // A null list or an n above 16 gives null before isPatternNumber is asked.
    if (!row || n > 16 || !model::isPatternNumber(*row, n))
        return nullptr;
    // Pattern numbers start at 1, so pattern 1 is element 0.
    return (*row)[static_cast<std::size_t>(n) - 1].get();
}

// Removes a lane's values from a pattern. An entry read from a file with members of its
// own keeps them, with no points left, so that writing the pattern back loses nothing.
void dropLaneData(model::Pattern& p, const std::string& id)
{
    model::AutoLaneData* data = p.autoLane(id);
    if (!data)
        return;
    // Only a non-empty object of extra members keeps the entry; anything else erases it outright.
    if (data->extra.kind == json::Kind::Object && !data->extra.obj.empty())
        data->points = {};
    else
        p.eraseAutoLane(id);
}

// Maps v onto 0..1 of the knob's range: a knob from -1 to 1 at 0.5 gives 1.5 / 2 = 0.75, and
// values outside the range clamp to 0 or 1. The caller must make sure max exceeds min, as
// captureAutomation does.
double normalised(double v, const Knob& k)
{
    // knobClamp keeps a NaN, which the lane then holds as no number.
    return knobClamp((v - k.min) / (k.max - k.min), 0, 1);
}

} // namespace

// Holds references only, so the hub and its parts must outlive this object.
Automation::Automation(Hub& hub_, Knobs& knobs_, Transport& transport_, SlotSounds& slotSounds_, Input& input_)
    : hub(hub_), knobs(knobs_), transport(transport_), slotSounds(slotSounds_), input(input_) {}

// ------ Parameters

void Automation::initAutomationParams()
{
    auto add = [this](const std::string& id, const std::string& label, const std::string& group,
                      const std::string& shortName) {
        Knob* k = knobs.knob(id);
        // Ids with no knob in the registry are skipped, so they get no parameter and no capture.
        if (!k)
            return;
        addParam(model::AutoParam{id, label, group, group + " " + label, shortName, k});
        // The knob's existing apply runs first and the value is then offered for capture; the old
        // function is moved into the closure so the chain keeps it.
        k->apply = [this, id, k, previous = std::move(k->apply)](double v) {
            if (previous)
                previous(v);
            captureAutomation(id, *k, v);
        };
    };

    add("knobPitchBend", "BEND", "PERF", "PB");
    add("knobModWheel", "MOD WHEEL", "PERF", "MW");
    for (const auto& [name, label] : kEchoRows)
        add(std::string("knobDrumEcho") + name, label, "DRUM DELAY", std::string("DD") + label[0]);
    for (int pad = 0; pad < 4; ++pad) {
        const std::string group = synths::kPadTitles[static_cast<std::size_t>(pad)];
        auto dir = [pad](int d) {
            // Each pad owns four consecutive direction names, so pad 2 reads entries 8 to 11.
            return std::string(synths::kPadDirNames[static_cast<std::size_t>(pad * 4 + d)]);
        };
        // The X knob pairs left and right, the Y knob down and up; short names take the pad
        // title's first two characters plus X or Y.
        add(synths::padKnobId(pad, false), dir(synths::kPadDirLeft) + " / " + dir(synths::kPadDirRight),
            group, group.substr(0, 2) + "X");
        add(synths::padKnobId(pad, true), dir(synths::kPadDirDown) + " / " + dir(synths::kPadDirUp),
            group, group.substr(0, 2) + "Y");
    }
}

void Automation::addParam(const model::AutoParam& param)
{
    // A re-registered id keeps its first place in the order while its entry is replaced.
    if (!autoParams.count(param.id))
        autoParamOrder.push_back(param.id);
    autoParams[param.id] = param;
}

// ------ Lanes

model::AutoLane* Automation::findLane(const std::string& id)
{
    // The returned pointer points into laneList, so it is invalid once lanes are added or removed.
    for (model::AutoLane& lane : laneList)
        if (lane.param == id)
            return &lane;
    return nullptr;
}

bool Automation::addAutomationLane(const std::string& id)
{
    if (!autoParams.count(id) || findLane(id))
        return false;
    double hue = std::floor(hub.random() * 360);
    // The first lane takes its random hue as it is; later ones are moved on until clear of the
    // others or out of tries.
    if (!laneList.empty())
        for (int move = 0; move < kHueTries; ++move) {
            bool crowded = false;
            for (const model::AutoLane& l : laneList)
                if (std::fabs(std::fmod(hue - l.hue + 540, 360) - 180) < kHueSpacing)
                    crowded = true;
            if (!crowded)
                break;
            hue = std::fmod(hue + kHueMove, 360);
        }
    // lastWrite 0 marks a lane never captured.
    laneList.push_back(model::AutoLane{id, "step", 0, hue, "hsl(" + json::jsNumber(hue) + ", 72%, 62%)"});
    hub.hooks.renderAutoLanes();
    return true;
}

void Automation::removeAutomationLane(const std::string& id)
{
    for (auto it = laneList.begin(); it != laneList.end(); ++it)
        if (it->param == id) {
            // Only the first lane with this id is erased.
            laneList.erase(it);
            break;
        }
    // The values go from every pattern of the edited list that has automation, whether or not a
    // lane was shown.
    if (hub.viewSong)
        for (const auto& p : *hub.viewSong)
            if (p && p->hasAutomation)
                dropLaneData(*p, id);
    hub.hooks.renderAutoLanes();
}

void Automation::toggleLaneMode(const std::string& id)
{
    if (model::AutoLane* lane = findLane(id))
        lane->mode = lane->mode == "smooth" ? "step" : "smooth";
    hub.hooks.renderAutoLanes();
}

void Automation::putLane(model::AutoLane lane)
{
    laneList.push_back(std::move(lane));
}

void Automation::clearLanes()
{
    laneList.clear();
}

// ------ Lane data of the edited list

model::AutoLaneData* Automation::laneData(double n, const std::string& id)
{
    model::Pattern* p = patternAt(hub.viewSong, n);
    return p ? p->autoLane(id) : nullptr;
}

model::AutoLaneData* Automation::ensureLaneData(double n, const std::string& id)
{
    model::Pattern* p = patternAt(hub.viewSong, n);
    return p ? &p->ensureAutoLane(id) : nullptr;
}

bool Automation::laneHasData(double n, const std::string& id)
{
    const model::AutoLaneData* data = laneData(n, id);
    // An entry whose points are all empty, such as one kept by dropLaneData, counts as no data.
    if (!data)
        return false;
    for (const auto& point : data->points)
        if (point)
            return true;
    return false;
}

void Automation::paintLanePointIn(const std::string& id, double n, int step, double value)
{
    // Steps here run 0..15, unlike the 1..16 of isLaneStep.
    if (step < 0 || step > 15)
        return;
    model::AutoLaneData* data = ensureLaneData(n, id);
    if (!data)
        return;
    // The value is stored as given, with no clamping.
    data->points[static_cast<std::size_t>(step)] = value;
    hub.hooks.updateAutoLaneVisual(id, false);
}

void Automation::clearAutomationLaneIn(const std::string& id, double n)
{
    model::Pattern* p = patternAt(hub.viewSong, n);
    if (!p)
        return;
    // Only patterns flagged hasAutomation are searched; the view redraws either way.
    if (p->hasAutomation)
        dropLaneData(*p, id);
    hub.hooks.updateAutoLaneVisual(id, false);
}

void Automation::paintLanePoint(const std::string& id, int step, double value)
{
    paintLanePointIn(id, autoViewNum(), step, value);
}

void Automation::clearAutomationLane(const std::string& id)
{
    clearAutomationLaneIn(id, autoViewNum());
}

double Automation::autoViewNum()
{
    // Once the engine's state exists its current pattern is used, else the edited one.
    return transport.engineState() ? transport.engineState()->playback.currentSequenceNumber : hub.editingSeq;
}

// ------ Recording

void Automation::automationTouch(const std::string& id, bool on)
{
    // Letting go only forgets the hold and writes nothing.
    if (!on) {
        touchedIds.erase(id);
        return;
    }
    touchedIds.insert(id);
    const auto it = autoParams.find(id);
    if (it != autoParams.end() && it->second.knob)
        captureAutomation(id, *it->second.knob, it->second.knob->value);
}

void Automation::automationWriteTouched()
{
    // Each call writes every held knob's present value at the transport's current step, so a knob
    // held still keeps filling the steps this is called on.
    for (const std::string& id : touchedIds) {
        const auto it = autoParams.find(id);
        if (it != autoParams.end() && it->second.knob)
            captureAutomation(id, *it->second.knob, it->second.knob->value);
    }
}

void Automation::captureAutomation(const std::string& id, Knob& k, double v)
{
    // Set while playback moves a knob, so the wrapped apply does not record playback's own values
    // back into the lane.
    if (hub.applyingAutomation)
        return;
    model::AutoLane* lane = findLane(id);
    if (!lane) {
        // Moving a pad while recording is how its lane comes to exist; other controls
        // need a lane shown first.
        if (!(input.recArmed() && transport.seqRunning() && slotSounds.isPadKnob(id)) || !addAutomationLane(id))
            return;
        // Looked up again, as addAutomationLane only reports success.
        lane = findLane(id);
    }
    // Stamped before the running and REC checks, so even a change that is not recorded holds
    // playback off for kRecordHoldMs while REC is armed.
    lane->lastWrite = hub.loop.wallBase + std::floor(hub.loop.time());
    if (!transport.seqRunning())
        return;
    // With REC armed every change is recorded, MIDI included; without it only a held
    // control writes.
    if (!input.recArmed() && !touchedIds.count(id))
        return;
    const seq::Playback& pb = transport.engineState()->playback;
    // A positive range is required, which also keeps normalised from dividing by zero.
    if (!isLaneStep(pb.currentStepIndex) || !(k.max - k.min > 0))
        return;
    const double n = pb.currentSequenceNumber;
    model::AutoLaneData* data = ensureLaneData(n, id);
    if (!data)
        return;
    // Judged before the write, so the view learns whether this is the lane's first value in the
    // pattern.
    const bool first = !laneHasData(n, id);
    // Transport step 5 fills points[4].
    data->points[static_cast<std::size_t>(pb.currentStepIndex) - 1] = normalised(v, k);
    // Only the shown pattern is redrawn.
    if (n == autoViewNum())
        hub.hooks.updateAutoLaneVisual(id, first);
}

// ------ Playback

void Automation::applyAutomationForStep(double n, double step)
{
    // The unsigned cast turns a negative slot into a huge number, so only slots 0..3 pass.
    if (laneList.empty() || !isLaneStep(step) || static_cast<unsigned>(hub.activeSlot) >= 4u)
        return;
    const double nowMs = hub.loop.wallBase + std::floor(hub.loop.time());
    // Values are read from the active slot's playing list, not the edited one.
    model::Pattern* p = patternAt(&hub.tv8PlaySong(hub.slots[static_cast<std::size_t>(hub.activeSlot)]), n);
    if (!p)
        return;
    // A copy: apply functions may add or remove lanes.
    const std::vector<model::AutoLane> shown = laneList;
    for (const model::AutoLane& lane : shown) {
        const auto it = autoParams.find(lane.param);
        if (it == autoParams.end() || !it->second.knob)
            continue;
        const model::AutoLaneData* data = p->autoLane(lane.param);
        if (!data)
            continue;
        // E.g. a lane written at 1000 ms is skipped on a step at 1200 ms and applied again from
        // 1250 ms on; a lane never written (lastWrite 0) is never skipped here.
        if (input.recArmed() && lane.lastWrite != 0 && nowMs - lane.lastWrite < kRecordHoldMs)
            continue;
        // A knob a view holds is left to the hand.
        if (touchedIds.count(lane.param))
            continue;
        // The point index is 0-based, one less than the step; the mode chooses holding or gliding,
        // and an empty result leaves the knob alone.
        const auto v = model::automationValueAtStep(data->points, lane.mode, static_cast<int>(step) - 1);
        if (!v)
            continue;
        Knob& k = *it->second.knob;
        // The listener hears the normalised value before the knob moves.
        if (hub.playedHook) {
            Hub::PlayedEvent e;
            e.kind = Hub::PlayedEvent::AutomationValue;
            e.slot = hub.activeSlot;
            e.time = transport.lastTickTime();
            e.value = *v;
            e.text = lane.param;
            hub.playedHook(e);
        }
        hub.applyingAutomation = true;
        // Denormalised: on a -1..1 knob, 0.75 becomes -1 + 2 * 0.75 = 0.5.
        k.set(k.min + (k.max - k.min) * *v, false);
        hub.applyingAutomation = false;
        // Reported after the flag is cleared.
        hub.hooks.knobChanged(k);
    }
}

void Automation::tv8BackgroundAutomation(double n)
{
    // NaN fails both bounds.
    if (!(n >= 1 && n <= 16) || laneList.empty())
        return;
    for (int k = 0; k < 4; ++k) {
        TavrinSlot& slot = hub.slots[static_cast<std::size_t>(k)];
        // The active slot is handled by applyAutomationForStep; switched-off slots are skipped.
        if (k == hub.activeSlot || slot.off)
            continue;
        // Each slot has its own step position, read from the transport.
        const double step = transport.tv8SlotStepAt(k);
        if (!isLaneStep(step))
            continue;
        model::Pattern* p = patternAt(&hub.tv8PlaySong(slot), n);
        if (!p)
            continue;
        for (const model::AutoLane& lane : laneList) {
            int pad = 0;
            bool yAxis = false;
            // Only lanes of pad knobs play in the background; padOfKnob gives the pad and its
            // axis.
            if (!slotSounds.padOfKnob(lane.param, pad, yAxis))
                continue;
            const model::AutoLaneData* data = p->autoLane(lane.param);
            if (!data)
                continue;
            if (const auto v = model::automationValueAtStep(data->points, lane.mode, static_cast<int>(step) - 1))
                slotSounds.padMovedIn(k, pad, yAxis, 2 * *v - 1);
        }
    }
}

} // namespace tv8::app
