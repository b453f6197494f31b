// Draws every embedded picture of the interface at its exact size, at build time:
// button pictures, knob caps, the slider thumb, the cauldron's ingredients and
// pot, and the four panels with the marks listed in panel-marks.tsv. Also writes
// a contact sheet of everything at half scale, for looking at, not embedding.
// Usage: tv8_artgen <font folder> <panel marks file> <output folder>
// Output depends only on the inputs: same inputs, byte-identical files.
#include <juce_graphics/juce_graphics.h>

#include <cstdio>
#include <vector>

#include "gui/look/Palette.h"
#include "gui/look/PictureTable.h"

namespace {

using tv8::gui::pal;

// One output picture, written as file plus ".png" and shown on the contact sheet.
struct Art {
    juce::String file; // without ".png"
    juce::Image image;
};

// Set in main from the font folder before any picture is drawn; boldFont depends on it.
juce::Typeface::Ptr bold;

juce::Font boldFont(float height)
{
    return juce::Font(bold).withHeight(height);
}

juce::Image blank(int w, int h)
{
    // The true argument clears the image, so every picture starts fully transparent.
    return juce::Image(juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
}

// ------ Buttons

juce::Image pill(int w, int h, const juce::String& word, bool lit)
{
    juce::Image img = blank(w, h);
    juce::Graphics g(img);
    // The shape is inset by 2 px on three sides and by 5.5 px at the bottom, leaving room for the
    // shadow drawn 2 px lower. For example, 120x48 gives a 116x42.5 shape with a radius of
    // min(21.25, 18) = 18.
    const juce::Rectangle<float> r(2.0f, 2.0f, float(w) - 4.0f, float(h) - 5.5f);
    const float radius = std::min(r.getHeight() / 2.0f, 18.0f);
    g.setColour(juce::Colours::black.withAlpha(0.12f));
    g.fillRoundedRectangle(r.translated(0.0f, 2.0f), radius);

    // A lit picture without a word carries text the look draws in the label
    // colour, so it lights up softly instead of turning solid accent.
    const bool soft = lit && word.isEmpty();
    // Three looks: soft (lit and without a word), lit and plain, each with a lighter top shading
    // down to its bottom colour.
    const juce::Colour top = soft ? pal().accentWash.brighter(0.1f) : lit ? pal().accent.brighter(0.18f) : pal().button.brighter(0.1f);
    const juce::Colour bottom = soft ? pal().accentWash : lit ? pal().accent : pal().stone;
    g.setGradientFill(juce::ColourGradient(top, 0.0f, r.getY(), bottom, 0.0f, r.getBottom(), false));
    g.fillRoundedRectangle(r, radius);
    g.setColour(soft ? pal().accent : lit ? pal().accent.darker(0.2f) : pal().rule.darker(0.08f));
    // The outline is inset by half its 1.5 px stroke so that it stays inside the fill.
    g.drawRoundedRectangle(r.reduced(0.75f), radius, 1.5f);

    if (word.isNotEmpty()) {
        g.setColour(lit ? pal().onAccent : pal().label);
        // The word is 42% of the height, capped at 24 px; for example, a height of 48 gives 20.16.
        g.setFont(boldFont(std::min(float(h) * 0.42f, 24.0f)));
        // The text box is narrowed by half the radius on each side, keeping the word off the
        // rounded ends.
        g.drawText(word, r.reduced(radius * 0.5f, 0.0f), juce::Justification::centred, false);
    }
    return img;
}

// ------ Knob caps and the slider thumb

void discShadow(juce::Graphics& g, juce::Point<float> c, float d)
{
    // Stacked faint discs: soft, and never opaque enough to count as disc.
    for (int k = 0; k < 4; ++k) {
        // Each disc grows by 1.5% of d per step and sits 4% of d lower. For example, d = 86 grows
        // by 0, 1.29, 2.58 and 3.87 px with a 3.44 px drop.
        const float grow = float(k) * d * 0.015f;
        g.setColour(juce::Colours::black.withAlpha(0.05f));
        g.fillEllipse(c.x - d / 2 - grow, c.y - d / 2 - grow + d * 0.04f, d + 2 * grow, d + 2 * grow);
    }
}

juce::Image cap(int w, int h)
{
    juce::Image img = blank(w, h);
    juce::Graphics g(img);
    // The disc takes 86% of the smaller side, and its centre is raised by 3% of d so the shadow
    // below stays inside the image.
    const float d = float(std::min(w, h)) * 0.86f;
    const juce::Point<float> c(float(w) / 2.0f, float(h) / 2.0f - d * 0.03f);
    discShadow(g, c, d);

    const juce::Rectangle<float> disc(c.x - d / 2, c.y - d / 2, d, d);
    // A radial gradient from an off-centre upper-left point gives the face its highlight.
    juce::ColourGradient face(juce::Colours::white, c.x - d * 0.2f, c.y - d * 0.28f, juce::Colour(0xFFD8D3C8),
                              c.x + d * 0.35f, c.y + d * 0.45f, true);
    g.setGradientFill(face);
    g.fillEllipse(disc);
    g.setColour(juce::Colour(0xFFC8C2B6));
    // The outer rim and a fainter inner ring each have a stroke of at least 1 px, so they stay
    // visible on small caps.
    g.drawEllipse(disc.reduced(d * 0.01f), std::max(d * 0.02f, 1.0f));
    g.setColour(juce::Colour(0xFFEDEAE3));
    g.drawEllipse(disc.reduced(d * 0.1f), std::max(d * 0.012f, 1.0f));

    // The dot is at least 5 px and sits 31% of d above the centre.
    const float dot = std::max(d * 0.12f, 5.0f);
    g.setColour(pal().ink);
    g.fillEllipse(c.x - dot / 2, c.y - d * 0.31f - dot / 2, dot, dot);
    return img;
}

juce::Image thumb(int w, int h)
{
    juce::Image img = blank(w, h);
    juce::Graphics g(img);
    // The thumb is an accent disc with a lighter inner disc of 46% of its diameter.
    const float d = float(std::min(w, h)) * 0.84f;
    const juce::Point<float> c(float(w) / 2.0f, float(h) / 2.0f - d * 0.03f);
    discShadow(g, c, d);
    g.setColour(pal().accent);
    g.fillEllipse(c.x - d / 2, c.y - d / 2, d, d);
    const float inner = d * 0.46f;
    g.setGradientFill(juce::ColourGradient(juce::Colours::white, c.x, c.y - inner / 2, pal().knobFace, c.x,
                                           c.y + inner / 2, false));
    g.fillEllipse(c.x - inner / 2, c.y - inner / 2, inner, inner);
    return img;
}

// ------ Cauldron

juce::Path emblemShape(int kind, juce::Rectangle<float> r)
{
    juce::Path p;
    // Only kind modulo 4 matters: ellipse, rounded square, triangle or five-point star.
    switch (kind % 4) {
    case 0: p.addEllipse(r); break;
    case 1: p.addRoundedRectangle(r, r.getWidth() * 0.18f); break;
    case 2:
        p.addTriangle(r.getCentreX(), r.getY(), r.getRight(), r.getBottom(), r.getX(), r.getBottom());
        break;
    default:
        p.addStar(r.getCentre(), 5, r.getWidth() * 0.25f, r.getWidth() * 0.5f);
        break;
    }
    return p;
}

juce::Image ingredient(int index, int w, int h)
{
    juce::Image img = blank(w, h);
    juce::Graphics g(img);
    // The hue steps by 1/16 per index, spreading the 16 ingredients around the colour wheel.
    const juce::Colour hue = juce::Colour::fromHSV(float(index) / 16.0f, 0.55f, 0.78f, 1.0f);
    const float bodyW = float(w) - 12.0f;
    // The neck is centred, 32% of the body width and 20% of the height, and starts 8 px from the
    // top; the body overlaps it by 4 px.
    const juce::Rectangle<float> neck(float(w) / 2 - bodyW * 0.16f, 8.0f, bodyW * 0.32f, float(h) * 0.2f);
    const juce::Rectangle<float> body(6.0f, neck.getBottom() - 4.0f, bodyW, float(h) - neck.getBottom() - 4.0f);

    g.setColour(juce::Colours::black.withAlpha(0.12f));
    g.fillEllipse(body.getX() + 6, body.getBottom() - 12, body.getWidth() - 12, 14);
    g.setColour(juce::Colour(0xFF8B6B4A));
    g.fillRoundedRectangle(neck.withHeight(neck.getHeight() * 0.45f), 4.0f);
    g.setColour(pal().cream);
    g.fillRoundedRectangle(neck.withTrimmedTop(neck.getHeight() * 0.4f), 3.0f);

    // Adding index/4 shifts the shape by one in each group of four, so shapes do not repeat every
    // four. For example, indexes 0..3 give shapes 0,1,2,3 and indexes 4..7 give 1,2,3,0.
    const juce::Path shape = emblemShape(index / 4 + index, body.reduced(2.0f));
    g.setGradientFill(juce::ColourGradient(hue.brighter(0.3f), body.getX(), body.getY(), hue.darker(0.25f),
                                           body.getRight(), body.getBottom(), false));
    g.fillPath(shape);
    g.setColour(hue.darker(0.5f));
    g.strokePath(shape, juce::PathStrokeType(3.0f, juce::PathStrokeType::curved));

    // Index 0..15 gives the letters A to P.
    const juce::String letter = juce::String::charToString(juce::juce_wchar('A' + index));
    const float size = std::min(body.getWidth(), body.getHeight()) * 0.42f;
    // The letter's badge sits 8% of the body height below the body's centre.
    const juce::Rectangle<float> at = body.withSizeKeepingCentre(size * 1.6f, size * 1.6f).translated(0, body.getHeight() * 0.08f);
    g.setColour(pal().white);
    g.fillEllipse(at.withSizeKeepingCentre(size * 1.25f, size * 1.25f));
    g.setColour(hue.darker(0.6f));
    g.setFont(boldFont(size));
    g.drawText(letter, at, juce::Justification::centred, false);
    return img;
}

juce::Image pot(int w, int h)
{
    juce::Image img = blank(w, h);
    juce::Graphics g(img);
    const float fw = float(w), fh = float(h);
    const juce::Colour iron(0xFF3B3834);
    g.setColour(juce::Colours::black.withAlpha(0.15f));
    g.fillEllipse(fw * 0.12f, fh * 0.86f, fw * 0.76f, fh * 0.12f);
    g.setColour(iron.darker(0.3f));
    // Three legs at 25%, 50% and 75% of the width, each 28 px wide.
    for (float lx : {0.25f, 0.5f, 0.75f})
        g.fillRoundedRectangle(fw * lx - 14, fh * 0.78f, 28, fh * 0.16f, 8);
    g.setColour(iron);
    // The two handle rings, one on each side, are drawn behind the body.
    g.drawEllipse(fw * 0.01f + 8, fh * 0.3f, fw * 0.16f, fh * 0.16f, 14.0f);
    g.drawEllipse(fw * 0.83f - 8, fh * 0.3f, fw * 0.16f, fh * 0.16f, 14.0f);

    const juce::Rectangle<float> body(fw * 0.08f, fh * 0.22f, fw * 0.84f, fh * 0.66f);
    g.setGradientFill(juce::ColourGradient(iron.brighter(0.35f), body.getX(), body.getY(), iron.darker(0.4f),
                                           body.getRight(), body.getBottom(), false));
    g.fillEllipse(body);
    const juce::Rectangle<float> rim(fw * 0.06f, fh * 0.14f, fw * 0.88f, fh * 0.18f);
    g.setColour(iron.darker(0.2f));
    g.fillEllipse(rim);
    g.setColour(juce::Colour(0xFF6FBF5A));
    g.fillEllipse(rim.reduced(fw * 0.03f, fh * 0.025f));
    g.setColour(juce::Colour(0xFFA8E59A));
    // Each bubble is {x fraction, y fraction, diameter in px}.
    const float bubbles[][3] = {{0.3f, 0.2f, 26}, {0.46f, 0.17f, 18}, {0.6f, 0.21f, 30}, {0.72f, 0.18f, 14}};
    for (const auto& b : bubbles)
        g.drawEllipse(fw * b[0] - b[2] / 2, fh * b[1] - b[2] / 2, b[2], b[2], 4.0f);
    g.setColour(iron.brighter(0.6f).withAlpha(0.5f));
    g.drawEllipse(rim, 6.0f);
    return img;
}

// ------ Panels

struct Mark {
    // One drawing instruction: the panel it belongs to, what to draw, optional text, and a
    // rectangle in that panel's pixels.
    juce::String picture, kind, text;
    juce::Rectangle<float> r;
};

std::vector<Mark> readMarks(const juce::File& file)
{
    std::vector<Mark> marks;
    juce::StringArray lines;
    lines.addLines(file.loadFileAsString());
    for (const auto& line : lines) {
        // Blank lines and lines starting with "#" are skipped.
        if (line.trim().isEmpty() || line.startsWith("#"))
            continue;
        juce::StringArray f;
        f.addTokens(line, "\t", "");
        // Fields are tab-separated: picture, x, y, width, height, kind and an optional text. A
        // line with fewer than six fields is reported and skipped; a number that does not parse
        // reads as 0.
        if (f.size() < 6) {
            std::fprintf(stderr, "tv8_artgen: bad mark line: %s\n", line.toRawUTF8());
            continue;
        }
        marks.push_back({f[0], f[5], f.size() > 6 ? f[6] : juce::String(),
                         {f[1].getFloatValue(), f[2].getFloatValue(), f[3].getFloatValue(), f[4].getFloatValue()}});
    }
    return marks;
}

// Nunito has no arrows: a caption's "→" and "↔" are drawn as lines with heads, the words
// around them in the font, the whole line centred in r.
void drawCaption(juce::Graphics& g, const juce::String& text, juce::Rectangle<float> r)
{
    // The two arrow characters the caption replaces with drawn arrows; any other text is drawn as
    // one centred string.
    const juce::juce_wchar right = 0x2192, both = 0x2194;
    if (!text.containsChar(right) && !text.containsChar(both)) {
        g.drawText(text, r, juce::Justification::centred, false);
        return;
    }
    const juce::Font font = g.getCurrentFont();
    const float arrowW = font.getHeight() * 1.1f;
    float total = 0;
    for (auto p = text.getCharPointer(); !p.isEmpty(); ++p) {
        const juce::juce_wchar c = *p;
        // The first pass measures the whole line, arrows included, so the second pass can start
        // half of that width left of the centre.
        total += c == right || c == both ? arrowW : font.getStringWidthFloat(juce::String::charToString(c));
    }
    float x = r.getCentreX() - total / 2;
    const float y = r.getCentreY();
    const float head = font.getHeight() * 0.28f, stroke = std::max(1.0f, font.getHeight() * 0.11f);
    juce::String run;
    // flush draws the pending words left-aligned at x and advances x by their width.
    auto flush = [&] {
        if (run.isEmpty())
            return;
        const float w = font.getStringWidthFloat(run);
        g.drawText(run, juce::Rectangle<float>(x, r.getY(), w + 1, r.getHeight()), juce::Justification::centredLeft, false);
        x += w;
        run.clear();
    };
    for (auto p = text.getCharPointer(); !p.isEmpty(); ++p) {
        const juce::juce_wchar c = *p;
        if (c != right && c != both) {
            run += juce::String::charToString(c);
            continue;
        }
        flush();
        // The shaft runs from 12% to 88% of the arrow width; the head's tip reaches one stroke
        // past the shaft's end.
        const float x0 = x + arrowW * 0.12f, x1 = x + arrowW * 0.88f;
        g.drawLine(x0, y, x1, y, stroke);
        juce::Path heads;
        heads.addTriangle(x1 + stroke, y, x1 - head, y - head, x1 - head, y + head);
        // A two-way arrow also gets a mirrored head at the left end.
        if (c == both)
            heads.addTriangle(x0 - stroke, y, x0 + head, y - head, x0 + head, y + head);
        g.fillPath(heads);
        x += arrowW;
    }
    flush();
}

void drawMark(juce::Graphics& g, const Mark& m)
{
    const juce::Rectangle<float> r = m.r;
    if (m.kind == "frame") {
        g.setColour(pal().stone);
        g.fillRoundedRectangle(r, 16.0f);
        g.setColour(pal().stoneLine);
        g.drawRoundedRectangle(r.reduced(1.0f), 16.0f, 2.0f);
    } else if (m.kind == "caption") {
        g.setColour(pal().label);
        g.setFont(boldFont(r.getHeight() * 0.9f));
        drawCaption(g, m.text, r);
    } else if (m.kind == "field") {
        g.setColour(pal().field);
        g.fillRoundedRectangle(r.reduced(1.0f), 10.0f);
        g.setColour(pal().rule);
        g.drawRoundedRectangle(r.reduced(1.0f), 10.0f, 2.0f);
    } else if (m.kind == "stepper") {
        // The stepper's hit areas: minus 16, value 22 and plus 15 of its 56 screen pixels.
        const float u = r.getWidth() / 56.0f;
        // For example, a width of 112 gives u = 2: minus is 32 px wide, value starts 34 px in and
        // is 44 px wide, and plus starts 82 px in and is 30 px wide.
        const juce::Rectangle<float> minus(r.getX(), r.getY(), 16 * u, r.getHeight());
        const juce::Rectangle<float> value(r.getX() + 17 * u, r.getY() + 2 * u, 22 * u, r.getHeight() - 4 * u);
        const juce::Rectangle<float> plus(r.getX() + 41 * u, r.getY(), 15 * u, r.getHeight());
        for (const auto& b : {minus, plus}) {
            g.setGradientFill(juce::ColourGradient(pal().button, 0, b.getY(), pal().stone, 0, b.getBottom(), false));
            g.fillRoundedRectangle(b.reduced(1.0f), 8.0f);
            g.setColour(pal().rule.darker(0.08f));
            g.drawRoundedRectangle(b.reduced(1.0f), 8.0f, 1.5f);
        }
        g.setColour(pal().field);
        g.fillRoundedRectangle(value, 6.0f);
        g.setColour(pal().rule);
        g.drawRoundedRectangle(value, 6.0f, 1.5f);
        g.setColour(pal().label);
        const float cx = minus.getCentreX(), cy = minus.getCentreY(), px = plus.getCentreX();
        // The minus is a 12x3 bar; the plus adds a 3x12 bar across it.
        g.fillRect(cx - 6, cy - 1.5f, 12.0f, 3.0f);
        g.fillRect(px - 6, cy - 1.5f, 12.0f, 3.0f);
        g.fillRect(px - 1.5f, cy - 6, 3.0f, 12.0f);
    } else if (m.kind == "groove") {
        // A radius of half the width rounds the ends fully, giving a vertical slot.
        const float radius = r.getWidth() / 2;
        g.setColour(pal().stoneDeep);
        g.fillRoundedRectangle(r, radius);
        g.setColour(juce::Colours::black.withAlpha(0.12f));
        g.drawRoundedRectangle(r.reduced(0.75f), radius, 1.5f);
    } else {
        // An unknown kind is reported, and nothing is drawn for that mark.
        std::fprintf(stderr, "tv8_artgen: unknown mark kind %s\n", m.kind.toRawUTF8());
    }
}

juce::Image panel(const juce::String& file, int w, int h, const std::vector<Mark>& marks)
{
    // The image is not cleared, so it is filled with the page colour first and every pixel ends
    // opaque.
    juce::Image img(juce::Image::ARGB, w, h, false, juce::SoftwareImageType());
    juce::Graphics g(img);
    g.fillAll(pal().page);
    // Marks are matched by the panel's file name and drawn in file order, so a later mark paints
    // over an earlier one.
    for (const auto& m : marks)
        if (m.picture == file)
            drawMark(g, m);
    return img;
}

// ------ Output

bool writePng(const juce::Image& img, const juce::File& file)
{
    // juce::FileOutputStream writes at the end of an existing file, so the old file is deleted
    // first.
    file.deleteFile();
    juce::FileOutputStream out(file);
    juce::PNGImageFormat png;
    return out.openedOk() && png.writeImageToStream(img, out);
}

juce::Image contactSheet(const std::vector<Art>& arts)
{
    const int width = 1800, gap = 12;
    struct Place {
        int x, y;
    };
    std::vector<Place> at;
    int x = gap, y = gap, rowH = 0;
    for (const auto& a : arts) {
        // Each picture is shown at half size, rounded up; for example, 131x189 takes 66x95.
        const int w = (a.image.getWidth() + 1) / 2, h = (a.image.getHeight() + 1) / 2;
        // A picture moves to a new row when it would overrun 1800 px, unless it is first on its
        // row, so an oversized picture still gets a row of its own.
        if (x + w + gap > width && x > gap) {
            x = gap;
            y += rowH + gap;
            rowH = 0;
        }
        at.push_back({x, y});
        x += w + gap;
        rowH = std::max(rowH, h);
    }
    // The sheet's height comes from the last row, and RGB means the sheet has no transparency.
    juce::Image sheet(juce::Image::RGB, width, y + rowH + gap, true, juce::SoftwareImageType());
    juce::Graphics g(sheet);
    g.fillAll(juce::Colour(0xFF3E3E3E));
    g.setImageResamplingQuality(juce::Graphics::highResamplingQuality);
    for (size_t i = 0; i < arts.size(); ++i)
        g.drawImageTransformed(arts[i].image, juce::AffineTransform::scale(0.5f).translated(float(at[i].x), float(at[i].y)));
    return sheet;
}

} // namespace

int main(int argc, char** argv)
{
    // A wrong argument count exits with 2; missing or unwritable inputs and outputs exit with 1.
    if (argc != 4) {
        std::fprintf(stderr, "usage: tv8_artgen <font folder> <panel marks> <output folder>\n");
        return 2;
    }
    const juce::File fonts(juce::String::fromUTF8(argv[1])), marksFile(juce::String::fromUTF8(argv[2])),
        out(juce::String::fromUTF8(argv[3]));
    juce::MemoryBlock boldData;
    if (!fonts.getChildFile("Nunito-Bold.ttf").loadFileAsData(boldData)) {
        std::fprintf(stderr, "tv8_artgen: no Nunito-Bold.ttf in %s (run scripts/install-deps.sh)\n", argv[1]);
        return 1;
    }
    // The typeface is created from the loaded font bytes.
    bold = juce::Typeface::createSystemTypefaceFor(boldData.getData(), boldData.getSize());
    if (!marksFile.existsAsFile()) {
        std::fprintf(stderr, "tv8_artgen: no panel marks at %s\n", argv[2]);
        return 1;
    }
    const std::vector<Mark> marks = readMarks(marksFile);

    std::vector<Art> arts;
// The table entries expand to one unlit picture each, and to an unlit and a lit picture for pairs,
// both at the same size and with the same word.
#define TV8_ART_PAIR(v, name, off, on, w, h, word) \
    arts.push_back({#off, pill(w, h, word, false)}); \
    arts.push_back({#on, pill(w, h, word, true)});
#define TV8_ART_ONE(v, name, file, w, h, word) arts.push_back({#file, pill(w, h, word, false)});
    TV8_PICTURES(TV8_ART_PAIR, TV8_ART_ONE)
#undef TV8_ART_PAIR
#undef TV8_ART_ONE
#define TV8_ART_CAP(v, name, file, w, h) arts.push_back({#file, cap(w, h)});
    TV8_CAPS(TV8_ART_CAP)
#undef TV8_ART_CAP
    arts.push_back({"SliderThumb", thumb(40, 40)});
    for (int i = 0; i < 16; ++i) {
        // One fixed size per ingredient inside 91..209 x 161..243, varied so that none look alike.
        const int w = 91 + (i * 53) % 119, h = 161 + (i * 37) % 83;
        // The names run from Ingredient_01 to Ingredient_16.
        arts.push_back({juce::String("Ingredient_") + juce::String(i + 1).paddedLeft('0', 2), ingredient(i, w, h)});
    }
    arts.push_back({"Pot", pot(583, 479)});
// Each panel's file name is also the picture name its marks must carry.
#define TV8_ART_PANEL(name, file, w, h) arts.push_back({#file, panel(#file, w, h, marks)});
    TV8_PANELS(TV8_ART_PANEL)
#undef TV8_ART_PANEL

    const juce::File pictures = out.getChildFile("pictures");
    // Writing stops at the first picture that cannot be written.
    pictures.createDirectory();
    for (const auto& a : arts)
        if (!writePng(a.image, pictures.getChildFile(a.file + ".png"))) {
            std::fprintf(stderr, "tv8_artgen: cannot write %s.png\n", a.file.toRawUTF8());
            return 1;
        }
    // The contact sheet goes in the output folder itself, not in "pictures".
    if (!writePng(contactSheet(arts), out.getChildFile("contact-sheet.png")))
        return 1;
    return 0;
}
