#pragma once
// Shared pieces of the style tests: a scratch folder removed at the end, file helpers, and
// a style whose texts and numbers exercise the writer's escapes and number forms.
#include <fstream>
#include <string>

#include <juce_core/juce_core.h>

#include "styles/Styles.h"

namespace tv8test {

// A fresh folder under the temporary folder, deleted with everything in it.
struct ScratchFolder {
    // Named so that no other test process can pick it at the same moment under ctest -j.
    juce::File dir = juce::File::getSpecialLocation(juce::File::tempDirectory)
                         .getChildFile("tv8-styles-" + juce::Uuid().toString());
    ScratchFolder() { dir.createDirectory(); }
    ~ScratchFolder() { dir.deleteRecursively(); }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    juce::File put(const juce::String& name, const std::string& text) const
    {
        const juce::File f = dir.getChildFile(name);
        f.getParentDirectory().createDirectory();
        // Written in place: JUCE's replaceWithData goes through a temporary file of its own.
        std::ofstream(f.getFullPathName().toStdString(), std::ios::binary) << text;
        return f;
    }
};

inline std::string bytesOf(const juce::File& f)
{
    juce::MemoryBlock block;
    f.loadFileAsData(block);
    return std::string(static_cast<const char*>(block.getData()), block.getSize());
}

inline std::string styleText(const std::string& members)
{
    return "{\"format\":\"tavrin8-style\",\"version\":1" + (members.empty() ? std::string() : "," + members) + "}";
}

// Names with quotes, a backslash, a tab, a control byte, a line break and characters beyond
// the basic plane; numbers with exponents and long fractions.
inline tv8::gui::styles::Style trickyStyle()
{
    using tv8::gui::styles::Style;
    Style s;
    s.name = juce::String::fromUTF8("Caf\xC3\xA9 \"N\xC3\xB6\" \\ tab\t \x01 line\nbreak \xF0\x9D\x84\x9E \xE2\x9C\x93");
    s.bpm = 123.456;
    s.kit = "Club";
    s.beatStyle = juce::String::fromUTF8("Fills \xC2\xB7 Toms");
    s.beatName = "Tom Cascade";
    s.sounds[0].name = "Tiny";
    s.sounds[0].engine = "vudid";
    s.sounds[0].params = {{"a", 1e-7}, {"b", 0.30000000000000004}, {"c", 1}, {"d", 0}};
    s.hasSound[0] = true;
    s.sounds[3].name = "Pads";
    s.sounds[3].engine = "brown";
    s.sounds[3].tags = {"PAD"};
    s.sounds[3].params = {{"x", 1.0 / 3}};
    s.sounds[3].pads[1] = {0.25, -0.5};
    s.hasSound[3] = true;
    tv8::synths::SlotChip chip;
    chip.on = true;
    chip.wave = 4;
    chip.speed = 2.0 / 3;
    s.chips[1] = chip;
    s.chips[3] = tv8::synths::SlotChip{};
    s.drumChip = tv8::mix::DrumChipState{true, 0.1, 1e-5, 0.7};
    return s;
}

} // namespace tv8test
