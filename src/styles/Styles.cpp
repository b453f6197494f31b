// Style files: the factory styles, the listing of the styles folder, and the
// "tavrin8-style" reader and writer.
#include "styles/Styles.h"

#include <algorithm>

#include "sounds/DrumSettings.h"
#include "model/Json.h"
#include "model/SafeWrite.h"
#include "sounds/SlotSound.h"
#include "sounds/SoundLibrary.h"

namespace tv8::gui::styles {

namespace {

// read rejects any file whose "format" member is not exactly this string, and write always stores
// it.
constexpr const char* kFormat = "tavrin8-style";

// The sound names are looked up by exact name in the sound library when the factory list is built.
struct FactoryRow {
    const char* name;
    double bpm;
    const char* kit;
    const char* beatStyle;
    const char* beatName;
    const char* sounds[4]; // BASS, CHORDS, LEAD, PAD
};

// Style 6 has an empty beatStyle, so applying it leaves the drum patterns alone.
const FactoryRow kFactoryRows[] = {
    {"Tavrin8 Style 1", 124, "Club", "House", "Four On The Floor",
     {"Swirling Bass", "Lucky Keys", "Rusty Line", "Sparkly Haze"}},
    {"Tavrin8 Style 2", 130, "Club", "Techno", "Drive", {"Groovy Bass", "Clean Stab", "Huge Riff", "Paper Drift"}},
    {"Tavrin8 Style 3", 140, "Boom", "Trap", "Basic", {"Honey Thump", "Wired Piano", "Soft Melody", "Fiery Wash"}},
    {"Tavrin8 Style 4", 82, "Boom", "Lo-fi", "Chill", {"Rough Low End", "Prism Piano", "Wild Solo", "Mint Swell"}},
    {"Tavrin8 Style 5", 100, "Club", "Synthwave", "Gated",
     {"Giant Groove", "Bright Keys", "Lonely Voice", "Sparkly Air"}},
    {"Tavrin8 Style 6", 90, "Boom", "", "", {"Pulse Sub", "Shadow Keys", "Lush Line", "Dusty Pad"}},
    {"Tavrin8 Style 7", 174, "Club", "Drum & Bass", "Two-Step", {"House Sub", "Retro Keys", "Boxy Lead", "Stellar Haze"}},
    {"Tavrin8 Style 8", 110, "Club", "Rock & pop", "Straight",
     {"Velvet Low End", "Hazy Guitar", "Angry Hook", "Ivory Wash"}},
};

juce::String utf8(const std::string& s)
{
    return juce::String::fromUTF8(s.data(), static_cast<int>(s.size()));
}

// The string member of an object; empty when it is missing or not a string.
juce::String str(const json::Value& object, const char* key)
{
    const json::Value* m = object.get(key);
    return m && m->kind == json::Kind::String ? utf8(m->str) : juce::String();
}

std::vector<Style> buildFactory()
{
    std::vector<Style> out;
    const auto& library = synths::soundLibrary();
    for (const FactoryRow& row : kFactoryRows) {
        Style s;
        s.name = row.name;
        s.bpm = row.bpm;
        s.kit = row.kit;
        s.beatStyle = row.beatStyle;
        s.beatName = row.beatName;
        for (std::size_t k = 0; k < 4; ++k) {
            // The first library preset with exactly the row's name is used. A name not in the
            // library leaves hasSound false, so applying the style keeps that slot's sound.
            const auto it = std::find_if(library.begin(), library.end(),
                                         [&](const synths::SoundPreset& p) { return p.name == row.sounds[k]; });
            if (it != library.end()) {
                s.sounds[k] = *it;
                s.hasSound[k] = true;
            }
        }
        out.push_back(std::move(s));
    }
    return out;
}

} // namespace

// ------ Factory styles and the listing

const std::vector<Style>& factory()
{
    // The list is built once, on the first call; C++ makes this initialisation thread-safe. Sound
    // library changes made later are not reflected in it.
    static const std::vector<Style> styles = buildFactory();
    return styles;
}

const Style* factoryNamed(const juce::String& name)
{
    for (const Style& s : factory())
        if (s.name == name)
            return &s;
    return nullptr;
}

std::vector<Style> user(const juce::File& folder)
{
    // Lists files directly in the folder only, not in subfolders, matching "*.json".
    juce::Array<juce::File> files = folder.findChildFiles(juce::File::findFiles, false, "*.json");
    // juce::File orders case-sensitively on Linux; the listing ignores case everywhere.
    std::stable_sort(files.begin(), files.end(), [](const juce::File& a, const juce::File& b) {
        return a.getFullPathName().compareIgnoreCase(b.getFullPathName()) < 0;
    });
    std::vector<Style> out;
    for (const juce::File& f : files) {
        Style s;
        // Files that fail to read are skipped silently.
        if (read(f, s))
            out.push_back(std::move(s));
    }
    return out;
}

std::vector<Style> all(const juce::File& folder)
{
    std::vector<Style> mine = user(folder);
    std::vector<Style> out;
    // Factory order comes first. For example, a user file named "Tavrin8 Style 2" takes the second
    // place, marked factory and overridden. Only the first user style of that name is removed from
    // mine, so a second one with the same name is appended later as a plain user style.
    for (const Style& f : factory()) {
        const auto it = std::find_if(mine.begin(), mine.end(), [&](const Style& u) { return u.name == f.name; });
        if (it != mine.end()) {
            Style s = std::move(*it);
            mine.erase(it);
            s.factory = s.overridden = true;
            out.push_back(std::move(s));
        } else {
            Style s = f;
            s.factory = true;
            s.overridden = false;
            out.push_back(std::move(s));
        }
    }
    for (Style& s : mine) {
        s.factory = s.overridden = false;
        out.push_back(std::move(s));
    }
    return out;
}

juce::File fileFor(const juce::File& folder, const juce::String& name)
{
    // The name is trimmed before it is made legal, so " Night Drive " becomes "Night Drive.json".
    return folder.getChildFile(juce::File::createLegalFileName(name.trim()) + ".json");
}

// ------ Reading and writing

bool read(const juce::File& file, Style& style)
{
    if (!file.existsAsFile())
        return false;
    json::Value root;
    // A parse failure or a root that is not an object returns false before the output style is
    // touched.
    if (!json::parse(file.loadFileAsString().toStdString(), root, nullptr) || root.kind != json::Kind::Object)
        return false;
    const json::Value* format = root.get("format");
    if (!format || format->kind != json::Kind::String || format->str != kFormat)
        return false;

    Style s;
    s.name = str(root, "name");
    // A missing or empty name falls back to the file name without its extension.
    if (s.name.isEmpty())
        s.name = file.getFileNameWithoutExtension();
    // A bool bpm reads as 1 or 0. Any other kind leaves 0, which apply treats as keeping the
    // tempo.
    if (const json::Value* bpm = root.get("bpm")) {
        if (bpm->kind == json::Kind::Number)
            s.bpm = bpm->num;
        else if (bpm->kind == json::Kind::Bool)
            s.bpm = bpm->b ? 1 : 0;
    }
    s.kit = str(root, "kit");
    s.beatStyle = str(root, "beatStyle");
    s.beatName = str(root, "beatName");
    // Only the first four entries are read. Each slot object is turned back into text for
    // fromJson, and hasSound takes its result, so an entry that is not an object, or one whose
    // header fails, leaves that slot without a sound.
    if (const json::Value* slots = root.get("slots"); slots && slots->kind == json::Kind::Array)
        for (std::size_t k = 0; k < 4 && k < slots->arr.size(); ++k)
            if (slots->arr[k].kind == json::Kind::Object)
                s.hasSound[k] = synths::fromJson(json::stringify(slots->arr[k], 0), s.sounds[k], nullptr);
    // An entry that is not an object leaves the optional empty, and apply then switches that
    // slot's CHIP MODE off if it is on.
    if (const json::Value* chips = root.get("chip"); chips && chips->kind == json::Kind::Array)
        for (std::size_t k = 0; k < 4 && k < chips->arr.size(); ++k)
            if (chips->arr[k].kind == json::Kind::Object)
                s.chips[k] = synths::chipFromJson(&chips->arr[k]);
    if (const json::Value* drum = root.get("drumChip"); drum && drum->kind == json::Kind::Object)
        s.drumChip = synths::drumChipFromJson(drum);
    style = std::move(s);
    return true;
}

bool write(const Style& style, const juce::File& file)
{
    json::Value root;
    root.kind = json::Kind::Object;
    root.set("format", json::stringValue(kFormat));
    // The version written is always 1.
    root.set("version", json::numberValue(1));
    root.set("name", json::stringValue(style.name.toStdString()));
    root.set("bpm", json::numberValue(style.bpm));
    root.set("kit", json::stringValue(style.kit.toStdString()));
    root.set("beatStyle", json::stringValue(style.beatStyle.toStdString()));
    root.set("beatName", json::stringValue(style.beatName.toStdString()));
    json::Value slots, chips;
    slots.kind = chips.kind = json::Kind::Array;
    for (std::size_t k = 0; k < 4; ++k) {
        json::Value sound; // null unless the sound is present and its text reads back
        if (style.hasSound[k] && !json::parse(synths::toJson(style.sounds[k]), sound, nullptr))
            sound = json::Value{};
        slots.arr.push_back(std::move(sound));
        // An absent chip is written as JSON null, which read skips, so it reads back as an empty
        // optional.
        chips.arr.push_back(style.chips[k] ? synths::chipToJson(*style.chips[k]) : json::Value{});
    }
    root.set("slots", std::move(slots));
    root.set("chip", std::move(chips));
    if (style.drumChip)
        root.set("drumChip", synths::drumChipToJson(*style.drumChip));

    // Creates the styles folder when it is missing, before anything is written.
    if (!file.getParentDirectory().createDirectory().wasOk())
        return false;
    // Strings carry their line breaks escaped, so every "\n" here ends a line.
    std::string text;
    // Each line is ended with CR LF whatever the platform.
    for (const char c : json::stringify(root, 1)) {
        if (c == '\n')
            text += '\r';
        text += c;
    }
    // A full disk or a read-only folder must not leave half a style where a whole one was.
    return model::writeFileSafely(file.getFullPathName().toStdString(), text);
}

} // namespace tv8::gui::styles
