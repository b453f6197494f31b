// The embedded resource table, the picture maps, and the two knob measurements
// (visible disc, pointer dot) on fixtures and on the generated caps.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "Tv8Panels.h"
#include "gui/Sha256.h"
#include "gui/look/Pictures.h"

using namespace tv8::gui;

namespace {

// One resource: its embedded name, its original file name, and its exact width and height in
// pixels.
struct Expected {
    std::string name, file;
    int w, h;
};

// Every picture of the table with its file name and exact size.
std::vector<Expected> expectedPictures()
{
    std::vector<Expected> e;
// Each PAIR entry gives two resources, the off and the on picture, both with the entry's size.
// Each resource name is the identifier with "_png" added, and each file name the identifier with
// ".png".
#define PAIR(v, name, off, on, w, h, word)      \
    e.push_back({#off "_png", #off ".png", w, h}); \
    e.push_back({#on "_png", #on ".png", w, h});
#define ONE(v, name, file, w, h, word) e.push_back({#file "_png", #file ".png", w, h});
    TV8_PICTURES(PAIR, ONE)
#undef PAIR
#undef ONE
#define CAP(v, name, file, w, h) e.push_back({#file "_png", #file ".png", w, h});
    TV8_CAPS(CAP)
#undef CAP
#define PANEL(name, file, w, h) e.push_back({#file "_png", #file ".png", w, h});
    TV8_PANELS(PANEL)
#undef PANEL
    e.push_back({"SliderThumb_png", "SliderThumb.png", 40, 40});
    // The slider thumb and the pot have fixed sizes, listed here by hand.
    e.push_back({"Pot_png", "Pot.png", 583, 479});
    return e;
}

// Looks up the embedded bytes by resource name. An unknown name gives a null pointer and so an
// invalid image.
juce::Image decodeNamed(const std::string& name)
{
    int size = 0;
    const char* data = Tv8Panels::getNamedResource(name.c_str(), size);
    return data != nullptr ? juce::ImageFileFormat::loadFrom(data, static_cast<size_t>(size)) : juce::Image();
}

juce::Image canvas(int w, int h, juce::Colour fill)
{
    // A software ARGB image, so getPixelAt returns the stored pixel values.
    juce::Image img(juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
    img.clear(img.getBounds(), fill);
    return img;
}

// The pointer-dot measurement written out plainly, to compare the cached one with.
CapImage plainCapImage(const juce::Image& src)
{
    CapImage out;
    out.image = src.createCopy();
    const int w = src.getWidth(), h = src.getHeight();
    long long n = 0, sx = 0, sy = 0, sr = 0, sg = 0, sb = 0;
    int x0 = w, x1 = -1, y0 = h, y1 = -1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const juce::Colour c = src.getPixelAt(x, y);
            // A pixel counts as dot when its alpha is at least 201 (ARGB above 0xC8FFFFFF) and its
            // brightness is below 0.52. Light or see-through pixels are ignored.
            if (c.getARGB() > 0xC8FFFFFFu && c.getBrightness() < 0.52f) {
                ++n, sx += x, sy += y, sr += c.getRed(), sg += c.getGreen(), sb += c.getBlue();
                x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
            }
        }
    // Six or fewer pixels, or a box whose x1 - x0 reaches a third of the width, means no dot, and
    // the copy is returned unchanged. For width 30 the limit is 10: x 5..15 gives 10 and is
    // rejected, while x 6..15 gives 9 and passes.
    if (n <= 6 || x1 - x0 >= w / 3)
        return out;
    out.found = true;
    // The mean pixel position plus 0.5, the centre of the average pixel. Eight pixels at x 12..15
    // and y 4..5 give (13.5 + 0.5, 4.5 + 0.5) = (14, 5).
    out.dot = {float(double(sx) / double(n) + 0.5), float(double(sy) / double(n) + 0.5)};
    // The radius of a circle with the dot's area: n = 8 gives sqrt(8 / pi), about 1.60.
    out.radius = float(std::sqrt(double(n) / 3.1415927));
    // Integer division truncates each channel's average.
    out.colour = juce::Colour(juce::uint8(sr / n), juce::uint8(sg / n), juce::uint8(sb / n));
    // The band runs from 3 rows above the dot to 3 rows below, clamped to the image. A dot
    // starting at row 0 gives top 0.
    const int top = std::max(y0 - 3, 0), bottom = std::min(y1 + 3, h - 1);
    const int span = bottom - top;
    // In every column of the widened box, the rows strictly between top and bottom are replaced by
    // a linear blend of those two rows. This paints the dot out.
    for (int x = std::max(x0 - 3, 0); x <= std::min(x1 + 3, w - 1); ++x)
        for (int i = 1; i < span; ++i)
            out.image.setPixelAt(x, top + i,
                                 src.getPixelAt(x, top).interpolatedWith(src.getPixelAt(x, bottom), float(i) / float(span)));
    return out;
}

bool samePixels(const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt(x, y) != b.getPixelAt(x, y))
                return false;
    return true;
}

int dotPixels(const juce::Image& img)
{
    // Counts pixels with the same dot test used by the measurement. A painted-out cap must have
    // none.
    int n = 0;
    for (int y = 0; y < img.getHeight(); ++y)
        for (int x = 0; x < img.getWidth(); ++x) {
            const juce::Colour c = img.getPixelAt(x, y);
            n += c.getARGB() > 0xC8FFFFFFu && c.getBrightness() < 0.52f;
        }
    return n;
}

} // namespace

TEST(Pictures, EveryResourceExistsUnderItsNamesAndHasItsSize)
{
    std::map<std::string, std::string> listed;
    // Maps each embedded name to its original file name, so lookups below are by name.
    for (int i = 0; i < Tv8Panels::namedResourceListSize; ++i)
        listed[Tv8Panels::namedResourceList[i]] = Tv8Panels::originalFilenames[i];

    std::vector<Expected> all = expectedPictures();
    for (const auto& e : all) {
        // Each expected picture must be listed, under its exact file name, and must decode to its
        // exact size.
        ASSERT_EQ(listed.count(e.name), 1u) << e.name;
        EXPECT_EQ(listed[e.name], e.file);
        const juce::Image img = decodeNamed(e.name);
        ASSERT_TRUE(img.isValid()) << e.name;
        EXPECT_EQ(img.getWidth(), e.w) << e.name;
        EXPECT_EQ(img.getHeight(), e.h) << e.name;
    }
    for (int i = 1; i <= 16; ++i) {
        // Sixteen Ingredient pictures, with a two-digit number in their names. Each has a range of
        // sizes rather than one size.
        const std::string n = (i < 10 ? "Ingredient_0" : "Ingredient_") + std::to_string(i);
        EXPECT_EQ(listed[n + "_png"], n + ".png");
        const juce::Image img = decodeNamed(n + "_png");
        ASSERT_TRUE(img.isValid()) << n;
        EXPECT_TRUE(img.getWidth() >= 91 && img.getWidth() <= 209) << n << " " << img.getWidth();
        EXPECT_TRUE(img.getHeight() >= 161 && img.getHeight() <= 243) << n << " " << img.getHeight();
    }
    const struct {
        const char* name;
        const char* file;
    } fonts[] = {{"NunitoRegular_ttf", "Nunito-Regular.ttf"}, {"NunitoItalic_ttf", "Nunito-Italic.ttf"},
                 {"NunitoBold_ttf", "Nunito-Bold.ttf"},       {"NunitoBoldItalic_ttf", "Nunito-BoldItalic.ttf"},
                 {"NunitoBlack_ttf", "Nunito-Black.ttf"}};
    for (const auto& f : fonts)
        EXPECT_EQ(listed[f.name], f.file);
    // The total equals the expected pictures plus 16 ingredients plus 5 fonts, so no resource is
    // listed that the test does not know.
    EXPECT_EQ(Tv8Panels::namedResourceListSize, int(all.size()) + 16 + 5);
    // The scaled heights the column layout relies on.
    EXPECT_EQ(decodeNamed("Panel_Twist_it_png").getHeight() / 2.0, 160.5);
    EXPECT_EQ(decodeNamed("Panel_Magic_Cauldron_png").getHeight() / 2.0, 161.0);
    EXPECT_EQ(decodeNamed("Panel_Pianlo_Roll_png").getHeight() / 2.0, 1038.0);
}

TEST(Pictures, PairsHaveOneSizeAndOutsideValuesAreEmpty)
{
    // Records the decode counter before the first use.
    const int before = decodeCount();
    // Pic values 1 to 28 each have an off picture. An on picture is optional but, when present,
    // has the same bounds as the off one.
    for (int v = 1; v <= 28; ++v) {
        const PicImages& p = pictures(Pic(v));
        ASSERT_TRUE(p.off.isValid()) << v;
        if (p.on.isValid()) {
            EXPECT_EQ(p.on.getBounds(), p.off.getBounds()) << v;
        }
    }
    EXPECT_FALSE(pictures(Pic::FilePresets).on.isValid());
    EXPECT_TRUE(pictures(Pic::Capture).on.isValid());
    // Values outside 1..28 give empty images instead of failing.
    for (int v : {0, 29, -1}) {
        EXPECT_FALSE(pictures(Pic(v)).off.isValid()) << v;
        EXPECT_FALSE(pictures(Pic(v)).on.isValid()) << v;
    }
    // Cap values outside the six generated caps give an empty image.
    for (int v : {0, 7, -1})
        EXPECT_FALSE(capPicture(Cap(v)).isValid()) << v;
    const int afterFirstUse = decodeCount();
    for (int v = 1; v <= 28; ++v)
        (void)pictures(Pic(v));
    // A second pass over all 28 pictures decodes nothing, so the images are cached after first
    // use.
    EXPECT_EQ(decodeCount(), afterFirstUse) << "pictures are decoded once";
    EXPECT_LE(afterFirstUse - before, 43 + 6);
}

// Only pixels with alpha above 160 count as disc. The bounds are the box around them, or the whole
// image if none count.
TEST(Pictures, DiscBoundsOnFixtures)
{
    const juce::Colour clear(0x00000000);
    struct Case {
        const char* name;
        std::vector<std::pair<juce::Point<int>, juce::uint32>> pixels;
        juce::Rectangle<float> expected;
    };
    const Case cases[] = {
        {"opaque block", {{{3, 2}, 0xFFFFFFFF}, {{7, 5}, 0xFF000000}}, {3, 2, 5, 4}},
        {"alpha 160 does not count", {{{0, 0}, 0xA0FFFFFF}, {{10, 5}, 0xFF808080}}, {10, 5, 1, 1}},
        {"alpha 161 counts", {{{0, 0}, 0xA1FFFFFF}, {{10, 5}, 0xFF808080}}, {0, 0, 11, 6}},
        {"nothing counts: whole picture", {{{4, 4}, 0x80FFFFFF}}, {0, 0, 20, 10}},
    };
    for (const auto& c : cases) {
        juce::Image img = canvas(20, 10, clear);
        for (const auto& [at, argb] : c.pixels)
            img.setPixelAt(at.x, at.y, juce::Colour(argb));
        if (std::string(c.name) == "opaque block")
            img.clear({3, 2, 5, 4}, juce::Colours::white);
        EXPECT_EQ(discBounds(img), c.expected) << c.name;
        const int scans = pixelScanCount();
        EXPECT_EQ(discBounds(img), c.expected) << c.name;
        // A second call on the same image must not scan pixels again.
        EXPECT_EQ(pixelScanCount(), scans) << c.name << ": the second call is a cache hit";
    }
    // An empty image, and bytes that do not decode, both give an empty rectangle.
    EXPECT_EQ(discBounds(juce::Image()), juce::Rectangle<float>());
    EXPECT_FALSE(decodePicture("not a picture", 13).isValid());
    EXPECT_EQ(discBounds(decodePicture("not a picture", 13)), juce::Rectangle<float>());
}

TEST(Pictures, PointerDotOnFixturesMatchesAPlainMeasurement)
{
    const juce::Colour light(0xFFE0DCD4), dark(0xFF202020);
    struct Case {
        const char* name;
        std::vector<juce::Point<int>> dots; // dark pixels
        juce::uint32 dotArgb;
        bool found;
    };
    // Takes the first `limit` cells of a w x h block, row by row. A limit of 6 on 3 x 3 leaves two
    // full rows.
    auto block = [](int x, int y, int w, int h, int limit) {
        std::vector<juce::Point<int>> v;
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i)
                if (int(v.size()) < limit)
                    v.push_back({x + i, y + j});
        return v;
    };
    // The thresholds sit exactly on the lines drawn by the plain measurement. 133/255 is about
    // 0.5216, not below 0.52, while 132/255 is about 0.5176.
    const Case cases[] = {
        {"6 pixels are too few", block(12, 4, 3, 3, 6), dark.getARGB(), false},
        {"7 pixels make a dot", block(12, 4, 3, 3, 7), dark.getARGB(), true},
        {"a third of the width is too wide", {{5, 8}, {15, 8}, {10, 7}, {10, 8}, {10, 9}, {9, 8}, {11, 8}}, dark.getARGB(), false},
        {"just under a third", {{6, 8}, {15, 8}, {10, 7}, {10, 8}, {10, 9}, {9, 8}, {11, 8}}, dark.getARGB(), true},
        {"brightness 133/255 is not dark", block(12, 4, 3, 3, 9), 0xFF858585, false},
        {"brightness 132/255 is dark", block(12, 4, 3, 3, 9), 0xFF848484, true},
        {"alpha 200 does not count", block(12, 4, 3, 3, 9), 0xC8202020, false},
        {"alpha 201 counts", block(12, 4, 3, 3, 9), 0xC9202020, true},
        {"colour average is truncated", block(12, 4, 4, 2, 8), 0, true},
        {"a dot at the edge clamps the band", block(0, 0, 3, 3, 9), dark.getARGB(), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        juce::Image img = canvas(30, 20, light);
        for (size_t i = 0; i < c.dots.size(); ++i) {
            juce::Colour d(c.dotArgb);
            // A dot colour of 0 selects alternating 0x11 and 0x10 greys. Their channel sums divide
            // to 0x10 after truncation.
            if (c.dotArgb == 0)
                d = i % 2 ? juce::Colour(0xFF101010) : juce::Colour(0xFF111111);
            img.setPixelAt(c.dots[i].x, c.dots[i].y, d);
        }
        // A gradient across the band makes the painted-out interpolation visible.
        for (int x = 0; x < 30; ++x)
            img.setPixelAt(x, 12, juce::Colour(0xFF000000 | juce::uint32(0x40 + 6 * x) << 16 | 0xC0C0));
        const CapImage plain = plainCapImage(img);
        // The cached measurement must agree field for field, and pixel for pixel, with the plain
        // one.
        const CapImage& ci = capImageOf(img);
        EXPECT_EQ(ci.found, c.found);
        EXPECT_EQ(plain.found, c.found);
        EXPECT_EQ(ci.dot, plain.dot);
        EXPECT_EQ(ci.radius, plain.radius);
        EXPECT_EQ(ci.colour, plain.colour);
        EXPECT_TRUE(samePixels(ci.image, plain.image));
        if (!c.found) {
            EXPECT_TRUE(samePixels(ci.image, img)) << "nothing found: an unchanged copy";
        }
        const int scans = pixelScanCount();
        // A repeat call returns the same cached object without a new scan.
        EXPECT_EQ(&capImageOf(img), &ci);
        EXPECT_EQ(pixelScanCount(), scans);
    }
    // The averages by hand for one case: 8 pixels alternating 0x10 and 0x11 give 0x10.
    juce::Image img = canvas(30, 20, light);
    for (int i = 0; i < 8; ++i)
        img.setPixelAt(12 + i % 4, 4 + i / 4, i % 2 ? juce::Colour(0xFF101010) : juce::Colour(0xFF111111));
    const CapImage& ci = capImageOf(img);
    EXPECT_EQ(ci.colour, juce::Colour(0xFF101010));
    EXPECT_FLOAT_EQ(ci.dot.x, 14.0f);
    EXPECT_FLOAT_EQ(ci.dot.y, 5.0f);
    EXPECT_FLOAT_EQ(ci.radius, float(std::sqrt(8.0 / 3.1415927)));

    // An empty image gives an entry with no dot and an invalid image.
    const CapImage& none = capImageOf(juce::Image());
    EXPECT_FALSE(none.found);
    EXPECT_FALSE(none.image.isValid());
}

TEST(Pictures, EveryGeneratedCapHasADotAtTwelveOClock)
{
    // For each generated cap, the check uses the disc box and the pointer dot.
    for (int v = 1; v <= 6; ++v) {
        SCOPED_TRACE(v);
        const juce::Image& pic = capPicture(Cap(v));
        ASSERT_TRUE(pic.isValid());
        const juce::Rectangle<float> disc = discBounds(pic);
        // If the shadow counted, the disc would fill the whole width.
        EXPECT_LT(disc.getWidth(), float(pic.getWidth())) << "the shadow must not count as disc";
        EXPECT_NEAR(disc.getWidth(), disc.getHeight(), 1.0f);
        const CapImage& ci = capImageOf(pic);
        ASSERT_TRUE(ci.found);
        // The dot sits above the disc's centre and within a pixel of its vertical centre line:
        // twelve o'clock.
        EXPECT_LT(ci.dot.y, disc.getCentreY());
        EXPECT_NEAR(ci.dot.x, disc.getCentreX(), 1.0f);
        // After painting out, no dot pixel is left.
        EXPECT_EQ(dotPixels(ci.image), 0);
        EXPECT_EQ(ci.colour.getAlpha(), 255);
    }
    const juce::Image& thumb = sliderThumbPicture();
    ASSERT_TRUE(thumb.isValid());
    // The thumb has no pointer dot, and its disc is narrower than its 40-pixel picture.
    EXPECT_FALSE(capImageOf(thumb).found) << "the thumb has no pointer dot";
    EXPECT_LT(discBounds(thumb).getWidth(), 40.0f);
}

// The generated art is stable: the decoded pixels of every picture against the
// committed sums. After an intended change, regenerate the sums with
// tests/data/gui/update-art-sums.sh and commit them with the change.
TEST(Pictures, GeneratedArtMatchesItsCommittedSums)
{
    const std::string path = std::string(TV8_TEST_DATA_DIR) + "/gui/art-sums.txt";
    std::ostringstream now;
    for (int i = 0; i < Tv8Panels::namedResourceListSize; ++i) {
        const std::string name = Tv8Panels::namedResourceList[i];
        // Only png resources are summed. Fonts and anything else are skipped.
        if (name.size() < 4 || name.substr(name.size() - 4) != "_png")
            continue;
        const juce::Image img = decodeNamed(name);
        std::vector<std::uint8_t> bytes;
        bytes.reserve(size_t(img.getWidth() * img.getHeight() * 4));
        for (int y = 0; y < img.getHeight(); ++y)
            for (int x = 0; x < img.getWidth(); ++x) {
                const juce::uint32 argb = img.getPixelAt(x, y).getARGB();
                // Each pixel adds four bytes in alpha, red, green, blue order.
                for (int s = 24; s >= 0; s -= 8)
                    bytes.push_back(std::uint8_t(argb >> s));
            }
        // One line per picture: its original file name and the SHA-256 of its decoded pixels.
        now << Tv8Panels::originalFilenames[i] << " " << tv8test::sha256Hex(bytes) << "\n";
    }
    // With the variable set, the current sums are written to the path it names, and the test is
    // skipped instead of compared.
    if (const char* out = std::getenv("TV8_WRITE_ART_SUMS")) {
        std::ofstream(out) << now.str();
        GTEST_SKIP() << "wrote " << out;
    }
    std::ifstream in(path);
    ASSERT_TRUE(in) << path;
    std::stringstream committed;
    committed << in.rdbuf();
    // The whole text is compared, so the order and number of pictures must match as well as each
    // sum.
    EXPECT_EQ(committed.str(), now.str()) << "the generated art changed";
}
