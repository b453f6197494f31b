// Baking DIV into every pattern of every slot after a session is read, with one report
// line per pattern changed; the bakes themselves are the free functions of app/base/Bake.h.
// Every function here runs with the hub's lock held.
#include "app/edit/Edit.h"

#include <string>

#include "app/base/Bake.h"
#include "app/base/Hub.h"

namespace tv8::app {

void Edit::tv8BakeDivAll()
{
    bakeLines.clear();
    for (std::size_t s = 0; s < hub.slots.size(); ++s) {
        TavrinSlot& slot = hub.slots[s];
        const auto bakeRow = [&](model::PatternRow& row, const char* name) {
            for (std::size_t i = 0; i < row.size(); ++i)
                if (row[i] && tv8BakeDiv(*row[i]))
                    bakeLines.push_back("music.slots[" + std::to_string(s + 1) + "] " + name + " P" +
                                std::to_string(i + 1));
        };
        bakeRow(slot.song, "ORIGINAL");
        if (slot.sets) {
            bakeRow(slot.sets->captured, "CAPTURED");
            bakeRow(slot.sets->build, "BUILD");
        }
    }
}

} // namespace tv8::app
