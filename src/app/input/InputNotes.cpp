// Note playing: the per-tick run of a slot's note list, and the note primitives every
// player uses (note on, release of one sounding note, all notes off, release of all).
// Every function here runs with the hub's lock held.
#include "app/input/Input.h"

#include <algorithm>
#include <cmath>

#include "app/base/Hub.h"
#include "app/slots/Mix.h"
#include "app/transport/Tempo.h"
#include "app/transport/Transport.h"
#include "model/LensPlay.h"
#include "model/NotePitch.h"
#include "model/ScriptNumber.h"

namespace tv8::app {

namespace {

// Only slot indices 0 through 3 pass, and each function here that indexes hub.slots with a
// caller's slot number checks it first.
bool validSlot(int slot)
{
    return slot >= 0 && slot < 4;
}

// Notes come from files unchecked: a pitch must survive the cast to int.
bool sendablePitch(double pitch)
{
    // Both bounds are exclusive and lie one past the int range, so a fraction that truncates
    // toward zero into range still passes: 2147483647.9 is sent as 2147483647. NaN fails both
    // comparisons and is dropped.
    return pitch > -2147483649.0 && pitch < 2147483648.0;
}

// A length read as Infinity would never release its note.
double playLength(double l)
{
    // Both +Infinity and -Infinity become one step, while NaN and finite lengths pass through
    // unchanged.
    return std::isinf(l) ? 1 : l;
}

// More hits than this cannot be told apart even at the slowest tempo and division, and an
// unbounded count would post without end under the hub's lock.
constexpr double kMaxRatchet = 64;

} // namespace

// ------ Primitives

void Input::tv8SlotNoteOnTo(int slot, int note, double velocity, std::optional<double> time)
{
    if (!validSlot(slot))
        return;
    // The played hook runs before the audio checks, so it still sees notes while audio is stopped
    // or the slot is not ready or is silenced.
    if (hub.playedHook) {
        Hub::PlayedEvent e;
        e.kind = Hub::PlayedEvent::NoteOn;
        e.slot = slot;
        // With no time, the hook gets the port's current time, but the synth message below gets 0.
        e.time = time ? *time : hub.port.currentTime();
        e.note = note;
        e.value = velocity;
        hub.playedHook(e);
    }
    const TavrinSlot& s = hub.slots[static_cast<std::size_t>(slot)];
    if (!hub.audioStarted || !s.ready || s.silenced)
        return;
    SlotMessage m;
    m.kind = SlotMessage::NoteOn;
    m.note = note;
    // A MIDI-scale velocity maps onto 0..1: 100 gives about 0.787, 200 clamps to 1, and -5 clamps
    // to 0.
    m.value = model::jsMin(1, model::jsMax(0, velocity / 127)); // a NaN stays a NaN
    m.time = time.value_or(0);
    hub.port.synthPost(slot, m);
}

// The two unnamed flags are ignored, so this is the same as tv8SlotNoteOnTo.
void Input::tv8SlotNoteOn(int slot, int note, double velocity, bool, bool, std::optional<double> time)
{
    tv8SlotNoteOnTo(slot, note, velocity, time);
}

void Input::tv8SlotNoteRelease(int slot, const Sounding& s, std::optional<double> time,
                                const std::vector<Sounding>& /*list*/)
{
    // The list argument is never read, so callers may pass any list, including an empty one.
    if (!validSlot(slot) || !sendablePitch(s.pitch))
        return;
    // The pitch is truncated toward zero, so a sounding pitch of 60.7 releases note 60.
    const int note = static_cast<int>(s.pitch);
    if (hub.playedHook) {
        Hub::PlayedEvent e;
        e.kind = Hub::PlayedEvent::NoteOff;
        e.slot = slot;
        e.time = time ? *time : hub.port.currentTime();
        e.note = note;
        hub.playedHook(e);
    }
    const TavrinSlot& sl = hub.slots[static_cast<std::size_t>(slot)];
    // Unlike note on, there is no check for silenced here, so a note that started before the slot
    // was silenced still gets its note off.
    if (!hub.audioStarted || !sl.ready)
        return;
    SlotMessage m;
    m.kind = SlotMessage::NoteOff;
    m.note = note;
    m.time = time.value_or(0);
    hub.port.synthPost(slot, m);
}

// The hook gets AllNotesOff with no note number, and the synth gets one message that clears every
// note of the slot.
void Input::tv8SlotNoteOff(int slot, std::optional<double> time)
{
    if (!validSlot(slot))
        return;
    if (hub.playedHook) {
        Hub::PlayedEvent e;
        e.kind = Hub::PlayedEvent::AllNotesOff;
        e.slot = slot;
        e.time = time ? *time : hub.port.currentTime();
        hub.playedHook(e);
    }
    const TavrinSlot& sl = hub.slots[static_cast<std::size_t>(slot)];
    if (!hub.audioStarted || !sl.ready)
        return;
    SlotMessage m;
    m.kind = SlotMessage::AllNotesOff;
    m.time = time.value_or(0);
    hub.port.synthPost(slot, m);
}

void Input::tv8ReleaseAllSounding()
{
    for (int i = 0; i < 4; ++i) {
        TavrinSlot& s = hub.slots[static_cast<std::size_t>(i)];
        std::vector<Sounding> taken;
        // After the swap, s.sounding is empty, so nothing it still holds is released twice. The
        // releases then run from the last note started back to the first.
        taken.swap(s.sounding);
        if (s.prob)
            s.prob->counts.clear();
        for (std::size_t k = taken.size(); k-- > 0;)
            tv8SlotNoteRelease(i, taken[k], std::nullopt, s.sounding);
    }
}

void Input::tv8SilenceSlotEngines(int slot)
{
    // Engines of slots that are not ready are left alone.
    if (validSlot(slot) && hub.slots[static_cast<std::size_t>(slot)].ready)
        mix.tv8Hush(slot);
}

// ------ Timed notes and ratchets

void Input::tv8TimedNote(int slot, double pitch, double velocity, std::optional<double> time,
                          const model::Note& note, std::vector<Sounding>& list)
{
    // This path handles notes whose start or length is fractional. The note on and note off are
    // both sent with explicit times, so the note never joins the tick-counted sounding list.
    if (!sendablePitch(pitch))
        return;
    // This is one step in seconds: clockDiv ticks, each tickIntervalSeconds(bpm) long.
    const double stepSeconds = tempo.clockDiv() * seq::tickIntervalSeconds(tempo.bpm());
    const double base = time ? *time : hub.port.currentTime();
    // Only the fractional part of s offsets the start: s = 2.5 starts half a step after base.
    const double on = base + stepSeconds * (note.s - std::floor(note.s));
    tv8SlotNoteOnTo(slot, static_cast<int>(pitch), velocity, on);
    // With stepSeconds 0.125 and l 1.5, the length is 0.1875 - 0.004 = 0.1835 s. It is never
    // shorter than 0.01 s.
    const double length = model::jsMax(0.01, stepSeconds * playLength(note.l) - 0.004);
    tv8SlotNoteRelease(slot, Sounding{pitch, 0}, on + length, list);
}

void Input::tv8Ratchet(int slot, const Sounding& s, const model::Note& note, double velocity,
                        double time, std::vector<Sounding>& list)
{
    // A NaN or infinite ratchet count plays no extra hits.
    if (!std::isfinite(note.r) || !sendablePitch(s.pitch))
        return;
    const double r = std::min(note.r, kMaxRatchet);
    // Each ratchet spans at least one step, even for shorter notes.
    const double len = model::jsMax(1, playLength(note.l));
    // This is the length of one hit. For example, 0.02 s ticks, clockDiv 6, len 1 and r 4 give
    // 0.12 / 4 = 0.03 s.
    const double sub = seq::tickIntervalSeconds(tempo.bpm()) * len * tempo.clockDiv() / r;
    // The gap before each retrigger is at most 12 ms and at most a quarter of a hit: here
    // min(0.012, 0.0075) = 0.0075 s.
    const double gap = model::jsMin(0.012, 0.25 * sub);
    // Hit 0 was started by the caller, so k runs from 1. With r = 4, this adds hits at +0.03,
    // +0.06 and +0.09 s, each preceded by a release. A fractional r such as 2.5 adds hits for k =
    // 1 and 2.
    for (double k = 1; k < r; ++k) {
        tv8SlotNoteRelease(slot, s, time + k * sub - gap, list);
        tv8SlotNoteOnTo(slot, static_cast<int>(s.pitch), velocity, time + k * sub);
    }
}

// ------ One tick of one slot

void Input::tv8NoteTick(int slot, bool stepStart, double step, double patternNumber,
                         std::optional<double> time)
{
    if (!validSlot(slot))
        return;
    TavrinSlot& sl = hub.slots[static_cast<std::size_t>(slot)];

    // Every sounding note loses one tick. The loop walks backwards so erasing index i leaves the
    // indices still to visit unchanged. A NaN remaining also fails the > 0 test and is released.
    for (std::size_t i = sl.sounding.size(); i-- > 0;) {
        sl.sounding[i].remaining -= 1;
        if (!(sl.sounding[i].remaining > 0)) {
            const Sounding gone = sl.sounding[i];
            sl.sounding.erase(sl.sounding.begin() + static_cast<std::ptrdiff_t>(i));
            tv8SlotNoteRelease(slot, gone, time, sl.sounding);
        }
    }
    // Ticks between step starts only age sounding notes. New notes start only on a step start.
    if (!stepStart)
        return;

    // The probability counts restart whenever the engine's playback counter n is 0 at a step
    // start.
    if (transport.engineState() && transport.engineState()->playback.n == 0 && sl.prob)
        sl.prob->counts.clear();

    model::PatternRow& song = hub.tv8PlaySong(sl);
    if (!model::isPatternNumber(song, patternNumber))
        return;
    model::Pattern& pattern = *song[static_cast<std::size_t>(patternNumber) - 1];
    if (!pattern.part.usesNotes || pattern.part.notes.empty())
        return;

    // Held by pointer, since the play list is valid only until the pattern's next change.
    std::vector<std::shared_ptr<model::Note>> play;
    // The step is one-based while s is zero-based, so a note with s = 3.5 plays on step 4. Notes
    // still marked rec, which live recording holds until its key is released, are skipped.
    for (const auto& n : seq::xfPlayNotes(pattern))
        if (n && std::floor(n->s) == step - 1 && !n->rec)
            play.push_back(n);

    if (pattern.xf) {
        if (pattern.xf->density < 100) {
            // When xfDensityKeep returns nothing, no note is removed.
            if (const auto keep = seq::xfDensityKeep(pattern))
                std::erase_if(play, [&](const auto& n) { return !keep->count(n.get()); });
        }
        if (pattern.xf->prob < 100)
            std::erase_if(play, [&](const auto& n) { return !seq::xfProbHit(sl.prob, pattern, n); });
    }

    for (const auto& ptr : play) {
        const model::Note note = *ptr;
        const double pitch = model::soundPitch(pattern, note.p);
        if (!sendablePitch(pitch))
            continue;

        // Any sounding note of the same pitch is released first, so a retriggered pitch never
        // stacks on itself.
        for (std::size_t i = sl.sounding.size(); i-- > 0;) {
            if (sl.sounding[i].pitch == pitch) {
                const Sounding gone = sl.sounding[i];
                sl.sounding.erase(sl.sounding.begin() + static_cast<std::ptrdiff_t>(i));
                tv8SlotNoteRelease(slot, gone, time, sl.sounding);
            }
        }
        // A silenced slot still releases same-pitch notes but adds nothing to the sounding list.
        if (sl.silenced)
            continue;

        // The stored velocity is 0..1: a v of 0.8 becomes round(101.6) = 102.
        const double velocity = model::jsRound(note.v * 127);
        const double l = playLength(note.l);
        // Whole-step start and length count down in ticks. With l = 2 and clockDiv 6, the note
        // lasts 12 ticks, and l = 0 still lasts 6.
        if (std::floor(note.s) == note.s && std::floor(l) == l) {
            tv8SlotNoteOnTo(slot, static_cast<int>(pitch), velocity, time);
            const Sounding s{pitch, model::jsMax(1, l) * tempo.clockDiv()};
            sl.sounding.push_back(s);
            // Ratchets need an explicit base time, so without one only the first hit plays.
            if (note.r > 1 && time)
                tv8Ratchet(slot, s, note, velocity, *time, sl.sounding);
        } else {
            // A fractional start or length, such as s = 1.5 or l = 0.5, is scheduled by time
            // instead.
            tv8TimedNote(slot, pitch, velocity, time, note, sl.sounding);
        }
    }
}

} // namespace tv8::app
