// Costs of the interface's fixed material and, later, of painting the views:
// first use of the pictures and faces, cached knob measurements, and the art
// generator's run that every build pays.
#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <cstdlib>

#include "Tv8Panels.h"
#include "gui/Fonts.h"
#include "gui/Pictures.h"

namespace {

// JUCE wants its initialiser before any font or image work.
const juce::ScopedJuceInitialiser_GUI juceInit;

// What the first paint pays: decode all 28 picture pairs and 6 caps, make the
// seven faces. The maps are static, so this repeats the same work uncached.
void FirstUseOfPicturesAndFaces(benchmark::State& state)
{
    for (auto _ : state) {
        int decoded = 0;
#define PAIR(v, name, off, on, w, h, word)                                                            \
    decoded += tv8::gui::decodePicture(Tv8Panels::off##_png, Tv8Panels::off##_pngSize).isValid(); \
    decoded += tv8::gui::decodePicture(Tv8Panels::on##_png, Tv8Panels::on##_pngSize).isValid();
#define ONE(v, name, file, w, h, word) \
    decoded += tv8::gui::decodePicture(Tv8Panels::file##_png, Tv8Panels::file##_pngSize).isValid();
#define CAP(v, name, file, w, h) \
    decoded += tv8::gui::decodePicture(Tv8Panels::file##_png, Tv8Panels::file##_pngSize).isValid();
        TV8_PICTURES(PAIR, ONE)
        TV8_CAPS(CAP)
#undef PAIR
#undef ONE
#undef CAP
        const char* fonts[] = {Tv8Panels::NunitoRegular_ttf, Tv8Panels::NunitoItalic_ttf, Tv8Panels::NunitoRegular_ttf,
                               Tv8Panels::NunitoBold_ttf,    Tv8Panels::NunitoBold_ttf,   Tv8Panels::NunitoBoldItalic_ttf,
                               Tv8Panels::NunitoBlack_ttf};
        const int sizes[] = {Tv8Panels::NunitoRegular_ttfSize, Tv8Panels::NunitoItalic_ttfSize,
                             Tv8Panels::NunitoRegular_ttfSize, Tv8Panels::NunitoBold_ttfSize,
                             Tv8Panels::NunitoBold_ttfSize,    Tv8Panels::NunitoBoldItalic_ttfSize,
                             Tv8Panels::NunitoBlack_ttfSize};
        for (int i = 0; i < 7; ++i)
            benchmark::DoNotOptimize(juce::Typeface::createSystemTypefaceFor(fonts[i], size_t(sizes[i])));
        benchmark::DoNotOptimize(decoded);
    }
    state.SetLabel("ms per first use");
}
BENCHMARK(FirstUseOfPicturesAndFaces)->Unit(benchmark::kMillisecond);

void CachedDiscBounds(benchmark::State& state)
{
    const juce::Image& cap = tv8::gui::capPicture(tv8::gui::Cap::Master);
    benchmark::DoNotOptimize(tv8::gui::discBounds(cap));
    for (auto _ : state)
        benchmark::DoNotOptimize(tv8::gui::discBounds(cap));
}
BENCHMARK(CachedDiscBounds);

void CachedCapImage(benchmark::State& state)
{
    const juce::Image& cap = tv8::gui::capPicture(tv8::gui::Cap::Master);
    benchmark::DoNotOptimize(&tv8::gui::capImageOf(cap));
    for (auto _ : state)
        benchmark::DoNotOptimize(&tv8::gui::capImageOf(cap));
}
BENCHMARK(CachedCapImage);

// The art generator as the build runs it, into a scratch folder.
void ArtGeneratorRun(benchmark::State& state)
{
    const juce::File out = juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("tv8-bench-art");
    const juce::String cmd = juce::String("\"") + TV8_ARTGEN + "\" \"" + TV8_NUNITO_DIR + "\" \"" + TV8_PANEL_MARKS
        + "\" \"" + out.getFullPathName() + "\"";
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const int rc = std::system(cmd.toRawUTF8());
        const std::chrono::duration<double> s = std::chrono::steady_clock::now() - t0;
        state.SetIterationTime(s.count());
        if (rc != 0)
            state.SkipWithError("generator failed");
    }
    out.deleteRecursively();
}
BENCHMARK(ArtGeneratorRun)->UseManualTime()->Iterations(3)->Unit(benchmark::kSecond);

} // namespace
