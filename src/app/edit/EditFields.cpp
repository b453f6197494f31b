// Pattern field editing and the KEY: the edited pattern's settings stepped within fixed
// bounds, the global key root and scale, and the pitch classes and snapping that the
// piano roll and the variation tools fit notes with.
// Every function here runs with the hub's lock held.
#include "app/edit/Edit.h"

#include <climits>
#include <cmath>

#include "app/base/Hub.h"
#include "app/input/Input.h"
#include "model/NotePitch.h"
#include "model/ScriptNumber.h"
#include "model/StepPitch.h"

namespace tv8::app {

namespace {

// The scale table's entry for a key scale, or null; the cast is undefined outside int.
const std::vector<int>* scaleOf(double scale)
{
    if (!(scale >= INT_MIN && scale <= INT_MAX) || std::floor(scale) != scale)
        return nullptr;
    const auto it = seq::kScaleIntervals.find(static_cast<int>(scale));
    return it == seq::kScaleIntervals.end() ? nullptr : &it->second;
}

// The pattern field edits write to, or null when the selected pattern names none.
model::Pattern* editedPattern(Hub& hub)
{
    model::PatternRow& row = hub.tv8ViewSong(hub.slots[static_cast<std::size_t>(hub.activeSlot)]);
    return model::isPatternNumber(row, hub.editingSeq) ? row[static_cast<std::size_t>(hub.editingSeq) - 1].get()
                                                 : nullptr;
}

double* fieldOf(model::Pattern& p, const std::string& name)
{
    if (name == "start")
        return &p.start;
    if (name == "length")
        return &p.length;
    if (name == "loop")
        return &p.loop;
    if (name == "next")
        return &p.next;
    if (name == "octaveSpan")
        return &p.part.octaveSpan;
    if (name == "noteOffset")
        return &p.part.noteOffset;
    if (name == "gateLength")
        return &p.part.gateLength;
    if (name == "scale")
        return &p.part.scale;
    return nullptr;
}

} // namespace

Edit::Edit(Hub& hub_, Transport& transport_, Selection& selection_, Input& input_)
    : hub(hub_), transport(transport_), selection(selection_), input(input_) {}

// ------ Fields

const std::map<std::string, std::pair<double, double>>& Edit::BOUNDS()
{
    static const std::map<std::string, std::pair<double, double>> bounds = {
        {"start", {1, 16}},     {"length", {1, 16}},     {"loop", {0, 15}},         {"next", {1, 16}},
        {"octaveSpan", {1, 4}}, {"noteOffset", {-12, 12}}, {"gateLength", {1, 48}},
    };
    return bounds;
}

double Edit::getFieldValue(const model::Pattern& pattern, const std::string& name)
{
    if (name == "direction")
        return pattern.direction;
    const double* f = fieldOf(const_cast<model::Pattern&>(pattern), name);
    return f ? *f : NAN;
}

void Edit::setFieldValue(model::Pattern& pattern, const std::string& name, double value)
{
    if (double* f = fieldOf(pattern, name))
        *f = value;
}

void Edit::bumpField(const std::string& name, double delta)
{
    const auto b = BOUNDS().find(name);
    model::Pattern* p = editedPattern(hub);
    if (b == BOUNDS().end() || !p)
        return;
    const double v = getFieldValue(*p, name) + delta;
    setFieldValue(*p, name, model::jsMax(b->second.first, model::jsMin(b->second.second, v)));
    hub.hooks.renderSeqParams();
    hub.hooks.renderSteps();
    if (name == "start" || name == "length")
        hub.hooks.renderStepMods();
    if (name == "next")
        hub.renderBank();
}

void Edit::setScale(double scale)
{
    model::Pattern* p = editedPattern(hub);
    if (!p)
        return;
    p->part.scale = scale;
    hub.hooks.renderSeqParams();
    hub.hooks.renderSteps();
}

void Edit::setSelectedStepValue(double value)
{
    model::Pattern* p = editedPattern(hub);
    // A grid value that is not a number would reach the step rules as a pitch.
    if (!p || !std::isfinite(value) || !(hub.selectedStep >= 1 && hub.selectedStep <= 16) ||
        std::floor(hub.selectedStep) != hub.selectedStep)
        return;
    p->part.steps[static_cast<std::size_t>(hub.selectedStep) - 1] = value;
    hub.hooks.renderSteps();
    input.advanceSelectedStep();
}

// ------ KEY

bool Edit::keyOn() const
{
    return scaleOf(keyScaleIndex) != nullptr;
}

std::vector<double> Edit::keyPcsOf(const model::Pattern& pattern) const
{
    std::vector<double> out;
    const std::vector<int>* iv = scaleOf(keyScaleIndex);
    if (!iv)
        return out;
    for (const int i : *iv)
        out.push_back(model::jsRem(model::jsRem(i + keyRootPc - pattern.part.noteOffset, 12) + 12, 12));
    return out;
}

double Edit::inKey(const model::Pattern& pattern, double pitch) const
{
    const double off = pattern.part.noteOffset;
    return model::tv8ScaleQ(pitch + off, pattern.part.scale) - off;
}

void Edit::setKey(double root, double scale)
{
    const double r = model::jsRem(model::jsRem(model::jsRound(root), 12) + 12, 12);
    // A root that is not a number keeps the key's root rather than losing it.
    if (!std::isnan(r))
        keyRootPc = r;
    keyScaleIndex = scaleOf(scale) ? scale : 0;
    hub.renderAll();
    hub.sessionSave();
}

void Edit::putKey(double root, double scale)
{
    keyRootPc = root;
    keyScaleIndex = scale;
}

} // namespace tv8::app
