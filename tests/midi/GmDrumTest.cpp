/*
 * Checks drumVoiceOf against the General MIDI percussion grouping written out below. Each listed
 * note maps to its voice index, and every other note from -300 to 300 maps to -1. A second test
 * writes each voice's kGmDrum note and expects it to read back as that same voice.
 */
#include "midi/GmDrum.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

TEST(GmDrum, EveryPercussionNoteFindsItsVoiceAndNothingElseDoes)
{
    // The map grouped by voice, in kDrumKeys order.
    const std::vector<std::vector<int>> notesOfVoice = {
        {35, 36}, {38, 40}, {41, 43, 45}, {47, 48}, {50}, {37}, {39}, {42, 44}, {46},
        {49, 52, 55, 57}, {51, 53, 59}};
    std::map<int, int> voiceOf;
    for (int v = 0; v < static_cast<int>(notesOfVoice.size()); ++v)
        for (int note : notesOfVoice[static_cast<std::size_t>(v)])
            voiceOf[note] = v;
    // The range goes far outside 0 to 127, so negative and out-of-range notes are checked too.
    for (int note = -300; note <= 300; ++note) {
        const auto it = voiceOf.find(note);
        EXPECT_EQ(tv8::midi::drumVoiceOf(note), it == voiceOf.end() ? -1 : it->second) << note;
    }
}

TEST(GmDrum, EachVoiceWritesANoteThatReadsBackAsItself)
{
    // The failure message names the voice by its kDrumKeys entry.
    for (int v = 0; v < tv8::model::kDrumLaneCount; ++v)
        EXPECT_EQ(tv8::midi::drumVoiceOf(tv8::midi::kGmDrum[static_cast<std::size_t>(v)]), v)
            << tv8::model::kDrumKeys[static_cast<std::size_t>(v)];
}

} // namespace
