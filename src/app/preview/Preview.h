#pragma once
// The preview player: the player row's ARP, MELODY and CHORD phrases, SIMPLE or MUSICAL, at an
// octave, played on the selected slot through the live note path by one-shot timers on the
// hub's event loop. Owned by the hub (Tavrin::preview()); every call, and every timer
// callback, runs with the hub's lock held.
#include <cstdint>
#include <string>
#include <vector>

namespace tv8::app {

class Hub;
class Input;
class Tempo;

class Preview {
public:
    Preview(Hub& hub, Tempo& tempo, Input& input);
    Preview(const Preview&) = delete;
    Preview& operator=(const Preview&) = delete;

    // ------ What the player row shows
    // The phrase that plays: "arp", "melody", "chord"; empty when idle.
    const std::string& playing() const { return previewName; }
    bool isMusical() const { return previewMusical; }
    int octave() const { return previewOctave; }
    // The running phrase's timers and the pitches switched on and not yet off.
    const std::vector<std::int32_t>& timers() const { return previewTimers; }
    const std::vector<int>& held() const { return previewHeld; }

    // ------ The player row's commands
    // The playing phrase stops; another starts audio and plays.
    void previewClick(const std::string& name);
    // A name that is not a phrase only stops what plays.
    void playPreview(const std::string& name, bool musical);
    // Clamped to -2..3; a playing phrase starts again at the new octave.
    void setPreviewOctave(int octave);
    // SIMPLE (false) or MUSICAL (true): the next start or octave change plays it.
    void setPreviewMusical(bool musical);
    void stopPreview();

private:
    Hub& hub;
    Tempo& tempo;
    Input& input;
    bool previewMusical = false;
    int previewOctave = 1;
    std::string previewName;                 // empty when idle
    std::vector<std::int32_t> previewTimers; // the running phrase's timers
    std::vector<int> previewHeld;            // pitches switched on and not yet off
};

} // namespace tv8::app
