// Page painting of the main view: the column's background from the four panel pictures and,
// under the column, the keyboard panel with the REC line, the keyboard range, the help line
// and the two wheels. Paints only what the view stored; never touches the hub. Message thread.
#include "gui/page/TavrinView.h"

#include "Tv8Panels.h"
#include "gui/look/Fonts.h"
#include "gui/look/Palette.h"
#include "gui/look/Pictures.h"
#include "model/ScriptNumber.h"

#include <thread>
#include <utility>

namespace tv8::gui {

namespace {

constexpr int kPanelTop = 634; // the extent of picture 1 above the voice and chip area
constexpr float kHelpFontSize = 10;

// The four column pictures, decoded on first use and kept for the program's life. They are
// large: each is decoded on a thread of its own, so that the four take the time of the largest.
const std::array<juce::Image, 4>& panelPictures()
{
    static const std::array<juce::Image, 4> pics = [] {
        const std::array<std::pair<const void*, int>, 4> files{{
            {Tv8Panels::Panel_Tavrin8_png, Tv8Panels::Panel_Tavrin8_pngSize},
            {Tv8Panels::Panel_Twist_it_png, Tv8Panels::Panel_Twist_it_pngSize},
            {Tv8Panels::Panel_Magic_Cauldron_png, Tv8Panels::Panel_Magic_Cauldron_pngSize},
            {Tv8Panels::Panel_Pianlo_Roll_png, Tv8Panels::Panel_Pianlo_Roll_pngSize},
        }};
        std::array<juce::Image, 4> out;
        std::array<std::thread, 3> helpers;
        for (std::size_t i = 1; i < files.size(); ++i)
            helpers[i - 1] = std::thread([&out, &files, i] { out[i] = decodePicture(files[i].first, files[i].second); });
        out[0] = decodePicture(files[0].first, files[0].second);
        for (auto& t : helpers)
            t.join();
        return out;
    }();
    return pics;
}

// The column background drawn once per fold state and stage size: scaling the pictures on
// every paint costs tens of milliseconds, a blit of the ready image well under one.
struct BackgroundCache {
    juce::Image image;
    juce::Rectangle<int> stage;
    bool twist = false, cauldron = false;
    int voice = -1;
};

const juce::Image& columnBackground(juce::Rectangle<int> stage, bool tw, bool ca, int v)
{
    static BackgroundCache cache;
    const auto local = stage.withPosition(0, 0);
    if (cache.image.isNull() || cache.stage != local || cache.twist != tw || cache.cauldron != ca || cache.voice != v) {
        cache.image = juce::Image(juce::Image::RGB, std::max(1, local.getWidth()), std::max(1, local.getHeight()), false);
        juce::Graphics g(cache.image);
        TavrinView::paintPanelBackground(g, local, tw, ca, v);
        cache.stage = local;
        cache.twist = tw;
        cache.cauldron = ca;
        cache.voice = v;
    }
    return cache.image;
}

juce::String roundedText(double v)
{
    return juce::String(static_cast<long long>(std::isfinite(v) ? model::jsRound(v) : 0.0));
}

} // namespace

void TavrinView::decodePanelsAhead()
{
    panelPictures();
}

void TavrinView::paintPanelBackground(juce::Graphics& g, juce::Rectangle<int> stage, bool twistOpen, bool cauldronOpen,
                                      int voiceHeight)
{
    juce::Graphics::ScopedSaveState outer(g);
    g.reduceClipRegion(stage);
    g.setColour(pal().page);
    g.fillRect(stage);
    g.setImageResamplingQuality(juce::Graphics::highResamplingQuality);

    const auto& pics = panelPictures();
    const bool drawn[4] = {true, twistOpen, cauldronOpen, true};
    const float x = static_cast<float>(stage.getX());
    float y = static_cast<float>(stage.getY());
    for (int i = 0; i < 4; ++i) {
        const juce::Image& pic = pics[static_cast<size_t>(i)];
        if (!drawn[i]) {
            y += 20;
            continue;
        }
        if (pic.isNull() || pic.getWidth() <= 0)
            continue;
        const float scale = static_cast<float>(stage.getWidth()) / static_cast<float>(pic.getWidth());
        const float scaled = static_cast<float>(pic.getHeight()) * scale;
        const float extent = i == 0 ? static_cast<float>(kPanelTop) : scaled;
        {
            juce::Graphics::ScopedSaveState inner(g);
            g.reduceClipRegion(juce::Rectangle<float>(x, y, static_cast<float>(stage.getWidth()), extent).toNearestInt());
            g.drawImageTransformed(pic, juce::AffineTransform::scale(scale).translated(x, y));
        }
        y += i == 0 ? static_cast<float>(kPanelTop + voiceHeight) : scaled;
    }
}

juce::String TavrinView::modValueText(double value)
{
    return roundedText(value * 100) + " %";
}

juce::String TavrinView::pitchValueText(double value)
{
    return roundedText(value * 200) + " ct";
}

juce::String TavrinView::curtailed(const juce::Font& font, const juce::String& text, float width)
{
    juce::GlyphArrangement ga;
    ga.addCurtailedLineOfText(font, text, 0, 0, width, true);
    juce::String shown;
    for (int i = 0; i < ga.getNumGlyphs(); ++i)
        shown += juce::String::charToString(ga.getGlyph(i).getCharacter());
    return shown;
}

juce::String TavrinView::helpText() const
{
    const juce::String sep = juce::CharPointer_UTF8("  \xc2\xb7  ");
    return "3 octaves, " + kbRangeText() + " (or type: Z S X D C V G B H N J M = C" + juce::String(kbOctave + 1)
           + " octave, Q 2 W 3 E R 5 T 6 Y 7 U = C" + juce::String(kbOctave + 2)
           + " octave; OCT - / OCT + move them)" + sep + "REC off: the keyboard plays the instrument and writes nothing"
           + sep + "REC on, stopped: writes into the selected step and advances" + sep
           + "REC on, playing: records onto the step the transport is on" + sep
           + "an external MIDI controller (Connect MIDI, above) always plays the instrument live";
}

void TavrinView::paintPage(juce::Graphics& g)
{
    const int x = stage.getX();
    const int s = stage.getHeight();
    const auto clip = g.getClipBounds();

    // The stage's picture covers its area, so only the rest is filled.
    {
        juce::Graphics::ScopedSaveState around(g);
        g.excludeClipRegion(stage);
        g.fillAll(col::page::background);
    }
    if (clip.intersects(stage))
        g.drawImageAt(columnBackground(stage, seq->twistOpen, seq->cauldronOpen, voiceHeight()), x, stage.getY());

    const auto panel = panelArea();
    if (!clip.intersects(panel))
        return;
    g.setColour(col::page::panelFill);
    g.fillRoundedRectangle(panel.toFloat(), 8);
    g.setColour(pal().rule);
    g.drawRoundedRectangle(static_cast<float>(x) + 0.5f, static_cast<float>(s) + 8.5f, 876, 170, 8, 1);

    // REC line. The face has no "●": a leading one is drawn as a disc in the line's colour,
    // centred together with the rest.
    const juce::Font valueFont = monoFont(9, false);
    const juce::Rectangle<float> recArea(static_cast<float>(x + 11), static_cast<float>(s + 17), 855, 11);
    g.setColour(pal().accent);
    g.setFont(valueFont);
    juce::String rest = recText;
    float disc = 0;
    if (rest.startsWithChar(0x25CF)) {
        rest = rest.substring(1);
        disc = valueFont.getHeight() * 0.62f;
    }
    const juce::String shown = curtailed(valueFont, rest, recArea.getWidth() - disc);
    const float total = disc + valueFont.getStringWidthFloat(shown);
    float left = recArea.getCentreX() - total / 2;
    left = std::max(left, recArea.getX());
    if (disc > 0)
        g.fillEllipse(left, recArea.getCentreY() - disc / 2, disc, disc);
    g.drawText(shown, juce::Rectangle<float>(left + disc, recArea.getY(), total - disc + 1, recArea.getHeight()),
               juce::Justification::centredLeft, false);

    g.setColour(pal().label);
    g.setFont(labelFont(11, true));
    g.drawText(kbRangeText(), x + 51, s + 12, 52, 16, juce::Justification::centred, true);

    // The help is read, not glanced at: the labels' ink (over 4.5:1 on the panel) and the
    // largest size that still sets two lines in the 20 px under the keyboard.
    g.setColour(pal().label);
    g.setFont(monoFont(kHelpFontSize, false));
    g.drawFittedText(helpText(), x + 11, s + 150, 855, 20, juce::Justification::centred, 2);

    g.setColour(pal().inkSoft);
    g.setFont(labelFont(12, false).italicised());
    g.drawText("Modulation", modLabel, juce::Justification::centredLeft, true);
    g.drawText("Pitch Bend", pitchLabel, juce::Justification::centredLeft, true);

    g.setColour(pal().rule);
    for (const auto& label : {modLabel, pitchLabel})
        g.fillRoundedRectangle(static_cast<float>(label.getX() + 74),
                               static_cast<float>(label.getY()) + static_cast<float>(label.getHeight()) / 2 - 1.75f, 75,
                               3.5f, 1.75f);

    g.setColour(pal().label);
    g.setFont(labelFont(11, false));
    g.drawText(modValueText(globals->modWheel.getValue()), modValue, juce::Justification::centredLeft, true);
    g.drawText(pitchValueText(globals->pitchBend.getValue()), pitchValue, juce::Justification::centredLeft, true);
}

} // namespace tv8::gui
