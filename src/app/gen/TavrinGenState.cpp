// Idea generator: making its state and the user's mood settings, as sliders and as the
// small settings object the session and the project carry.
// Every function here runs with the hub's lock held.
#include <cmath>

#include "app/base/Tavrin.h"
#include "app/gen/IdeaState.h"
#include "model/ScriptNumber.h"

namespace tv8::app {

namespace {

// A slider value -100..100 as a mood value; halves round up. NaN keeps the old value.
void setMood(double& field, double slider)
{
    if (std::isnan(slider))
        return;
    const double r = std::fmin(100.0, std::fmax(-100.0, model::jsRound(slider)));
    field = r / 100 + 0.0; // -0 (from -0.4) is stored as 0
}

void readMood(const json::Value& settings, const char* key, double& field)
{
    const json::Value* v = settings.get(key);
    if (v && v->kind == json::Kind::Number && !std::isnan(v->num))
        field = std::fmin(1.0, std::fmax(-1.0, v->num)) + 0.0;
}

} // namespace

void Tavrin::genEnsure()
{
    if (!idea->genState)
        idea->genState = std::make_shared<GenState>();
}

void Tavrin::genSetVal(double value)
{
    genEnsure();
    if (idea->genState->open)
        setMood(idea->genState->val, value);
}

void Tavrin::genSetEn(double value)
{
    genEnsure();
    if (idea->genState->open)
        setMood(idea->genState->en, value);
}

json::Value Tavrin::genSettingsJson() const
{
    json::Value out;
    out.set("val", json::numberValue(idea->genState ? idea->genState->val : 0));
    out.set("en", json::numberValue(idea->genState ? idea->genState->en : 0));
    return out;
}

void Tavrin::genSettingsFromJson(const json::Value& settings)
{
    genEnsure();
    readMood(settings, "val", idea->genState->val);
    readMood(settings, "en", idea->genState->en);
}

} // namespace tv8::app
