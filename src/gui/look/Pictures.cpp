// Picture maps, the slider thumb, and the cached disc and pointer-dot measurements.
#include "gui/look/Pictures.h"

#include <atomic>
#include <cmath>
#include <map>

#include "Tv8Panels.h"
#include "gui/look/Palette.h"

namespace tv8::gui {

namespace {

// Counts every decodePicture call, empty ones included; atomic because decodeAhead may decode on
// another thread.
std::atomic<int> decodes{0};
// One per full pixel pass in glowOf, discBounds or capImageOf, that is, one per cache miss.
int scans = 0;

// Must match the highest value in TV8_PICTURES; the tables hold one slot more so that a value
// indexes its own slot and slot 0 stays empty.
constexpr int kPicCount = 28;
constexpr int kCapCount = 6;

// Keyed by the pixel store; the entry keeps the store alive, so its address is
// never reused by another picture while the cache holds it.
template <typename T>
struct PixelCache {
    struct Entry {
        juce::ImagePixelData::Ptr keep;
        T value;
    };
    std::map<const juce::ImagePixelData*, Entry> entries;
};

juce::uint32 argbAt(const juce::Image::BitmapData& bd, int x, int y)
{
    return bd.getPixelColour(x, y).getARGB();
}

} // namespace

// Null or empty data gives an invalid image without decoding, as does data that loadFrom cannot
// read; both still raise the count.
juce::Image decodePicture(const void* data, int size)
{
    ++decodes;
    if (data == nullptr || size <= 0)
        return {};
    return juce::ImageFileFormat::loadFrom(data, static_cast<size_t>(size));
}

int decodeCount()
{
    return decodes;
}

int pixelScanCount()
{
    return scans;
}

const PicImages& pictures(Pic p)
{
    // A function-local static is built once, and concurrent first callers wait for it, so
    // decodeAhead and a paint never decode twice. Each TV8_PICTURES row fills its value's slot; ON
    // stays invalid for single-picture rows.
    static const std::array<PicImages, kPicCount + 1> table = [] {
        std::array<PicImages, kPicCount + 1> t;
#define TV8_PIC_PAIR_LOAD(v, name, offFile, onFile, w, h, word)                          \
    t[v].off = decodePicture(Tv8Panels::offFile##_png, Tv8Panels::offFile##_pngSize); \
    t[v].on = decodePicture(Tv8Panels::onFile##_png, Tv8Panels::onFile##_pngSize);
#define TV8_PIC_ONE_LOAD(v, name, file, w, h, word) \
    t[v].off = decodePicture(Tv8Panels::file##_png, Tv8Panels::file##_pngSize);
        TV8_PICTURES(TV8_PIC_PAIR_LOAD, TV8_PIC_ONE_LOAD)
#undef TV8_PIC_PAIR_LOAD
#undef TV8_PIC_ONE_LOAD
        return t;
    }();
    const int i = static_cast<int>(p);
    // Anything outside 1..kPicCount, Pic{} included, gets slot 0, whose images are invalid.
    return i >= 1 && i <= kPicCount ? table[static_cast<size_t>(i)] : table[0];
}

const juce::Image& capPicture(Cap c)
{
    static const std::array<juce::Image, kCapCount + 1> table = [] {
        std::array<juce::Image, kCapCount + 1> t;
#define TV8_CAP_LOAD(v, name, file, w, h) \
    t[v] = decodePicture(Tv8Panels::file##_png, Tv8Panels::file##_pngSize);
        TV8_CAPS(TV8_CAP_LOAD)
#undef TV8_CAP_LOAD
        return t;
    }();
    const int i = static_cast<int>(c);
    return i >= 1 && i <= kCapCount ? table[static_cast<size_t>(i)] : table[0];
}

const juce::Image& sliderThumbPicture()
{
    static const juce::Image thumb = decodePicture(Tv8Panels::SliderThumb_png, Tv8Panels::SliderThumb_pngSize);
    return thumb;
}

// Each call only forces a table to be built; the zero values are out of range and their results
// are dropped.
void decodeAhead()
{
    pictures(Pic{});
    capPicture(Cap{});
    sliderThumbPicture();
}

const juce::Image& glowOf(Pic p, const juce::Image& shown)
{
    // Keyed by Pic, not by image: the first picture passed for a Pic fixes its glow, and later
    // calls return it whatever they show. An invalid first picture caches an invalid glow.
    static std::map<int, juce::Image> glows;
    const int key = static_cast<int>(p);
    if (auto it = glows.find(key); it != glows.end())
        return it->second;
    ++scans;
    juce::Image glow;
    if (shown.isValid()) {
        glow = juce::Image(juce::Image::ARGB, shown.getWidth(), shown.getHeight(), true, juce::SoftwareImageType());
        const juce::Image::BitmapData src(shown, juce::Image::BitmapData::readOnly);
        juce::Image::BitmapData dst(glow, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < shown.getHeight(); ++y)
            for (int x = 0; x < shown.getWidth(); ++x)
                dst.setPixelColour(x, y, col::look::glow.withAlpha(src.getPixelColour(x, y).getAlpha()));
    }
    return glows.emplace(key, glow).first->second;
}

juce::Rectangle<float> discBounds(const juce::Image& img)
{
    if (!img.isValid())
        return {};
    static PixelCache<juce::Rectangle<int>> cache;
    const juce::ImagePixelData::Ptr store = img.getPixelData();
    if (auto it = cache.entries.find(store.get()); it != cache.entries.end())
        return it->second.value.toFloat();

    ++scans;
    const juce::Image::BitmapData bd(img, juce::Image::BitmapData::readOnly);
    // Min starts past the far edge and max at -1, so maxX stays -1 only if no pixel passes; opaque
    // pixels in columns 4..95 and rows 2..97 give (4, 2, 92, 96).
    int minX = img.getWidth(), minY = img.getHeight(), maxX = -1, maxY = -1;
    for (int y = 0; y < img.getHeight(); ++y)
        for (int x = 0; x < img.getWidth(); ++x)
            if ((argbAt(bd, x, y) >> 24) >= 0xA1) { // alpha alone: the disc is what is mostly opaque
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
    const juce::Rectangle<int> r = maxX >= 0 ? juce::Rectangle<int>(minX, minY, maxX - minX + 1, maxY - minY + 1)
                                             : img.getBounds();
    cache.entries.emplace(store.get(), PixelCache<juce::Rectangle<int>>::Entry{store, r});
    return r.toFloat();
}

const CapImage& capImageOf(const juce::Image& img)
{
    static const CapImage none;
    if (!img.isValid())
        return none;
    static PixelCache<CapImage> cache;
    const juce::ImagePixelData::Ptr store = img.getPixelData();
    if (auto it = cache.entries.find(store.get()); it != cache.entries.end())
        return it->second.value;

    ++scans;
    CapImage ci;
    ci.image = img.createCopy();
    const int w = img.getWidth(), h = img.getHeight();
    long long count = 0, sumX = 0, sumY = 0, sumR = 0, sumG = 0, sumB = 0;
    int minX = w, minY = h, maxX = -1, maxY = -1;
    {
        const juce::Image::BitmapData bd(img, juce::Image::BitmapData::readOnly);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const juce::Colour c = bd.getPixelColour(x, y);
                // The pointer dot is the dark, nearly opaque pixels: alpha above 200 and
                // brightness below 0.52.
                if (c.getAlpha() > 0xC8 && c.getBrightness() < 0.52f) {
                    ++count;
                    sumX += x;
                    sumY += y;
                    sumR += c.getRed();
                    sumG += c.getGreen();
                    sumB += c.getBlue();
                    minX = std::min(minX, x);
                    maxX = std::max(maxX, x);
                    minY = std::min(minY, y);
                    maxY = std::max(maxY, y);
                }
            }
    }
    // Needs more than six such pixels, spread over less than a third of the width; otherwise
    // nothing is measured and the copy stays unpainted.
    ci.found = count > 6 && maxX - minX < w / 3;
    if (ci.found) {
        const double n = static_cast<double>(count);
        // Centroid plus half a pixel, to land on pixel centres: dark columns 10 and 11 give 10.5 +
        // 0.5 = 11.0.
        ci.dot = {static_cast<float>(static_cast<double>(sumX) / n + 0.5),
                  static_cast<float>(static_cast<double>(sumY) / n + 0.5)};
        // Radius of the disc whose area equals the pixel count: 50 pixels give sqrt(50 / pi),
        // about 3.99.
        ci.radius = static_cast<float>(std::sqrt(n / 3.1415927));
        ci.colour = juce::Colour(static_cast<juce::uint8>(sumR / count), static_cast<juce::uint8>(sumG / count),
                                 static_cast<juce::uint8>(sumB / count));

        // The dot's box is grown by 3 pixels and clamped to the image, so the rows the blend runs
        // between lie outside the dot.
        const int top = std::max(minY - 3, 0), bottom = std::min(maxY + 3, h - 1);
        const int left = std::max(minX - 3, 0), right = std::min(maxX + 3, w - 1);
        const int span = bottom - top;
        const juce::Image::BitmapData src(img, juce::Image::BitmapData::readOnly);
        juce::Image::BitmapData dst(ci.image, juce::Image::BitmapData::writeOnly);
        // Each column's inner rows are refilled with a straight blend from its top pixel to its
        // bottom pixel; with span 10, row top + 5 gets the halfway colour.
        for (int x = left; x <= right; ++x) {
            const juce::Colour a = src.getPixelColour(x, top), b = src.getPixelColour(x, bottom);
            for (int i = 1; i < span; ++i)
                dst.setPixelColour(x, top + i, a.interpolatedWith(b, static_cast<float>(i) / static_cast<float>(span)));
        }
    }
    // Keyed by the caller's store, not the copy's, so the next call with that picture hits.
    auto [it, inserted] = cache.entries.emplace(store.get(), PixelCache<CapImage>::Entry{store, std::move(ci)});
    (void)inserted;
    return it->second.value;
}

} // namespace tv8::gui
