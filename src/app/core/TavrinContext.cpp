// The harmonic context of a pattern: its KEY (or the key guessed from its notes and the other
// slots), the other slots' notes at the same position weighted by role, and the kicks. TWIST
// IT, the FORM render and the cauldron all vary against it; it reads the slots and the
// editors' KEY, so it is the hub's, which all three reach.
// Every function here runs with the hub's lock held.
#include "app/base/Tavrin.h"

#include <string>
#include <vector>

#include "app/edit/Edit.h"
#include "chaos/Key.h"
#include "chaos/TwistRun.h"
#include "model/NotePitch.h"

namespace tv8::app {

namespace {

double slotWeight(const std::string& role)
{
    if (role == "PAD" || role == "CHORDS")
        return 1.5;
    if (role == "BASS")
        return 1.2;
    return 1.0;
}

const model::Pattern* patternAt(const model::PatternRow& row, int k)
{
    return k >= 0 && static_cast<std::size_t>(k) < row.size() ? row[static_cast<std::size_t>(k)].get() : nullptr;
}

} // namespace

chaos::Context Tavrin::chContextOf(int i, int k, const model::Pattern& pattern)
{
    chaos::Context ctx;
    if (i < 0 || i > 3 || k < 0 || k > 15)
        return ctx;
    ctx.keyPcs = edit().keyPcsOf(pattern);
    const TavrinSlot& own = slots[static_cast<std::size_t>(i)];
    ctx.role = own.name;
    const double offset = pattern.part.noteOffset;
    for (int j = 0; j < 4; ++j) {
        const TavrinSlot& other = slots[static_cast<std::size_t>(j)];
        if (j == i || other.off)
            continue;
        const model::Pattern* q = patternAt(other.song, k);
        if (!q)
            continue;
        const double w = slotWeight(other.name);
        const bool bass = other.name == "BASS";
        for (const auto& n : q->part.notes)
            if (n)
                ctx.tones.push_back(chaos::Context::Tone{n->s, n->l, model::soundPitch(*q, n->p) - offset, w, bass});
    }
    // The drum lanes live in slot 1's ORIGINAL list, also while a generator preview plays.
    if (const model::Pattern* d = patternAt(slots[0].song, k); d && d->drums[0])
        for (int s = 0; s < 16; ++s)
            if (d->drums[0]->pattern[static_cast<std::size_t>(s)])
                ctx.kicks.push_back(s);
    if (ctx.keyPcs.empty()) {
        const model::Pattern* mine = patternAt(own.song, k);
        std::vector<chaos::ChNote> notes = mine ? chaos::chNotesOf(mine->part.notes) : std::vector<chaos::ChNote>{};
        if (notes.empty())
            notes = chaos::chNotesOf(pattern.part.notes);
        const chaos::Key a = chaos::chKeyCtx(notes, ctx);
        const chaos::Key b = chaos::chKeyCtx(notes, chaos::Context{});
        if (a.score > 0) {
            ctx.keyPcs = a.pcs;
            ctx.keyGuessed = true;
        }
        if (b.score > 0)
            ctx.ownPcs = b.pcs;
    }
    return ctx;
}

} // namespace tv8::app
