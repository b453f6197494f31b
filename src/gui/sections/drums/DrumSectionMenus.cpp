// The drum section's KIT and BEATS menus and the beat arrows. Each menu is built from its
// table by a function, so what it offers can be read without showing it; a choice takes the
// hub lock again when it arrives. Message thread.
#include <cmath>
#include <map>

#include "app/base/Tavrin.h"
#include "app/drums/Drums.h"
#include "gui/sections/drums/DrumSection.h"
#include "sounds/DrumTables.h"

namespace tv8::gui {

namespace {

// A member's text, or the fallback when it is missing or not a string.
juce::String textOf(const json::Value& entry, const char* key, const char* fallback)
{
    const json::Value* v = entry.get(key);
    if (v == nullptr || v->kind != json::Kind::String)
        return juce::String::fromUTF8(fallback);
    return juce::String::fromUTF8(v->str.c_str());
}

// A beat's tempo as a whole number; 0 when missing or not a finite number.
long long bpmOf(const json::Value& entry)
{
    const json::Value* v = entry.get("bpm");
    if (v == nullptr || v->kind != json::Kind::Number || !std::isfinite(v->num) || std::abs(v->num) > 1e9)
        return 0;
    return static_cast<long long>(std::trunc(v->num));
}

const std::vector<json::Value>& entries(const json::Value* table)
{
    static const std::vector<json::Value> none;
    return table != nullptr && table->kind == json::Kind::Array ? table->arr : none;
}

} // namespace

juce::PopupMenu DrumSection::kitMenu()
{
    const std::string loaded = ctx.read([](app::Tavrin& hub) { return hub.drums().kitName(); });
    juce::PopupMenu menu;
    menu.addItem(1, "Tavrin (factory)", true, loaded == "Tavrin");
    const auto& kits = entries(kitTable());
    for (size_t k = 0; k < kits.size(); ++k) {
        const juce::String name = textOf(kits[k], "name", "Kit");
        const juce::String about = textOf(kits[k], "about", "");
        menu.addItem(static_cast<int>(k) + 2, about.isEmpty() ? name : name + "  -  " + about, true,
                     name == juce::String::fromUTF8(loaded.c_str()));
    }
    return menu;
}

void DrumSection::kitChosen(int id)
{
    if (id <= 0)
        return;
    ctx.act([id](app::Tavrin& hub) { hub.drums().drumLoadKit(id - 2); });
}

juce::PopupMenu DrumSection::beatsMenu()
{
    const double pattern = ctx.read([](app::Tavrin& hub) { return hub.editingSeq; });
    const auto& beats = entries(beatTable());
    std::vector<juce::String> styles; // in order of first appearance
    std::map<juce::String, juce::PopupMenu> subs;
    for (size_t i = 0; i < beats.size(); ++i) {
        const juce::String style = textOf(beats[i], "style", "Other");
        juce::String text = textOf(beats[i], "name", "Beat");
        if (const long long bpm = bpmOf(beats[i]); bpm >= 1)
            text += "   " + juce::String(bpm) + " bpm";
        if (subs.find(style) == subs.end())
            styles.push_back(style);
        subs[style].addItem(static_cast<int>(i) + 1, text, true, static_cast<int>(i) == beatIndex);
    }
    juce::PopupMenu menu;
    const juce::String n = std::isfinite(pattern) ? juce::String(static_cast<long long>(std::trunc(pattern)))
                                                  : juce::String(pattern);
    menu.addSectionHeader("into pattern " + n + " (the selected)");
    for (const auto& style : styles)
        menu.addSubMenu(style, subs[style]);
    return menu;
}

void DrumSection::beatChosen(int id)
{
    if (id <= 0)
        return;
    beatIndex = id - 2;
    stepBeat(1);
}

void DrumSection::stepBeat(int delta)
{
    const auto& beats = entries(beatTable());
    const int n = static_cast<int>(beats.size());
    if (n == 0)
        return;
    // The inner remainder keeps the dividend's sign; adding n once more wraps it into 0..n-1.
    beatIndex = beatIndex >= 0 ? (n + (delta + beatIndex) % n) % n : (delta <= 0 ? n - 1 : 0);
    const json::Value& beat = beats[static_cast<size_t>(beatIndex)];
    const juce::String style = textOf(beat, "style", "");
    beatsButton.setTooltip("BEATS: " + textOf(beat, "name", "Beat") + (style.isNotEmpty() ? " (" + style + ")" : "")
                           + " -- a ready drum pattern (by style) into the selected pattern; the arrows: the previous / "
                             "next one. The kit and tempo stay");
    const int index = beatIndex;
    ctx.act([index](app::Tavrin& hub) { hub.drums().drumLoadBeat(index); });
}

} // namespace tv8::gui
