// The note primitives of one pattern, shared by the editors and the live input.
#include "app/base/PatternNotes.h"

#include <algorithm>
#include <cmath>

namespace tv8::app {

std::vector<std::shared_ptr<model::Note>>& patNotes(model::Pattern& pattern)
{
    // A pattern switching to notes drops whatever the list held before.
    if (!pattern.part.usesNotes) {
        pattern.part.usesNotes = true;
        pattern.part.notes.clear();
    }
    return pattern.part.notes;
}

void tv8ReplaceStep(model::Pattern& pattern, double step, const std::vector<std::shared_ptr<model::Note>>& keep)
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
    // The step is compared exactly, so a fractional step removes only notes at that same fraction;
    // null entries stay.
    std::erase_if(notes, [&](const std::shared_ptr<model::Note>& n) {
        return n && n->s == step && std::find(keep.begin(), keep.end(), n) == keep.end();
    });
}

std::shared_ptr<model::Note> tv8PutNote(model::Pattern& pattern, std::shared_ptr<model::Note> note)
{
    if (!note)
        return note;
    auto& notes = patNotes(pattern);
    // Walking backwards means erasing index i never skips the entry after it.
    for (std::size_t i = notes.size(); i-- > 0;) {
        const auto& n = notes[i];
        if (n && n != note && n->s == note->s && n->p == note->p)
            notes.erase(notes.begin() + static_cast<std::ptrdiff_t>(i));
    }
    // A note already in the list keeps its place, so the order notes of its step are sent in does
    // not change.
    if (std::find(notes.begin(), notes.end(), note) == notes.end())
        notes.push_back(note);
    return note;
}

} // namespace tv8::app
