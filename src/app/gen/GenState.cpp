// Idea generator: making its state, putting state in place or forgetting it, and the user's
// mood settings, as sliders and as the small settings object the session and the project carry.
// Every function here runs with the hub's lock held.
#include "app/gen/Gen.h"

#include <cmath>

#include "app/genmath/GenIdea.h"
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

Gen::Gen(Hub& hub_, Transport& transport_, Mix& mix_, Input& input_)
    : hub(hub_), transport(transport_), mix(mix_), input(input_) {}

Gen::~Gen() = default;

const Gen::GenState& Gen::cur() const
{
    static const GenState none;
    return genState ? *genState : none;
}

void Gen::putOpen(bool open)
{
    genEnsure();
    genState->open = open;
}

void Gen::putStatus(std::string status)
{
    genEnsure();
    genState->status = std::move(status);
}

void Gen::putDev(std::map<std::string, bool> dev)
{
    genEnsure();
    genState->dev = std::move(dev);
}

void Gen::putVars(std::vector<gen::VarPick> vars)
{
    genEnsure();
    genState->vars = std::move(vars);
}

void Gen::putSelected(int index)
{
    genEnsure();
    genState->selected = index;
}

void Gen::putPlaying(int index)
{
    genEnsure();
    genState->playing = index;
}

void Gen::putVal(double val)
{
    genEnsure();
    genState->val = val;
}

void Gen::putEn(double en)
{
    genEnsure();
    genState->en = en;
}

void Gen::forget()
{
    genPreview.reset();
    genState.reset();
    genProj.reset();
}

void Gen::genEnsure()
{
    if (!genState)
        genState = std::make_unique<GenState>();
}

void Gen::genSetVal(double value)
{
    genEnsure();
    if (genState->open)
        setMood(genState->val, value);
}

void Gen::genSetEn(double value)
{
    genEnsure();
    if (genState->open)
        setMood(genState->en, value);
}

json::Value Gen::genSettingsJson() const
{
    json::Value out;
    out.set("val", json::numberValue(genState ? genState->val : 0));
    out.set("en", json::numberValue(genState ? genState->en : 0));
    return out;
}

void Gen::genSettingsFromJson(const json::Value& settings)
{
    genEnsure();
    readMood(settings, "val", genState->val);
    readMood(settings, "en", genState->en);
}

} // namespace tv8::app
