#pragma once
// The translation between a slot's engine-independent settings and each engine's own
// parameters: the voice a sound's parameters express, the voice and the CHIP MODE timbre
// written into a parameter map before a sound plays, the delay-time scale with its
// tempo-synced divisions, and the names shown for divisions, chip waves and arpeggio modes.
// Pure functions of their arguments, callable on any thread.
#include <map>
#include <string>

#include "sounds/SoundPreset.h"
#include "synths/SlotSettings.h"

namespace tv8::synths {

// The voice settings a sound's parameters express; `sync` and `div` keep their defaults,
// since a sound does not carry them. A parameter the sound lacks reads as the default of
// its engine, or 0 when the engine has no such parameter or the id names no engine.
SlotVoice voiceOf(const SoundPreset& sound);

bool engineHasPoly(const std::string& engineId);   // "ulvara" and "brown"
bool engineHasUnison(const std::string& engineId); // "vudid" and "ulvara"

// Index lookups clamp the index into their table first.
inline constexpr int kDelayDivCount = 11;
std::string delayDivName(int index);
double delayDivBeats(int index);
std::string chipWaveName(int index);
std::string chipArpName(int index);

// The delay-time scale: 0..1 spans 2 to 2000 ms exponentially.
double delayMsOf(double time);
// Its inverse, clamped to 0..1; below 2 ms (or not a number) gives 0.
double delayTimeOfMs(double ms);
// The scale value of a division at a tempo; a tempo that is not a finite number above 1
// counts as 500 ms a beat.
double delayTimeSynced(double bpm, int division);

// Writes the voice into a parameter map (absent ids are inserted): the engine's poly and
// unison ids, then the delay. `sync` and `div` are not written: the caller turns a synced
// division into `time` first.
void applyVoice(std::map<std::string, double>& params, const std::string& engineId,
                const SlotVoice& voice);
// Writes the CHIP MODE timbre of the engine into the map; nothing while CHIP MODE is off.
void applyChip(std::map<std::string, double>& params, const std::string& engineId,
               const SlotChip& chip);

} // namespace tv8::synths
