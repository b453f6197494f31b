// Pattern transforms and the sequencer clipboard: the clip of a pattern, COPY and PASTE over
// the pattern selection, copy to all, and the grid and drum transforms of the edited pattern
// (the sets copy between their rows with the clips made here). Every write of a clip into a
// pattern is one lens undo step, so UNDO gives that pattern's notes and lens back.
// Every function here runs with the hub's lock held.
#include "app/edit/Edit.h"

#include <cmath>

#include "app/base/Hub.h"
#include "app/transport/Selection.h"
#include "model/NotePitch.h"
#include "model/SeqCore.h"
#include "model/StepPitch.h"

namespace tv8::app {

namespace {

constexpr double kForward = 3;

json::Value number(double x)
{
    return json::numberValue(x);
}

// A member of the clip's settings, or the fallback when the clip has no such number.
double setting(const json::Value& settings, const char* key, double fallback)
{
    const json::Value* v = settings.kind == json::Kind::Object ? settings.get(key) : nullptr;
    return v && v->kind == json::Kind::Number ? v->num : fallback;
}

// Pattern n of the list, when n names one of the sixteen.
model::Pattern* patternOf(model::PatternRow* row, double n)
{
    if (!row || n > 16 || !model::isPatternNumber(*row, n))
        return nullptr;
    return (*row)[static_cast<std::size_t>(n) - 1].get();
}

} // namespace

// ------ Clips

Edit::PatternClip Edit::clipOf(model::Pattern& p)
{
    PatternClip clip;
    clip.steps = p.part.steps;
    clip.velocities = p.part.velocities;
    clip.accents = p.part.accents;
    clip.slides = p.part.slides;
    clip.notes = model::cloneNotes(p.part.notes);

    const model::Xf& lens = seq::xfPeek(p);
    json::Value xf;
    xf.kind = json::Kind::Object;
    xf.set("density", number(lens.density));
    xf.set("prob", number(lens.prob));
    xf.set("seed", number(lens.seed));
    xf.set("div", number(lens.div));

    json::Value& s = clip.settings;
    s.kind = json::Kind::Object;
    s.set("start", number(p.start));
    s.set("length", number(p.length));
    s.set("loop", number(p.loop));
    s.set("direction", number(p.direction));
    s.set("xf", std::move(xf));
    s.set("scale", number(p.part.scale));
    s.set("octaveSpan", number(p.part.octaveSpan));
    s.set("noteOffset", number(p.part.noteOffset));
    s.set("gateLength", number(p.part.gateLength));

    clip.automation = p.automation;
    return clip;
}

void Edit::pasteClipInto(const PatternClip& clip, model::Pattern& p)
{
    const json::Value& s = clip.settings;
    static const json::Value kNone;
    const json::Value* xfValue = s.kind == json::Kind::Object ? s.get("xf") : nullptr;
    const json::Value& xf = xfValue ? *xfValue : kNone;
    const double density = setting(xf, "density", 100);
    const double seed = setting(xf, "seed", 1);
    const double div = setting(xf, "div", 0);
    const bool neutral = density == 100 && setting(xf, "prob", 100) == 100 && seed == 1 && div <= 1;

    seq::xfOp(
        p,
        [&] {
            model::Part& part = p.part;
            part.steps = clip.steps;
            part.velocities = clip.velocities;
            part.accents = clip.accents;
            part.slides = clip.slides;
            part.notes = model::cloneNotes(clip.notes);
            part.usesNotes = true;
            p.start = setting(s, "start", p.start);
            p.length = setting(s, "length", p.length);
            p.loop = setting(s, "loop", p.loop);
            // A paste always plays forward and every note on every pass.
            p.direction = kForward;
            if (p.xf || !neutral) {
                model::Xf& lens = seq::xfOf(p);
                lens.density = density;
                lens.prob = 100;
                lens.seed = seed;
                lens.div = div;
            }
            part.scale = setting(s, "scale", part.scale);
            part.octaveSpan = setting(s, "octaveSpan", part.octaveSpan);
            part.noteOffset = setting(s, "noteOffset", part.noteOffset);
            part.gateLength = setting(s, "gateLength", part.gateLength);
        },
        false, hub.xfStamp);
    p.automation = clip.automation;
    p.hasAutomation = true;
}

void Edit::pasteClipInto(const PatternClip& clip, double patternNumber)
{
    if (model::Pattern* p = patternOf(hub.viewSong, patternNumber))
        pasteClipInto(clip, *p);
}

// ------ COPY, PASTE and copy to all

void Edit::seqCopy()
{
    if (model::Pattern* p = patternOf(hub.viewSong, hub.editingSeq))
        patternClip = clipOf(*p);
}

void Edit::seqPaste()
{
    if (!patternClip || hub.readOnlyView())
        return;
    // The selection may come from a damaged session: only its patterns 1..16 are written.
    for (const double n : selection.patternSelection())
        pasteClipInto(*patternClip, n);
    hub.renderAll();
}

bool Edit::copyPatternToAll()
{
    model::Pattern* source = patternOf(hub.viewSong, hub.editingSeq);
    if (!source)
        return false;
    const PatternClip clip = clipOf(*source);
    for (int n = 1; n <= 16; ++n)
        if (n != hub.editingSeq)
            pasteClipInto(clip, n);
    if (hub.readOnlyView())
        hub.doItHeard();
    hub.renderAll();
    return true;
}

void Edit::forgetClipboards()
{
    patternClip.reset();
}

// ------ Transforms of the edited pattern

void Edit::tfInvert()
{
    if (model::Pattern* p = patternOf(hub.viewSong, hub.editingSeq)) {
        p->part.steps = seq::invertSteps(p->part.steps);
        hub.hooks.renderSteps();
    }
}

void Edit::tfRetro()
{
    if (model::Pattern* p = patternOf(hub.viewSong, hub.editingSeq)) {
        p->part.steps = seq::retrogradeSteps(p->part.steps);
        hub.hooks.renderSteps();
    }
}

void Edit::tfRandomize()
{
    if (model::Pattern* p = patternOf(hub.viewSong, hub.editingSeq)) {
        p->part.steps = seq::randomizeSteps(p->part.steps, hub.rngFn());
        hub.hooks.renderSteps();
    }
}

void Edit::tfClearDrums()
{
    model::Pattern* p = patternOf(&hub.slots[0].song, hub.editingSeq);
    if (!p)
        return;
    for (auto& lane : p->drums)
        if (lane) {
            lane->pattern.fill(false);
            lane->velocity.fill(1.0);
        }
    hub.hooks.renderDrumGrid();
}

} // namespace tv8::app
