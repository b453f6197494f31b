// The shown pattern that the roll, the steps and the pattern tools act on. Which one it is
// crosses the sets (the list shown and whether the view follows play), the editors (a roll
// gesture keeps its pattern) and the transport (the playhead), so it lives with the hub's
// owner.
#include "app/base/Tavrin.h"
#include "app/edit/Edit.h"
#include "app/sets/Sets.h"
#include "app/transport/Transport.h"
#include "model/NotePitch.h"

namespace tv8::app {

double Tavrin::rollViewNum()
{
    if (edit().rollGesture())
        return edit().rollGesture()->num;
    // The playhead stays after a stop, so the roll keeps showing where it stopped.
    if (sets().followPlay() && transport().hasPlayhead())
        return transport().engineState()->playback.currentSequenceNumber;
    return editingSeq;
}

std::shared_ptr<model::Pattern> Tavrin::rollSeqPtr()
{
    const double n = rollViewNum();
    const model::PatternRow& song = viewSong ? *viewSong : tv8ViewSong(slots[static_cast<std::size_t>(activeSlot)]);
    // A shown list holds 16 patterns; a number from a damaged session can be anything.
    return n <= 16 && model::isPatternNumber(song, n) ? song[static_cast<std::size_t>(n) - 1] : nullptr;
}

model::Pattern& Tavrin::rollSeq()
{
    return *rollSeqPtr();
}

bool Tavrin::readOnlyView()
{
    const TavrinSlot& slot = slots[static_cast<std::size_t>(activeSlot)];
    return slot.sets && slot.sets->view == "cap";
}

void Tavrin::doItHeard()
{
    seq::Sets& shown = sets().tv8Sets(slots[static_cast<std::size_t>(activeSlot)]);
    if (shown.src == "cap")
        return;
    shown.src = "cap";
    updateBankState();
}

} // namespace tv8::app
