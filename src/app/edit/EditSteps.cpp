// Steps and notes of a pattern: the grid turned into notes, and a note put into a slot's
// pattern. The primitives that put, replace and remove notes are in app/base/PatternNotes.h,
// shared with the live input.
// Every function here runs with the hub's lock held.
#include "app/edit/Edit.h"

#include "app/base/PatternNotes.h"
#include "app/base/Hub.h"
#include "model/NotePitch.h"
#include "model/StepPitch.h"

namespace tv8::app {

namespace {

constexpr double kRandomStep = 253;
constexpr double kHold = 254;

} // namespace

void Edit::tv8NotesFromSteps(model::Pattern& pattern)
{
    model::Part& part = pattern.part;
    auto& notes = patNotes(pattern);
    for (int i = 0; i < 16; ++i) {
        const double v = part.steps[static_cast<std::size_t>(i)];
        if (v == kRandomStep || v == kHold || v == kRest)
            continue;
        double length = 1;
        for (int j = i + 1; j < 16 && part.steps[static_cast<std::size_t>(j)] == kHold; ++j)
            length += 1;
        model::Note n;
        n.s = i;
        n.l = length;
        n.p = seq::resolvePitch(v, part) - part.noteOffset;
        n.v = part.velocities[static_cast<std::size_t>(i)];
        n.r = 0;
        notes.push_back(std::make_shared<model::Note>(n));
    }
    part.steps.fill(kRest);
}

void Edit::tv8ConvertAllSteps()
{
    for (TavrinSlot& s : hub.slots)
        for (const auto& p : s.song)
            if (p)
                tv8NotesFromSteps(*p);
}

void Edit::putNote(int slot, int patternNumber, const model::Note& note)
{
    if (slot < 0 || slot > 3)
        return;
    model::PatternRow& song = hub.slots[static_cast<std::size_t>(slot)].song;
    if (!model::isPatternNumber(song, patternNumber))
        return;
    tv8PutNote(*song[static_cast<std::size_t>(patternNumber) - 1], std::make_shared<model::Note>(note));
}

} // namespace tv8::app
