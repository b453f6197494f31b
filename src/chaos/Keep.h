#pragma once
// The KEEP flags of one variation run. The first four are the KEEP buttons; rhythm and
// motif are honoured by the driver and SURPRISE ME but no caller sets them today.
namespace tv8::chaos {

struct Keep {
    bool pitch = false;   // pitches are pulled onto the analysed pitch classes
    bool contour = false; // up/down/same between events stays; no register fold
    bool range = false;   // pitches stay within the source range; no octave shift
    bool ends = false;    // first and last event keep onset and pitch; no octave shift
    bool rhythm = false;  // every event keeps its onset and length
    bool motif = false;   // every occurrence of the motif stays as it was

    bool any() const { return pitch || contour || range || ends || rhythm || motif; }
};

} // namespace tv8::chaos
