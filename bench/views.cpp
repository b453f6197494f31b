// Costs of the interface's fixed material and, later, of painting the views:
// first use of the pictures and faces, cached knob measurements, and the art
// generator's run that every build pays.
#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <cstdlib>

#include "GuiInit.h"
#include "Tv8Panels.h"
#include "app/drums/Drums.h"
#include "app/transport/Transport.h"
#include "gui/GuiRig.h"
#include "gui/LookGallery.h"
#include "gui/look/Fonts.h"
#include "gui/look/Pictures.h"
#include "gui/sections/drums/DrumGrid.h"
#include "gui/sections/drums/DrumPatternRow.h"

namespace {

// The looks as the program installs them: the dark one as JUCE's default, so
// fonts resolve to the embedded faces.
struct Looks {
    tv8::gui::TavrinLook dark;
    Looks()
    {
        juce::LookAndFeel::setDefaultLookAndFeel(&dark);
        juce::Typeface::clearTypefaceCache();
    }
    ~Looks() { juce::LookAndFeel::setDefaultLookAndFeel(nullptr); }
};

Looks& looks()
{
    static Looks l;
    return l;
}

tv8test::LookGallery& gallery()
{
    static tv8test::LookGallery g(looks().dark, *tv8::gui::lightLook());
    return g;
}

// One cell of each kind in each of its states, per paint (after the first, which fills the caches).
void PaintPerKind(benchmark::State& state, const char* kind)
{
    std::vector<const tv8test::GalleryCell*> cells;
    for (const auto& c : gallery().cells())
        if (c.kind == kind)
            cells.push_back(&c);
    juce::Image img(juce::Image::ARGB, 200, 120, true, juce::SoftwareImageType());
    juce::Graphics g(img);
    for (const auto* c : cells)
        c->paint(g);
    for (auto _ : state)
        for (const auto* c : cells)
            c->paint(g);
    state.counters["cells"] = double(cells.size());
    state.counters["us/cell"] = benchmark::Counter(double(cells.size()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert,
                                                   benchmark::Counter::kIs1000);
}
BENCHMARK_CAPTURE(PaintPerKind, role, "role")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(PaintPerKind, set, "set")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(PaintPerKind, transport, "transport")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(PaintPerKind, banner, "banner")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(PaintPerKind, menu, "menu")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(PaintPerKind, tone, "tone")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(PaintPerKind, picture, "picture")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(PaintPerKind, combo, "combo")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(PaintPerKind, tick, "tick")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(PaintPerKind, slider, "slider")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(PaintPerKind, thumb, "thumb")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(PaintPerKind, knob, "knob")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(PaintPerKind, capKnob, "cap knob")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(PaintPerKind, lightPill, "light pill")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(PaintPerKind, lightCombo, "light combo")->Unit(benchmark::kMicrosecond);

// The whole gallery, every kind in every state, dark and light, at scale 1.
void PaintGallery(benchmark::State& state)
{
    (void)gallery().render(1.0f);
    for (auto _ : state)
        benchmark::DoNotOptimize(gallery().render(1.0f));
}
BENCHMARK(PaintGallery)->Unit(benchmark::kMillisecond);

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

// A busy hub for the drum views: every step of every lane set, the transport playing.
struct BusyDrums {
    tv8test::GuiRig rig;
    int voice = 0;
    tv8::gui::DrumGrid grid{rig.ctx, voice};
    tv8::gui::DrumPatternRow row{rig.ctx};
    BusyDrums()
    {
        looks();
        grid.setSize(830, 290);
        row.setSize(431, 26);
        auto& hub = rig.hub();
        std::lock_guard lock(hub.mutex);
        for (int p = 1; p <= 16; ++p)
            for (int lane = 0; lane < 11; ++lane)
                for (int step = 0; step < 16; ++step) {
                    hub.drums().drumSetStep(p, lane, step, true);
                    hub.drums().drumSetVelocity(p, lane, step, 0.25 + 0.05 * step);
                }
        hub.startSequencer();
        grid.refresh(hub, true);
        row.refresh(hub);
    }
};

// DrumGrid::refresh per frame on the busy hub, its share of the main view's hold of the hub
// lock: arg 0 without the dirty flag (the playhead moving every frame), 1 with it.
void DrumGridRefresh(benchmark::State& state)
{
    BusyDrums d;
    const bool dirty = state.range(0) != 0;
    auto& hub = d.rig.hub();
    double n = 0;
    for (auto _ : state) {
        std::lock_guard lock(hub.mutex);
        {
            tv8::seq::EngineState es = *hub.transport().engineState();
            es.playback.n = n;
            hub.transport().putEngineState(es);
        }
        n = n < 15 ? n + 1 : 0;
        d.grid.refresh(hub, dirty);
        d.row.refresh(hub);
    }
}
BENCHMARK(DrumGridRefresh)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The paint of the grid (arg 0) and of the row (arg 1) at scale 1 into an image.
void DrumViewsPaint(benchmark::State& state)
{
    BusyDrums d;
    juce::Component& c = state.range(0) == 0 ? static_cast<juce::Component&>(d.grid) : d.row;
    juce::Image image(juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
    for (auto _ : state) {
        juce::Graphics g(image);
        c.paintEntireComponent(g, false);
    }
    std::lock_guard lock(d.rig.hub().mutex);
    d.rig.hub().stopSequencer();
}
BENCHMARK(DrumViewsPaint)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
