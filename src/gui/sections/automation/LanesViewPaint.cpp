// The lanes view's painting: head bars, rows with their points and playhead, and the
// readout box of the value being painted. Draws only what refresh and the gestures stored.
#include "gui/sections/automation/LanesView.h"

#include <algorithm>
#include <cmath>

#include "gui/look/Fonts.h"
#include "gui/look/Palette.h"

namespace tv8::gui {

namespace {

float clamp01(double v)
{
    // A NaN or infinite value counts as 0, and others are clamped to 0..1.
    return static_cast<float>(std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0);
}

} // namespace

// Looked up once per paint rather than once per row.
struct LanesView::Fonts {
    juce::Font headLabel = labelFont(11.5f, true);
    juce::Font headMode = labelFont(9.5f, false);
    juce::Font cross = labelFont(12.0f, true);
    juce::Font pattern = labelFont(11.5f, true);
    juce::Font rowLabel = labelFont(9.5f, false);
};

void LanesView::paint(juce::Graphics& g)
{
    // The five fonts are built once here and passed to each head and row.
    const Fonts fonts;
    // Only what the viewport shows: the content can be thousands of pixels tall.
    const auto clip = g.getClipBounds();
    // Each element draws clipped to its own rectangle: a path fill costs as many lines as
    // the clip is tall, not the path.
    for (std::size_t i = 0; i < rows.size() && i < rowRects.size(); ++i) {
        if (!headRects[i].isEmpty() && headRects[i].intersects(clip)) {
            // The saved state restores the full clip after each element.
            juce::Graphics::ScopedSaveState state(g);
            g.reduceClipRegion(headRects[i]);
            paintHead(g, fonts, static_cast<int>(i), headRects[i]);
        }
        if (!rowRects[i].isEmpty() && rowRects[i].intersects(clip)) {
            juce::Graphics::ScopedSaveState state(g);
            g.reduceClipRegion(rowRects[i]);
            paintRow(g, fonts, rows[i], rowRects[i]);
        }
    }
    // The readout is drawn last, so it lies over the rows.
    paintReadout(g);
}

void LanesView::paintHead(juce::Graphics& g, const Fonts& f, int i, juce::Rectangle<int> head) const
{
    const Lane& lane = rows[static_cast<std::size_t>(i)];
    const auto r = head.toFloat();
    const float x = r.getX(), y = r.getY(), w = r.getWidth(), h = r.getHeight();
    g.setColour(pal().dark);
    g.fillRoundedRectangle(r, 5.0f);
    g.setColour(lane.colour);
    // A 4 px stripe in the lane's colour at the bar's left.
    g.fillRoundedRectangle(x + 4, y + 5, 4, h - 10, 2.0f);

    const float tx = x + 16, ty = y + h / 2;
    juce::Path tri;
    // The triangle points right when folded and down when open.
    if (folded.count(lane.paramId))
        tri.addTriangle(tx - 2.5f, ty - 4.5f, tx - 2.5f, ty + 4.5f, tx + 4, ty);
    else
        tri.addTriangle(tx - 4.5f, ty - 2.5f, tx + 4.5f, ty - 2.5f, tx, ty + 4);
    g.setColour(pal().onDark);
    g.fillPath(tri);

    // Leaves 58 px for the gaps and the remove cross. A 440 px head gives a 382 px label box.
    const float labelBox = std::max(0.0f, w - 58);
    g.setFont(f.headLabel);
    g.drawText(lane.label, juce::Rectangle<float>(x + 28, y, labelBox, h), juce::Justification::centredLeft, true);
    // The mode text starts 12 px after the label's drawn width, capped at the label box.
    const float after = x + 28 + std::min(f.headLabel.getStringWidthFloat(lane.label), labelBox) + 12;
    const float restRight = x + w - 30;
    // The group and mode are drawn only if room is left before the 30 px kept for the cross.
    if (restRight > after) {
        g.setFont(f.headMode);
        g.setColour(pal().onDark.withAlpha(0.7f));
        g.drawText(lane.group + "  -  " + juce::String(lane.mode).toUpperCase(),
                   juce::Rectangle<float>(after, y, restRight - after, h), juce::Justification::centredLeft, true);
    }

    g.setFont(f.cross);
    // Highlighted while mouseMove finds the pointer in this head's remove box.
    g.setColour(hoverHead == i ? pal().accent.brighter(0.4f) : pal().onDark.withAlpha(0.85f));
    g.drawText(juce::CharPointer_UTF8("\xc3\x97"), removeBox(head), juce::Justification::centred, false);
}

const juce::Image& LanesView::rowBackground(float scale)
{
    const int w = getWidth(), r = rowHeight;
    // The cached image is reused while the width, row height and scale are unchanged. Any change
    // redraws it.
    if (background.isValid() && backgroundWidth == w && backgroundHeight == r && backgroundScale == scale)
        return background;
    backgroundWidth = w;
    backgroundHeight = r;
    backgroundScale = scale;
    // Opaque on the panel's own fill, which lies under every row, so that drawing it is a
    // copy rather than a blend.
    background = juce::Image(juce::Image::RGB, std::max(1, static_cast<int>(std::floor(w * scale))),
                             std::max(1, static_cast<int>(std::floor(r * scale))), false);
    juce::Graphics g(background);
    g.fillAll(col::page::panelFill);
    // After the scale, everything below is drawn in logical coordinates.
    g.addTransform(juce::AffineTransform::scale(scale));
    const float left = static_cast<float>(kNameWidth), fw = static_cast<float>(w), fr = static_cast<float>(r);
    const float c = stepWidth();
    g.setColour(pal().button);
    // The name card, 164 px wide inside the 170 px name area.
    g.fillRoundedRectangle(0, 2, 164, fr - 4, 5.0f);
    g.setColour(pal().rule);
    g.drawRoundedRectangle(0.5f, 2.5f, 163, fr - 5, 5.0f, 1.0f);
    g.setColour(pal().cream);
    g.fillRoundedRectangle(left, 2, std::max(0.0f, fw - left), fr - 4, 4.0f);
    g.setColour(pal().rule);
    g.drawRoundedRectangle(left + 0.5f, 2.5f, std::max(0.0f, fw - left - 1), fr - 5, 4.0f, 1.0f);
    juce::RectangleList<float> bars, beats;
    // Columns 0, 4, 8 and 12 get full-strength lines; the other twelve are faded to 45%.
    for (int s = 0; s < 16; ++s)
        (s % 4 == 0 ? beats : bars).addWithoutMerging({left + s * c, 2, 1.0f, fr - 4});
    g.setColour(pal().rule.withMultipliedAlpha(0.45f));
    g.fillRectList(bars);
    g.setColour(pal().rule);
    g.fillRectList(beats);
    return background;
}

void LanesView::paintRow(juce::Graphics& g, const Fonts& f, const Lane& lane, juce::Rectangle<int> row)
{
    const float y = static_cast<float>(row.getY());
    const float r = static_cast<float>(rowHeight);
    const float c = stepWidth();
    const float left = static_cast<float>(kNameWidth);

    // Matching the device's pixel scale keeps the cached image sharp.
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    // Scaling by 1/scale maps the image back to logical size, placed at the row's top.
    g.drawImageTransformed(rowBackground(scale),
                           juce::AffineTransform::scale(1.0f / scale).translated(0.0f, y));
    g.setColour(lane.colour);
    g.fillRoundedRectangle(1, y + 6, 3, r - 12, 1.5f);

    const float k = std::max(0.0f, r - 12);
    g.setColour(pal().ink);
    g.setFont(f.pattern);
    // The pattern label is at most 18 px tall (min(r, 26) - 8), and never taller than the row
    // allows.
    g.drawText("P" + juce::String(lane.pattern), juce::Rectangle<float>(8, y + 6, 148, std::min(k, std::min(r, 26.0f) - 8)),
               juce::Justification::centredLeft, true);
    // The lane's label appears under the pattern only in rows at least 44 px tall.
    if (rowHeight >= 44) {
        const float lh = std::min(k, 16.0f);
        g.setColour(pal().inkSoft);
        g.setFont(f.rowLabel);
        g.drawText(lane.label, juce::Rectangle<float>(8, y + 6 + k - lh, 148, lh), juce::Justification::centredLeft, true);
    }

    // The same 4 px margins as paintAt, so a drawn point sits where the drag put it.
    const float baseline = y + r - 4;
    const float span = r - 8;
    const bool smooth = lane.mode == "smooth";
    juce::RectangleList<float> bars;
    juce::Path dots, line;
    bool started = false;
    // Unset points are skipped, so in smooth mode the line joins set points across gaps.
    for (int s = 0; s < 16; ++s) {
        const Point& p = lane.points[static_cast<std::size_t>(s)];
        if (!p.set)
            continue;
        const float v = clamp01(p.value);
        if (smooth) {
            // Centred in its column. Step 3 with a step width of 16.875 sits at x about 229. A
            // value of 0.5 over a 46 px span sits 23 px above the baseline.
            const juce::Point<float> centre(left + s * c + c / 2, baseline - v * span);
            dots.addEllipse(juce::Rectangle<float>(8, 8).withCentre(centre));
            if (!started)
                line.startNewSubPath(centre);
            else
                line.lineTo(centre);
            started = true;
        } else {
            // In step mode each value is a bar inset 2 px on each side, v * span tall.
            bars.addWithoutMerging({left + s * c + 2, baseline - v * span, std::max(0.0f, c - 4), v * span});
        }
    }
    // The dots and bars get 80% of the lane's alpha. The smooth line is drawn in full colour.
    g.setColour(lane.colour.withMultipliedAlpha(0.8f));
    if (smooth) {
        g.fillPath(dots);
        if (started) {
            g.setColour(lane.colour);
            g.strokePath(line, juce::PathStrokeType(1.5f));
        }
    } else if (!bars.isEmpty()) {
        g.fillRectList(bars);
    }

    // The playhead tint goes only on rows of the pattern being played.
    if (playStep >= 0 && playPattern == lane.pattern) {
        g.setColour(pal().accent.withAlpha(0.12f));
        g.fillRect(left + static_cast<float>(playStep) * c, y + 2, c, r - 4);
    }
}

void LanesView::paintReadout(juce::Graphics& g) const
{
    // Hidden when there is no row, no text, or the row is folded.
    if (readoutRow < 0 || readoutRow >= static_cast<int>(rows.size()) || readout.isEmpty()
        || rowRects[static_cast<std::size_t>(readoutRow)].isEmpty())
        return;
    const auto& row = rowRects[static_cast<std::size_t>(readoutRow)];
    const juce::Font font = labelFont(10.0f, true);
    const float bw = font.getStringWidthFloat(readout) + 12;
    const float bh = 16;
    const float c = stepWidth();
    const float w = static_cast<float>(getWidth());
    // Centred over the step's column, then kept inside the right edge and right of the name area.
    // Step 0 with a step width of 16.875 and a 40 px box gives 158.4, which is raised to 172.
    float bx = kNameWidth + (readoutStep + 0.5f) * c - bw / 2;
    bx = std::min(bx, w - bw - 2);
    if (bx < 172)
        bx = 172;
    const float baseline = static_cast<float>(row.getY() + rowHeight - 4);
    const float valueY = baseline - clamp01(readoutValue) * static_cast<float>(rowHeight - 8);
    // The box sits 19 px above the value point (16 px tall plus a 3 px gap). If that would cross 3
    // px below the row's top, it goes 3 px below the point instead.
    float by = valueY - 19;
    if (by < row.getY() + 3)
        by = valueY + 3;
    const juce::Rectangle<float> box(bx, by, bw, bh);
    g.setColour(pal().white);
    g.fillRoundedRectangle(box, 4.0f);
    g.setColour(rows[static_cast<std::size_t>(readoutRow)].colour);
    g.drawRoundedRectangle(box, 4.0f, 1.0f);
    g.setColour(pal().ink);
    g.setFont(font);
    g.drawText(readout, box, juce::Justification::centred, false);
}

} // namespace tv8::gui
