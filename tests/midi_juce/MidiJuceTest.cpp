// Our written files read by juce::MidiFile: it must find exactly the events the File asks for.
// A program of its own because it links JUCE; the MIDI file code itself stays JUCE-free.
#include "midi/MidiFile.h"
#include "midi/MidiOracleCases.h" // tests/midi

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Renders one JUCE message in the text form that expectedEvents produces, so a whole file compares
// as a single string.
std::string eventText(const juce::MidiMessage& m)
{
    const juce::uint8* raw = m.getRawData();
    // Zero-based channel. Meta events have no channel, and no branch that handles them uses this
    // value.
    const int ch = m.getChannel() - 1;
    auto str = [](int v) { return std::to_string(v); };
    // Meta events start with FF, whose high nibble matches none of these cases, so they fall
    // through to the checks below.
    switch (raw[0] & 0xF0) {
    case 0x90:
        return "on " + str(ch) + " " + str(raw[1]) + " " + str(raw[2]);
    case 0x80:
        return "off " + str(ch) + " " + str(raw[1]) + " " + str(raw[2]);
    case 0xB0:
        return "cc " + str(ch) + " " + str(raw[1]) + " " + str(raw[2]);
    case 0xE0:
        return "bend " + str(ch) + " " + str(m.getPitchWheelValue());
    default:
        break;
    }
    if (m.isTrackNameEvent())
        return "name " + m.getTextFromTextMetaEvent().toStdString();
    if (m.isEndOfTrackMetaEvent())
        return "end";
    const juce::uint8* d = m.getMetaEventData();
    if (m.isTempoMetaEvent())
        return "tempo " + str((d[0] << 16) | (d[1] << 8) | d[2]);
    if (m.isTimeSignatureMetaEvent()) {
        int num = 0, den = 0;
        m.getTimeSignatureInfo(num, den);
        // The numerator and denominator as JUCE decodes them, plus the raw third and fourth data
        // bytes.
        return "timesig " + str(num) + " " + str(den) + " " + str(d[2]) + " " + str(d[3]);
    }
    // Any event the writer was not asked for still appears as a line of its own and fails the
    // comparison.
    return "other " + m.getDescription().toStdString();
}

TEST(MidiJuce, JuceMidiFileFindsTheEventsOurWriterMeant)
{
    for (const auto& c : tv8test::oracleCases()) {
        const std::string bytes = tv8::midi::write(c.file);
        juce::MemoryInputStream in(bytes.data(), bytes.size(), false);
        juce::MidiFile mf;
        int type = -1;
        // No matching note-offs are created, so note-offs appear as events of their own and are
        // checked like the rest.
        ASSERT_TRUE(mf.readFrom(in, false, &type)) << c.name;
        // Format 0 is expected only when it is asked for and the file has exactly one track.
        EXPECT_EQ(type, c.file.format == 0 && c.file.tracks.size() == 1 ? 0 : 1) << c.name;
        EXPECT_EQ(mf.getTimeFormat(), c.file.division) << c.name;
        std::string got;
        for (int t = 0; t < mf.getNumTracks(); ++t) {
            const juce::MidiMessageSequence& seq = *mf.getTrack(t);
            for (int i = 0; i < seq.getNumEvents(); ++i) {
                const juce::MidiMessage& m = seq.getEventPointer(i)->message;
                // One line per event: the track index, the rounded tick, then the event text.
                got += std::to_string(t) + " " + std::to_string(juce::roundToInt(m.getTimeStamp())) + " "
                    + eventText(m) + "\n";
            }
        }
        std::string expected;
        for (const auto& line : tv8test::expectedEvents(c.file))
            expected += line + "\n";
        EXPECT_EQ(got, expected) << c.name;
    }
}

} // namespace
