// Steps and notes of a pattern: the grid turned into notes, and the primitives that put,
// replace and remove notes. The note list keeps insertion order, which decides the order
// notes of one step are sent in.
// Every function here runs with the hub's lock held.
#include "app/edit/Edit.h"

#include <algorithm>
#include <cmath>

#include "app/base/Tavrin.h"
#include "model/NotePitch.h"
#include "model/StepPitch.h"

namespace tv8::app {

namespace {

constexpr double kRandomStep = 253;
constexpr double kHold = 254;
constexpr double kRest = 255;

} // namespace

std::vector<std::shared_ptr<model::Note>>& Edit::patNotes(model::Pattern& pattern)
{
    if (!pattern.part.usesNotes) {
        pattern.part.usesNotes = true;
        pattern.part.notes.clear();
    }
    return pattern.part.notes;
}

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

void Edit::tv8ReplaceStep(model::Pattern& pattern, double step,
                          const std::vector<std::shared_ptr<model::Note>>& keep)
{
    if (!(step >= 0 && step < 16))
        return;
    // A fractional step names no grid cell; its notes are still cleared.
    if (std::floor(step) == step) {
        const auto i = static_cast<std::size_t>(step);
        pattern.part.steps[i] = kRest;
        pattern.part.accents[i] = false;
        pattern.part.slides[i] = false;
    }
    auto& notes = patNotes(pattern);
    std::erase_if(notes, [&](const std::shared_ptr<model::Note>& n) {
        return n && n->s == step && std::find(keep.begin(), keep.end(), n) == keep.end();
    });
}

std::shared_ptr<model::Note> Edit::tv8PutNote(model::Pattern& pattern, std::shared_ptr<model::Note> note)
{
    if (!note)
        return note;
    auto& notes = patNotes(pattern);
    for (std::size_t i = notes.size(); i-- > 0;) {
        const auto& n = notes[i];
        if (n && n != note && n->s == note->s && n->p == note->p)
            notes.erase(notes.begin() + static_cast<std::ptrdiff_t>(i));
    }
    if (std::find(notes.begin(), notes.end(), note) == notes.end())
        notes.push_back(note);
    return note;
}

void Edit::putNote(int slot, int patternNumber, const model::Note& note)
{
    if (slot < 0 || slot > 3)
        return;
    model::PatternRow& song = hub.slots[static_cast<std::size_t>(slot)].song;
    if (!isPatternNumber(song, patternNumber))
        return;
    tv8PutNote(*song[static_cast<std::size_t>(patternNumber) - 1], std::make_shared<model::Note>(note));
}

} // namespace tv8::app
