// Preview player: the player row's ARP, MELODY and CHORD phrases, SIMPLE and MUSICAL, played
// on the selected slot through the live note path by one-shot timers on the event loop.
// Every function here runs with the hub's lock held; so do the timer callbacks.
#include "app/preview/Preview.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <vector>

#include "app/base/Hub.h"
#include "app/input/Input.h"
#include "app/transport/Tempo.h"
#include "model/ScriptNumber.h"

namespace tv8::app {

namespace {

// One event of a phrase: start and length in sixteenth steps, semitones above the base.
struct Ev {
    double at;
    double len;
    std::vector<int> notes;
};

using Chord = std::array<int, 3>;
// i, VI, III, VII of the MUSICAL phrases.
constexpr Chord kChords[4] = {{0, 3, 7}, {-4, 0, 3}, {3, 7, 10}, {-2, 2, 5}};

std::vector<Ev> musicalArp()
{
    // Up the chord and its octave, then back down: tones t0, t1, t2, t0 + 12.
    constexpr int kOrder[8] = {0, 1, 2, 3, 2, 1, 0, 1};
    std::vector<Ev> out;
    for (int c = 0; c < 4; ++c) {
        const Chord& ch = kChords[c];
        const int tones[4] = {ch[0], ch[1], ch[2], ch[0] + 12};
        for (int k = 0; k < 8; ++k)
            out.push_back({static_cast<double>(c * 8 + k), 1, {tones[kOrder[k]]}});
    }
    return out;
}

std::vector<Ev> musicalChords()
{
    std::vector<Ev> out;
    for (int c = 0; c < 4; ++c)
        out.push_back({c * 8.0, 8, {kChords[c][0], kChords[c][1], kChords[c][2]}});
    return out;
}

// The phrase's events; false for a name that is not a phrase.
bool phraseEvents(const std::string& name, bool musical, std::vector<Ev>& out)
{
    if (name == "arp")
        out = musical ? musicalArp()
                      : std::vector<Ev>{{0, 2, {0}}, {2, 2, {7}}, {4, 2, {12}}, {6, 2, {7}}};
    else if (name == "chord")
        out = musical ? musicalChords() : std::vector<Ev>{{0, 8, {0, 3, 7}}};
    else if (name == "melody")
        out = musical ? std::vector<Ev>{{0, 2, {0}},   {2, 2, {3}},   {4, 2, {7}},  {6, 2, {10}},
                                        {8, 4, {12}},  {12, 2, {10}}, {14, 2, {7}}, {16, 3, {8}},
                                        {19, 1, {7}},  {20, 4, {3}},  {24, 2, {5}}, {26, 2, {3}},
                                        {28, 4, {0}}}
                      : std::vector<Ev>{{0, 2, {0}}, {2, 2, {3}}, {4, 4, {7}}};
    else
        return false;
    return true;
}

std::string lowerAscii(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

constexpr double kMinNoteMs = 40;
constexpr double kEndPadMs = 30;

} // namespace

Preview::Preview(Hub& hub_, Tempo& tempo_, Input& input_)
    : hub(hub_), tempo(tempo_), input(input_) {}

void Preview::previewClick(const std::string& name)
{
    if (name == previewName) {
        stopPreview();
        return;
    }
    hub.startAudio();
    playPreview(name, previewMusical);
}

void Preview::playPreview(const std::string& name, bool musical)
{
    stopPreview();
    std::vector<Ev> events;
    if (!phraseEvents(name, musical, events))
        return;

    int base = 48;
    if (name != "chord" && static_cast<unsigned>(hub.activeSlot) < 4) {
        const std::string role = lowerAscii(hub.slots[static_cast<std::size_t>(hub.activeSlot)].name);
        base = role == "bass" ? 36 : role == "lead" ? 60 : 48;
    }
    base += 12 * previewOctave;
    previewName = name;

    const double stepMs = (60 / tempo.bpm()) * 0.25 * 1000;
    double endMs = 0;
    for (const Ev& e : events) {
        const double onMs = e.at * stepMs;
        const double durMs = model::jsMax(kMinNoteMs, e.len * stepMs * 0.9);
        const double offMs = onMs + durMs;
        for (int n : e.notes) {
            const int pitch = base + n;
            previewTimers.push_back(hub.loop.add(
                [this, pitch] {
                    input.noteOn(pitch, 100);
                    previewHeld.push_back(pitch);
                },
                onMs, false));
            previewTimers.push_back(hub.loop.add(
                [this, pitch] {
                    input.noteOff(pitch);
                    const auto it = std::find(previewHeld.begin(), previewHeld.end(), pitch);
                    if (it != previewHeld.end())
                        previewHeld.erase(it);
                },
                offMs, false));
        }
        endMs = model::jsMax(endMs, offMs);
    }
    previewTimers.push_back(hub.loop.add(
        [this, name] {
            if (previewName == name)
                previewName.clear();
        },
        kEndPadMs + endMs, false));
}

void Preview::setPreviewOctave(int octave)
{
    octave = std::clamp(octave, -2, 3);
    if (octave == previewOctave)
        return;
    previewOctave = octave;
    if (!previewName.empty()) {
        const std::string name = previewName; // playPreview empties it first
        playPreview(name, previewMusical);
    }
}

void Preview::setPreviewMusical(bool musical)
{
    previewMusical = musical;
}

void Preview::stopPreview()
{
    for (std::int32_t id : previewTimers)
        hub.loop.cancel(id);
    previewTimers.clear();
    std::vector<int> held;
    held.swap(previewHeld);
    for (int pitch : held)
        input.noteOff(pitch);
    previewName.clear();
}

} // namespace tv8::app
