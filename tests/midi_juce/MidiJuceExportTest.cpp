// A song exported from a hub, read by juce::MidiFile: every note our own reader finds in the
// bytes is there for JUCE too, on the same track, tick, channel and pitch, with its note-off.
#include "app/TavrinTestUtil.h"
#include "app/drums/Drums.h"
#include "app/edit/Edit.h"
#include "app/files/Files.h"
#include "midi/MidiFile.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using tv8::app::Files;
using tv8::app::Tavrin;

TEST(MidiJuce, AnExportedSongReadsTheSameInJuce)
{
    tv8test::HubRig rig;
    Tavrin& hub = rig.make();
    // Clears every drum lane of every pattern in slot 0, so the export holds only what this test
    // adds.
    for (auto& p : hub.slots[0].song) // the default beat out: only the hits below
        for (auto& lane : p->drums)
            lane.reset();
    // Eight hits on steps 0, 2, ..., 14; together with the three notes they make the count checked
    // at the end.
    for (int s = 0; s < 16; s += 2)
        hub.drums().drumSetStep(1, 7, s, true);
    hub.edit().putNote(0, 1, {0, 4, 60, 0.8, 0, false, false});
    hub.edit().putNote(0, 1, {4.5, 2, 64, 0.5, 0, false, false});
    hub.edit().putNote(1, 1, {8, 8, 43, 1.0, 0, false, false});

    Files::MidiExportInfo info;
    // An empty result means the export failed, with the reason in info.error.
    const std::string bytes = hub.files().midiExport(&info);
    ASSERT_FALSE(bytes.empty()) << info.error;
    tv8::midi::File ours;
    std::string error;
    ASSERT_TRUE(tv8::midi::read(bytes, ours, error)) << error;

    juce::MemoryInputStream in(bytes.data(), bytes.size(), false);
    juce::MidiFile mf;
    int type = -1;
    // The second argument asks JUCE to create matching note-offs, which fills noteOffObject for
    // each note-on.
    ASSERT_TRUE(mf.readFrom(in, true, &type));
    EXPECT_EQ(type, 1);
    EXPECT_EQ(mf.getTimeFormat(), ours.division);
    // Both readers must see the same number of tracks, so the loop below can index our tracks by
    // JUCE's track index.
    ASSERT_EQ(static_cast<size_t>(mf.getNumTracks()), ours.tracks.size());

    int notes = 0;
    for (int t = 0; t < mf.getNumTracks(); ++t) {
        std::string got, expected;
        const juce::MidiMessageSequence& seq = *mf.getTrack(t);
        for (int i = 0; i < seq.getNumEvents(); ++i) {
            const auto* e = seq.getEventPointer(i);
            if (!e->message.isNoteOn())
                continue;
            ASSERT_NE(e->noteOffObject, nullptr) << "track " << t << " event " << i;
            // Timestamps stay in ticks, since no conversion to seconds is asked for, and are
            // rounded to whole ticks.
            const auto on = juce::roundToInt(e->message.getTimeStamp());
            const auto off = juce::roundToInt(e->noteOffObject->message.getTimeStamp());
            // JUCE counts channels from 1 and ours count from 0, hence the minus one.
            got += std::to_string(on) + "+" + std::to_string(off - on) + " ch"
                + std::to_string(e->message.getChannel() - 1) + " " + std::to_string(e->message.getNoteNumber())
                + " v" + std::to_string(e->message.getVelocity()) + "\n";
        }
        // Builds lines in the same format from our reader's notes, so any difference names the
        // note.
        for (const auto& n : ours.tracks[static_cast<size_t>(t)].notes) {
            expected += std::to_string(n.start) + "+" + std::to_string(n.length) + " ch" + std::to_string(n.channel)
                + " " + std::to_string(n.pitch) + " v" + std::to_string(n.velocity) + "\n";
            ++notes;
        }
        EXPECT_EQ(got, expected) << "track " << t;
    }
    EXPECT_EQ(notes, 3 + 8); // the three notes and the eight hits
}

} // namespace
