// Stand-in for the panel knobs, live input and the preview player until they land: no
// panel knobs are registered and nothing is sent; the sustain switch only keeps its flag;
// MIDI input plays notes on the selected slot and ignores everything else.
// Delete this file when they exist.
#include "app/Tavrin.h"

namespace tv8::app {

void Tavrin::initPanel() {}
void Tavrin::applyEchoTimes() {}
void Tavrin::sendModWheel(double, bool) {}
void Tavrin::setSustain(bool down, bool)
{
    sustain = down;
}
void Tavrin::releaseVoice(std::optional<double>, std::optional<int>) {}
void Tavrin::stopPreview() {}

// Notes only, played at once on the selected slot.
void Tavrin::handleMIDIMessage(const unsigned char* bytes, int size)
{
    if (bytes == nullptr || size < 3 || !audioStarted)
        return;
    const int type = bytes[0] & 0xF0;
    const int note = bytes[1] & 0x7F;
    const int velocity = bytes[2] & 0x7F;
    if (type == 0x90 && velocity > 0)
        port.synthPost(activeSlot, {SlotMessage::NoteOn, note, velocity / 127.0, 0});
    else if (type == 0x80 || type == 0x90)
        port.synthPost(activeSlot, {SlotMessage::NoteOff, note, 0, 0});
}

} // namespace tv8::app
