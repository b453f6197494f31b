// The two palettes as tables, the typeface rule, and what the Nunito faces cover.
#include <gtest/gtest.h>

#include "gui/look/Fonts.h"
#include "gui/look/Palette.h"

using namespace tv8::gui;

// Each dark colour is compared by exact ARGB with its table value. On a failure, the row's name is
// printed.
TEST(Palette, DarkColoursMatchTheirTable)
{
    const struct {
        const char* name;
        juce::Colour c;
        juce::uint32 argb;
    } rows[] = {
        {"bg", col::bg, 0xFF1C1A17},           {"raised", col::raised, 0xFF26221D},
        {"raised2", col::raised2, 0xFF2E2921}, {"line", col::line, 0xFF3D372C},
        {"text", col::text, 0xFFECE4D6},       {"dim", col::dim, 0xFF948C7C},
        {"faint", col::faint, 0xFF6B6456},     {"accent", col::accent, 0xFFE17A3D},
        {"accentText", col::accentText, 0xFFF2985F}, {"accentDim", col::accentDim, 0xFF8A4A26},
        {"green", col::green, 0xFF7ECB6F},     {"red", col::red, 0xFFE2574C},
        {"yellow", col::yellow, 0xFFDFC24C},   {"off", col::off, 0xFF4A4438},
        {"knobTrack", col::knobTrack, 0xFF423C33}, {"screen", col::screen, 0xFF0F0E0C},
        {"blue", col::blue, 0xFF5AA9E6},       {"violet", col::violet, 0xFFB99CF2},
        {"lightGreen", col::lightGreen, 0xFFA8E59A},
    };
    // Pins the table at 19 rows, so a row dropped from it is noticed.
    EXPECT_EQ(std::size(rows), 19u);
    for (const auto& r : rows)
        EXPECT_EQ(r.c.getARGB(), r.argb) << r.name;
}

TEST(Palette, LightRecordIsFilledOnFirstReadAndNeverMoves)
{
    // Read before any look exists: pal() fills the record itself.
    const LightPalette& p = pal();
    // Every call to pal() returns the same record, so references taken early stay valid.
    EXPECT_EQ(&p, &pal());
    const juce::uint32 expected[] = {
        0xFFE6E3DB, 0xFFF5F2EC, 0xFFFBF9F5, 0xFFFFFFFF, 0xFF4A4743, 0xFF8A857E, 0xFFCFCABF,
        0xFFCB471D, 0xFFFBDCCD, 0xFFFFFFFF, 0xFFCB471D, 0xFFCB471D, 0xFFE9E5DD, 0xFFD3CEC4,
        0xFFF7F6F2, 0xFFCFCBC0, 0xFFFFFFFF, 0xFF5F5B56, 0xFFFBFAF7, 0xFFF1EEE8, 0xFF3A7F5C,
        0xFF6986CF, 0xFF65635F, 0xFF65635F, 0xFFFFFFFF, 0xFF6F6B65, 0xFF5F5B56, 0xFFE7A23A};
    // The record must be exactly 28 colours with no padding. The loop below relies on this to walk
    // the members as an array starting at page.
    static_assert(sizeof(LightPalette) == 28 * sizeof(juce::Colour));
    const juce::Colour* members = &p.page;
    for (size_t i = 0; i < std::size(expected); ++i)
        EXPECT_EQ(members[i].getARGB(), expected[i]) << "member " << i;
    // Checking amber by name ties it to the last of the 28 slots.
    EXPECT_EQ(p.amber.getARGB(), 0xFFE7A23Au);
}

TEST(Fonts, FacesAreNunitoInTheirStyles)
{
    const Faces& f = faces();
    const struct {
        const char* name;
        juce::Typeface::Ptr face;
        const char* style;
    } rows[] = {
        {"regular", f.regular, "Regular"}, {"italic", f.italic, "Italic"},
        {"regular2", f.regular2, "Regular"}, {"bold", f.bold, "Bold"},
        {"bold2", f.bold2, "Bold"}, {"boldItalic", f.boldItalic, "Bold Italic"},
        {"black", f.black, "Black"},
    };
    for (const auto& r : rows) {
        ASSERT_NE(r.face, nullptr) << r.name;
        EXPECT_EQ(r.face->getName(), "Nunito") << r.name;
        EXPECT_EQ(r.face->getStyle(), r.style) << r.name;
    }
    // regular2 and bold2 are separate typeface objects, even though they have the same styles as
    // regular and bold.
    EXPECT_NE(f.regular.get(), f.regular2.get());
    EXPECT_NE(f.bold.get(), f.bold2.get());
    // faces() hands out one shared record.
    EXPECT_EQ(&faces(), &f);
}

TEST(Fonts, TypefaceRulePicksTheEmbeddedFace)
{
    const Faces& f = faces();
    const juce::String sans = juce::Font::getDefaultSansSerifFontName();
    const struct {
        const char* what;
        juce::String name;
        int style;
        juce::Typeface* expected;
    } rows[] = {
        {"sans plain", sans, juce::Font::plain, f.regular.get()},
        {"sans bold", sans, juce::Font::bold, f.bold2.get()},
        {"sans italic", sans, juce::Font::italic, f.italic.get()},
        {"sans bold italic", sans, juce::Font::bold | juce::Font::italic, f.boldItalic.get()},
        {"Inter Black", "Inter Black", juce::Font::plain, f.black.get()},
        {"Inter Black bold", "Inter Black", juce::Font::bold, f.black.get()},
        {"another family", "DejaVu Sans", juce::Font::plain, nullptr},
        {"serif default", juce::Font::getDefaultSerifFontName(), juce::Font::bold, nullptr},
    };
    // Default sans families map to the embedded faces by style flag. The family "Inter Black" maps
    // to the black face whatever its style. Any other family, serif default included, maps to
    // null.
    for (const auto& r : rows)
        EXPECT_EQ(typefaceFor(juce::Font(r.name, 12.0f, r.style)).get(), r.expected) << r.what;

    // The two font helpers ask for exactly that family, so the rule maps them.
    for (bool bold : {false, true}) {
        // labelFont maps to regular when plain and to bold2 when bold. monoFont keeps the height
        // and bold flag it was given.
        EXPECT_EQ(typefaceFor(labelFont(11.0f, bold)).get(), bold ? f.bold2.get() : f.regular.get());
        EXPECT_EQ(monoFont(13.0f, bold).getHeight(), 13.0f);
        EXPECT_EQ(monoFont(13.0f, bold).isBold(), bold);
    }
}

namespace {

juce::String outline(const juce::Typeface::Ptr& face, juce::juce_wchar c)
{
    // Takes only the first glyph of the character's one-character string. If the face returns no
    // glyph, the path stays empty and its string form is empty.
    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    face->getGlyphPositions(juce::String::charToString(c), glyphs, offsets);
    juce::Path p;
    if (!glyphs.isEmpty())
        face->getOutlineForGlyph(glyphs[0], p);
    return p.toString();
}

// True when the face has its own outline for the character. JUCE 7 has no
// fallback to another font: a missing character shows the face's empty box
// (the outline of a private-use character) or nothing.
bool covers(const juce::Typeface::Ptr& face, juce::juce_wchar c)
{
    const juce::String p = outline(face, c);
    // A space has no outline, so it is accepted outright. Any other character needs a non-empty
    // outline that differs from the one the face gives U+E000.
    return c == ' ' || (p.isNotEmpty() && p != outline(face, 0xE000));
}

} // namespace

TEST(Fonts, FacesCoverTheProgramsTextButNotItsSymbols)
{
    const Faces& f = faces();
    // Only regular, italic, bold, boldItalic and black are checked. regular2 and bold2 are left
    // out.
    for (const auto& face : {f.regular, f.italic, f.bold, f.boldItalic, f.black}) {
        // Printable ASCII, from 32 (space) to 126.
        for (juce::juce_wchar c = 32; c < 127; ++c)
            EXPECT_TRUE(covers(face, c)) << face->getStyle() << " lacks " << char(c);
        EXPECT_TRUE(covers(face, 0x00B7)) << face->getStyle() << " lacks the middle dot";
    }
    // These symbols must be drawn as shapes, never typed into a text.
    for (juce::juce_wchar c : {0x25CF, 0x25BE, 0x25B8, 0x2318, 0x21E7})
        EXPECT_FALSE(covers(f.bold, c)) << std::hex << int(c);
}
