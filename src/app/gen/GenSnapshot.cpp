// Idea generator: the read-out of its kept variations, their notes and drum steps, the
// selection and what plays, as one JSON value for inspection. Nothing reads it back.
// Every function here runs with the hub's lock held.
#include "app/gen/Gen.h"

#include <algorithm>

#include "app/genmath/GenIdea.h"
#include "model/PatternJson.h"

namespace tv8::app {

namespace {

using json::arrayValue;
using json::objectValue;

// Packs one pattern as a flat array: five numbers (start, length, direction, next, the part's
// scale), then a sixth element holding the notes as JSON. Null note entries are dropped, so the
// notes array can be shorter than the part's note list.
json::Value patternArray(const model::Pattern& p)
{
    json::Value out = arrayValue();
    for (const double x : {p.start, p.length, p.direction, p.next, p.part.scale})
        out.arr.push_back(json::numberValue(x));
    json::Value notes = arrayValue();
    for (const auto& n : p.part.notes)
        if (n)
            notes.arr.push_back(model::toJson(*n));
    out.arr.push_back(std::move(notes));
    return out;
}

// Maps each name, the G_DRUMS names first and then the G_PERC names, to its sixteen step flags and
// velocities. A name drumKeyIndex does not know, or a lane the pattern leaves empty, reads as a
// default DrumLane, so no name is left out for lack of a lane.
json::Value drumObject(const model::Pattern& p)
{
    json::Value out = objectValue();
    std::vector<std::string> names(gen::G_DRUMS.begin(), gen::G_DRUMS.end());
    names.insert(names.end(), gen::G_PERC.begin(), gen::G_PERC.end());
    for (const std::string& name : names) {
        const int k = model::drumKeyIndex(name);
        const model::DrumLane lane = k >= 0 && p.drums[static_cast<std::size_t>(k)]
                                         ? *p.drums[static_cast<std::size_t>(k)]
                                         : model::DrumLane{};
        json::Value steps = arrayValue();
        json::Value vels = arrayValue();
        for (std::size_t s = 0; s < 16; ++s) {
            steps.arr.push_back(json::boolValue(lane.pattern[s]));
            vels.arr.push_back(json::numberValue(lane.velocity[s]));
        }
        json::Value l = objectValue();
        l.set("pattern", std::move(steps));
        l.set("velocity", std::move(vels));
        out.set(name, std::move(l));
    }
    return out;
}

} // namespace

json::Value Gen::genSnapshot()
{
    genEnsure();
    // Bars are clamped to 0..16, so at most sixteen patterns of each row are read. With no idea
    // read yet, n is 0 and the song and drum arrays stay empty.
    const int n = genProj ? std::clamp(genProj->nBars, 0, 16) : 0;
    const auto un = static_cast<std::size_t>(n);
    json::Value vars = arrayValue();
    for (const gen::VarPick& pick : genState->vars) {
        json::Value o = objectValue();
        // A missing similarity is written as a default json::Value, not as a number.
        o.set("dna", pick.toIdea ? json::numberValue(*pick.toIdea) : json::Value{});
        o.set("maxSim", json::numberValue(pick.maxSim));
        o.set("score", json::numberValue(pick.score));
        // A pick without a variation reads as a default GenVariation, so its entry still carries
        // every key set below.
        const GenVariation empty;
        const GenVariation& v = pick.variation ? *pick.variation : empty;
        json::Value words = arrayValue();
        for (const auto& w : v.words)
            words.arr.push_back(json::stringValue(w));
        o.set("words", std::move(words));
        o.set("flipped", json::boolValue(v.flipped));
        o.set("minor", json::boolValue(v.minor));
        json::Value mood = objectValue();
        mood.set("val", json::numberValue(v.valence));
        mood.set("en", json::numberValue(v.energy));
        o.set("mood", std::move(mood));
        json::Value song = arrayValue();
        for (const auto& row : v.songs) {
            json::Value r = arrayValue();
            // Null patterns are skipped, not written as placeholders. An inner array may then hold
            // fewer than n entries, and its positions no longer line up with bar numbers.
            for (std::size_t i = 0; i < un && i < row.size(); ++i)
                if (row[i])
                    r.arr.push_back(patternArray(*row[i]));
            song.arr.push_back(std::move(r));
        }
        o.set("song", std::move(song));
        json::Value drum = arrayValue();
        for (std::size_t i = 0; i < un && i < v.drums.size(); ++i)
            if (v.drums[i])
                drum.arr.push_back(drumObject(*v.drums[i]));
        o.set("drum", std::move(drum));
        vars.arr.push_back(std::move(o));
    }
    json::Value out = objectValue();
    out.set("n", json::numberValue(n));
    out.set("sel", json::numberValue(genState->selected));
    // The playing value -2 (the idea itself) is written as the string "seed"; -1 and variation
    // indexes stay numbers.
    out.set("playing", genState->playing == -2 ? json::stringValue("seed")
                                                     : json::numberValue(genState->playing));
    out.set("vars", std::move(vars));
    return out;
}

} // namespace tv8::app
