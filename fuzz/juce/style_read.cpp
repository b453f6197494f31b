// Any byte string as a style file: the reader must neither crash nor throw, a refused file
// must leave the style as it was, and an accepted style must write out and read back with
// the same name, tempo, kit, beat and sounds.
#include "styles/Styles.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    namespace styles = tv8::gui::styles;
    static const juce::File dir = [] {
        juce::File d = juce::File::getSpecialLocation(juce::File::tempDirectory)
                           .getNonexistentChildFile("tv8-fuzz-styles", "", false);
        d.createDirectory();
        return d;
    }();
    const juce::File in = dir.getChildFile("in.json");
    {
        juce::FileOutputStream out(in);
        out.setPosition(0);
        out.truncate();
        out.write(data, size);
    }
    styles::Style s;
    s.name = "before";
    if (!styles::read(in, s)) {
        if (s.name != "before")
            std::abort();
        return 0;
    }
    const juce::File copy = dir.getChildFile("copy.json");
    styles::Style back;
    if (!styles::write(s, copy) || !styles::read(copy, back))
        std::abort();
    if (back.name != s.name || !(back.bpm == s.bpm || (back.bpm != back.bpm && s.bpm != s.bpm)) ||
        back.kit != s.kit || back.beatStyle != s.beatStyle || back.beatName != s.beatName ||
        back.hasSound != s.hasSound)
        std::abort();
    for (std::size_t k = 0; k < 4; ++k)
        if (s.hasSound[k] && !(back.sounds[k] == s.sounds[k]))
            std::abort();
    return 0;
}
