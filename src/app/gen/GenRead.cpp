// Idea generator: reading the idea, the four slots as they play and the drum lanes, into
// a self-contained Proj. The read changes nothing; the preview overlay is set aside for
// its length so that the slots' own material is read.
// Every function here runs with the hub's lock held.
#include "app/gen/Gen.h"

#include <utility>

#include "app/base/Bake.h"
#include "app/base/Hub.h"
#include "app/genmath/GenIdea.h"
#include "model/NotePitch.h"

namespace tv8::app {

std::unique_ptr<gen::Proj> Gen::genReadImpl()
{
    // Moved out and back within this locked call: nobody else sees it missing.
    std::optional<GenPreview> overlay = std::move(genPreview);
    genPreview.reset();

    auto proj = std::make_unique<gen::Proj>();
    for (std::size_t k = 0; k < 4; ++k) {
        TavrinSlot& slot = hub.slots[k];
        gen::GSlot& g = proj->slots[k];
        g.index = static_cast<int>(k);
        g.name = slot.name;
        g.songSet = slot.sets ? slot.sets->src : std::string("orig");
        const model::PatternRow& song = hub.tv8PlaySong(slot);
        g.patterns = song;
        for (std::size_t p = 0; p < 16 && p < song.size(); ++p) {
            if (!song[p])
                continue;
            const auto baked = tv8Bake(*song[p], static_cast<int>(p));
            for (const auto& n : baked->part.notes)
                g.notes[p].push_back({n->s, n->l, model::soundPitch(*song[p], n->p), n->v});
        }
    }
    for (auto& g : proj->slots) {
        g.role = gen::roleByName(g.name);
        if (g.role.empty())
            g.role = gen::roleByNotes(g.notes);
    }

    const model::PatternRow& drums = hub.tv8DrumArr();
    for (std::size_t p = 0; p < 16 && p < drums.size(); ++p) {
        if (!drums[p])
            continue;
        for (std::size_t k = 0; k < 11; ++k)
            if (const auto& lane = drums[p]->drums[k]) {
                proj->drums[p][k].on = lane->pattern;
                proj->drums[p][k].vel = lane->velocity;
            }
    }

    std::array<double, 16> lengths;
    lengths.fill(16);
    const model::PatternRow& first = hub.tv8PlaySong(hub.slots[0]);
    for (std::size_t p = 0; p < 16 && p < first.size(); ++p)
        if (first[p])
            lengths[p] = first[p]->length;
    gen::genSummarise(*proj, lengths);

    genPreview = std::move(overlay);
    return proj;
}

} // namespace tv8::app
