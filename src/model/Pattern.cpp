/*
 * Builds the default patterns, looks up drum lanes and automation lanes by key, and copies notes
 * and patterns in the ways callers need. cloneNotes drops the recording and fresh flags and any
 * ratchet of 1 or less, while jsonCloneNotes copies each note exactly. The pattern copies build on
 * these two. Each gives the copy its own note objects and drops the shared DIV cache, since a
 * plain member-wise copy shares both with its source.
 */
#include "model/Pattern.h"

#include <algorithm>

namespace tv8::model {

Part::Part()
{
    // 255 is a rest, so a new part is silent on all 16 steps until something is written.
    steps.fill(255);
    velocities.fill(1.0);
}

DrumLane::DrumLane()
{
    velocity.fill(1.0);
}

int drumKeyIndex(const std::string& key)
{
    // Any key that is not two characters long fails here, before it is compared with the table.
    if (key.size() != 2)
        return -1;
    for (int i = 0; i < kDrumLaneCount; ++i)
        if (key == kDrumKeys[static_cast<std::size_t>(i)])
            return i;
    return -1;
}

DrumLane& ensureDrumLane(DrumKit& drums, int i)
{
    auto& lane = drums[static_cast<std::size_t>(i)];
    // An absent lane is built with DrumLane(), so it has no hits and all velocities are 1.
    if (!lane)
        lane.emplace();
    return *lane;
}

AutoLaneData* Pattern::autoLane(const std::string& id)
{
    for (auto& [laneId, data] : automation)
        if (laneId == id)
            return &data;
    return nullptr;
}

const AutoLaneData* Pattern::autoLane(const std::string& id) const
{
    for (const auto& [laneId, data] : automation)
        if (laneId == id)
            return &data;
    return nullptr;
}

AutoLaneData& Pattern::ensureAutoLane(const std::string& id)
{
    // The flag is raised even when the lane already exists, so toJson writes an automation object
    // for this pattern.
    hasAutomation = true;
    if (AutoLaneData* existing = autoLane(id))
        return *existing;
    // emplace_back may reallocate the vector, so pointers returned by earlier autoLane calls can
    // be left dangling.
    automation.emplace_back(id, AutoLaneData{});
    return automation.back().second;
}

void Pattern::eraseAutoLane(const std::string& id)
{
    auto it = std::find_if(automation.begin(), automation.end(),
                           [&](const auto& lane) { return lane.first == id; });
    // Only the first lane with this id is removed; an unknown id changes nothing.
    if (it != automation.end())
        automation.erase(it);
}

std::shared_ptr<Pattern> makeDefaultSequence(int i)
{
    auto p = std::make_shared<Pattern>();
    // With i = 0, next is 1: in freshSet each pattern k chains back to itself.
    p->next = static_cast<double>(i) + 1;
    return p;
}

PatternRow freshSet()
{
    PatternRow row;
    row.reserve(16);
    for (int i = 0; i < 16; ++i)
        row.push_back(makeDefaultSequence(i));
    return row;
}

std::vector<std::shared_ptr<Note>> cloneNotes(const std::vector<std::shared_ptr<Note>>& notes)
{
    std::vector<std::shared_ptr<Note>> out;
    out.reserve(notes.size());
    for (const auto& n : notes) {
        auto c = std::make_shared<Note>();
        c->s = n->s;
        c->l = n->l;
        c->p = n->p;
        c->v = n->v;
        c->r = n->r > 1 ? n->r : 0; // NaN, fractions and 1 mean no ratchet
        out.push_back(std::move(c));
    }
    return out;
}

std::vector<std::shared_ptr<Note>> jsonCloneNotes(const std::vector<std::shared_ptr<Note>>& notes)
{
    std::vector<std::shared_ptr<Note>> out;
    out.reserve(notes.size());
    for (const auto& n : notes)
        out.push_back(std::make_shared<Note>(*n));
    return out;
}

std::shared_ptr<Pattern> jsonClone(const Pattern& p)
{
    // This copy still shares the source's note objects and divView; both are replaced just below.
    auto c = std::make_shared<Pattern>(p);
    c->part.notes = jsonCloneNotes(p.part.notes);
    c->drawCount = 0;
    c->divView = nullptr;
    return c;
}

std::shared_ptr<Pattern> melodicClone(const Pattern& p)
{
    auto c = jsonClone(p);
    c->part.notes = cloneNotes(p.part.notes);
    c->part.usesNotes = true;
    return c;
}

void assignMelodic(Pattern& target, const Pattern& source)
{
    // The drums are moved out first because the assignment below would overwrite them.
    DrumKit drums = std::move(target.drums);
    const double next = target.next;
    const std::int32_t drawCount = target.drawCount;
    // Self-assignment is skipped, but the notes are still rebuilt as cleaned copies and the DIV
    // cache is dropped.
    if (&target != &source)
        target = source;
    target.drums = std::move(drums);
    target.next = next;
    target.drawCount = drawCount;
    target.divView = nullptr;
    // cloneNotes builds a new vector before it is assigned, so this also holds when target and
    // source are one pattern.
    target.part.notes = cloneNotes(source.part.notes);
    target.part.usesNotes = true;
}

} // namespace tv8::model
