// Writes the juce::MidiFile reference files juce-format1.mid and juce-format0.mid into the
// folder given as the argument. Built with TV8_GUI as tv8_make_juce_midi; run it once, then
// make_reference.py, which wraps and describes every reference file, and commit the results.
#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdio>

namespace {

// JUCE numbers channels from 1 and writes running status between channel messages.
juce::MidiMessageSequence keys()
{
    // The Keys track, with timestamps in ticks.
    juce::MidiMessageSequence s;
    // Stamps each message with its tick before adding it.
    auto add = [&s](juce::MidiMessage m, double tick) { s.addEvent(m.withTimeStamp(tick)); };
    add(juce::MidiMessage::textMetaEvent(3, "Keys"), 0);
    add(juce::MidiMessage::programChange(1, 5), 0);
    add(juce::MidiMessage::controllerEvent(1, 7, 100), 0);
    add(juce::MidiMessage::noteOn(1, 60, (juce::uint8) 90), 0);
    add(juce::MidiMessage::noteOn(1, 64, (juce::uint8) 80), 0);
    add(juce::MidiMessage::noteOn(1, 60, (juce::uint8) 70), 120); // same key again: pairs first with first
    add(juce::MidiMessage::noteOff(1, 60, (juce::uint8) 0), 240);
    add(juce::MidiMessage::noteOn(1, 60, (juce::uint8) 0), 360);  // velocity 0 ends a note
    add(juce::MidiMessage::pitchWheel(1, 12000), 360);
    add(juce::MidiMessage::channelPressureChange(1, 40), 400);
    // A note-off that carries a float velocity.
    add(juce::MidiMessage::noteOff(1, 64, 0.5f), 480);
    const juce::uint8 sysex[] = {0x7E, 0x7F, 0x09, 0x01};
    add(juce::MidiMessage::createSysExMessage(sysex, (int) sizeof sysex), 480);
    add(juce::MidiMessage::noteOn(1, 67, (juce::uint8) 100), 480);
    add(juce::MidiMessage::noteOff(1, 67), 960);
    add(juce::MidiMessage::controllerEvent(1, 64, 127), 960);
    add(juce::MidiMessage::noteOn(2, 48, (juce::uint8) 110), 960); // never ended
    add(juce::MidiMessage::pitchWheel(2, 0), 1000);
    return s;
}

// Sixteen hits on channel 10, 120 ticks apart and 60 ticks long. The pattern is 36 on every fourth
// step, 38 two steps later and 42 otherwise, and velocity rises by 4 per hit from 60 to 120.
juce::MidiMessageSequence drums()
{
    juce::MidiMessageSequence s;
    auto add = [&s](juce::MidiMessage m, double tick) { s.addEvent(m.withTimeStamp(tick)); };
    add(juce::MidiMessage::textMetaEvent(3, "Drums"), 0);
    for (int i = 0; i < 16; ++i) {
        const int note = i % 4 == 0 ? 36 : (i % 4 == 2 ? 38 : 42);
        add(juce::MidiMessage::noteOn(10, note, (juce::uint8) (60 + i * 4)), i * 120.0);
        add(juce::MidiMessage::noteOff(10, note), i * 120.0 + 60);
    }
    return s;
}

// Deletes the target first, because juce::FileOutputStream appends to a file that already exists.
bool save(const juce::MidiFile& f, int type, const juce::File& to)
{
    to.deleteFile();
    juce::FileOutputStream out(to);
    return out.openedOk() && f.writeTo(out, type);
}

} // namespace

int main(int argc, char** argv)
{
    // Exits with 2 unless exactly one folder argument is given.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const juce::File dir(juce::String::fromUTF8(argv[1]));

    juce::MidiMessageSequence conductor;
    // 7/8 at tick 0, since addEvent without a timestamp keeps 0.
    conductor.addEvent(juce::MidiMessage::timeSignatureMetaEvent(7, 8));
    // 550000 microseconds per quarter note from the start, and 400000 from tick 960, which is two
    // quarter notes at 480 ticks.
    conductor.addEvent(juce::MidiMessage::tempoMetaEvent(550000));
    conductor.addEvent(juce::MidiMessage::tempoMetaEvent(400000).withTimeStamp(960));

    juce::MidiFile format1;
    format1.setTicksPerQuarterNote(480);
    format1.addTrack(conductor);
    format1.addTrack(keys());
    format1.addTrack(drums());

    juce::MidiFile format0;
    // The single-track file uses 96 ticks per quarter note, and merges only the conductor and
    // drums.
    format0.setTicksPerQuarterNote(96);
    juce::MidiMessageSequence all = conductor;
    all.addSequence(drums(), 0);
    // Re-links note-ons to their note-offs inside the merged sequence.
    all.updateMatchedPairs();
    format0.addTrack(all);

    // The && skips writing the format 0 file if the format 1 file fails, and any failure exits
    // with 1.
    const bool ok = save(format1, 1, dir.getChildFile("juce-format1.mid"))
        && save(format0, 0, dir.getChildFile("juce-format0.mid"));
    return ok ? 0 : 1;
}
