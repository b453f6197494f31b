// Stand-in for the set row clicks of the song FORM until they land: without the FORM render
// a click on CAPTURED plays CAPTURED as it stands. Delete this file when the real operation
// exists.
#include "app/Tavrin.h"

namespace tv8::app {

void Tavrin::setRowClick(const std::string& set, int n, bool queue)
{
    TavrinSlot& slot = slots[static_cast<std::size_t>(activeSlot)];
    seq::Sets& sets = tv8Sets(slot);
    sets.src = set;
    setView(set);
    keepSetOnBankClick = true;
    bankClick(n, queue);
    keepSetOnBankClick = false;
}

} // namespace tv8::app
