// Set clicks and ACCEPT BUILD: a click on a set label or on a pattern of a set row chooses
// the set that plays and shows, bringing CAPTURED up to date first; ACCEPT BUILD writes the
// filled BUILD patterns into ORIGINAL as one sets step.
// Every function here runs with the hub's lock held.
#include "app/sets/Sets.h"

#include <cmath>

#include "app/base/Bake.h"
#include "app/base/Hub.h"
#include "app/transport/Transport.h"

namespace tv8::app {

void Sets::tv8CapUpToDate(TavrinSlot& slot)
{
    seq::Sets& sets = tv8Sets(slot);
    bool filled = false;
    for (const auto& p : sets.captured)
        filled = filled || tv8Filled(p.get());
    // A step only when there was material to lose.
    tv8Render(slot, false, filled, 0, -1);
}

void Sets::setLabelClick(const std::string& name)
{
    TavrinSlot& slot = hub.slots[static_cast<std::size_t>(hub.activeSlot)];
    if (name == "cap")
        tv8CapUpToDate(slot);
    tv8Sets(slot).src = name;
    setView(name);
    hub.renderAll();
}

void Sets::setRowClick(const std::string& name, double n, bool queue)
{
    if (!(n >= 1 && n <= 16 && std::floor(n) == n))
        return;
    TavrinSlot& slot = hub.slots[static_cast<std::size_t>(hub.activeSlot)];
    if (name == "cap")
        tv8CapUpToDate(slot);
    tv8Sets(slot).src = name;
    setView(name);
    transport.putKeepSetOnBankClick(true);
    hub.bankClick(static_cast<int>(n), queue);
    transport.putKeepSetOnBankClick(false);
}

bool Sets::tv8AcceptBuild(TavrinSlot& slot)
{
    seq::Sets& sets = tv8Sets(slot);
    bool any = false;
    for (const auto& p : sets.build)
        any = any || tv8Filled(p.get());
    if (!any)
        return false;
    seq::pushSetsStep(sets, tv8SetsSnap(slot, true));
    for (std::size_t i = 0; i < 16 && i < sets.build.size() && i < slot.song.size(); ++i) {
        if (!tv8Filled(sets.build[i].get()) || !slot.song[i])
            continue;
        const std::shared_ptr<model::Pattern> clone = model::melodicClone(*sets.build[i]);
        tv8BakeXf(*clone);
        model::assignMelodic(*slot.song[i], *clone);
        slot.song[i]->tv8Filled = false;
    }
    sets.captured = model::freshSet();
    sets.build = model::freshSet();
    sets.src = "orig";
    sets.view = "orig";
    sets.segments.clear();
    sets.renderSig.fill("");
    sets.from16 = false;
    sets.recLock = false;
    return true;
}

void Sets::acceptClick()
{
    TavrinSlot& slot = hub.slots[static_cast<std::size_t>(hub.activeSlot)];
    if (!slot.sets || !tv8AcceptBuild(slot))
        return;
    hub.viewSong = &hub.tv8ViewSong(slot);
    hub.renderAll();
}

} // namespace tv8::app
