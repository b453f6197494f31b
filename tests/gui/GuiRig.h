#pragma once
// The one rig of the view tests and the self-test: a runtime on a silent port and a store in
// a temporary folder (not started; its hub is used under its lock), the dirty hooks and a
// Ctx with injected readings; mouse gestures at component points; finding a child by name;
// snapshots, pixel probes and message pumping; and the glyph check that a text exists in
// the embedded face it is drawn with (JUCE 7 has no font fallback). Header-only, so other
// test programs include it too. The JUCE initialiser is GuiTestEnv.cpp's.
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

#include "app/base/EngineIo.h"
#include "app/core/Runtime.h"
#include "gui/base/Ctx.h"
#include "gui/base/DirtyHooks.h"

namespace tv8test {

// A repeatable random source for the hub: a small linear congruential sequence in [0, 1).
inline std::function<double()> fixedRandom()
{
    auto state = std::make_shared<std::uint32_t>(12345u);
    return [state] {
        *state = *state * 1664525u + 1013904223u;
        return (*state >> 8) / 16777216.0;
    };
}

struct GuiRig {
    juce::TemporaryFile store{juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("tv8-gui-rig.json")};
    tv8::gui::DirtyHooks hooks;
    tv8::app::Runtime runtime;
    juce::AudioDeviceManager devices;
    double cpuLoad = 0;
    float peak = 0;
    juce::String midiActivity;
    tv8::gui::Ctx ctx;

    explicit GuiRig(std::unique_ptr<tv8::app::EngineIo> port = std::make_unique<tv8::app::NullIo>())
        : runtime(std::move(port), store.getFile().getFullPathName().toStdString(), &hooks, fixedRandom()),
          ctx{runtime, hooks, devices, [this] { return cpuLoad; }, [this] { return peak; },
              [this] { return midiActivity; }, {}, {}, {}}
    {
    }

    tv8::app::Tavrin& hub() { return runtime.hub(); }
    // The flag as a refresh would take it.
    bool takeDirty() { return hooks.dirty.exchange(false); }
};

// ------ Mouse gestures with 7.0.5's MouseEvent, delivered straight to the component.

inline juce::MouseEvent mouseEvent(juce::Component& c, juce::Point<float> at, juce::Point<float> downAt, int clicks,
                                   bool dragged, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                            &c, &c, now, downAt, now, clicks, dragged);
}

// A press, any number of drag points, and the release, in c's coordinates.
struct Gesture {
    juce::Component& c;
    int clicks;
    juce::Point<float> downAt;

    explicit Gesture(juce::Component& comp, int clickCount = 1) : c(comp), clicks(clickCount) {}

    void press(juce::Point<float> at)
    {
        downAt = at;
        c.mouseDown(mouseEvent(c, at, at, clicks, false));
    }
    void drag(juce::Point<float> to) { c.mouseDrag(mouseEvent(c, to, downAt, clicks, true)); }
    void release(juce::Point<float> at)
    {
        c.mouseUp(mouseEvent(c, at, downAt, clicks, at != downAt, juce::ModifierKeys()));
    }
};

inline void pump(int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(ms);
}

// As JUCE delivers it: down, up, down, up, then mouseDoubleClick.
inline void doubleClick(juce::Component& c, juce::Point<float> at)
{
    Gesture first(c, 1);
    first.press(at);
    first.release(at);
    Gesture second(c, 2);
    second.press(at);
    second.release(at);
    c.mouseDoubleClick(mouseEvent(c, at, at, 2, false));
}

// Clicks the button that takes clicks at p in root's coordinates, as JUCE's hit test finds
// it, and delivers the click. A button reacts to a real mouse over it, which offscreen
// components never have, so the click goes through triggerClick. False when no button is there.
inline bool clickAt(juce::Component& root, juce::Point<int> p)
{
    auto* b = dynamic_cast<juce::Button*>(root.getComponentAt(p));
    if (b == nullptr || !b->isEnabled())
        return false;
    b->triggerClick();
    pump(5);
    return true;
}

// ------ Finding, picturing, pumping

inline juce::Component* findChild(juce::Component& root, const juce::String& name)
{
    for (auto* child : root.getChildren()) {
        if (child->getName() == name)
            return child;
        if (auto* found = findChild(*child, name))
            return found;
    }
    return nullptr;
}

inline juce::Image snapshot(juce::Component& c)
{
    return c.createComponentSnapshot(c.getLocalBounds(), true, 1.0f);
}

// Pixels in r (in the picture) that differ from the colour at r's top-left.
inline bool anyInk(const juce::Image& img, juce::Rectangle<int> r, juce::Colour background)
{
    r = r.getIntersection(img.getBounds());
    for (int y = r.getY(); y < r.getBottom(); ++y)
        for (int x = r.getX(); x < r.getRight(); ++x)
            if (img.getPixelAt(x, y) != background)
                return true;
    return false;
}


// Counts a component's own repaint requests (of its whole area; a child's repaint reaches
// it as the child's area and is not counted), offscreen too: install with
// c.setCachedComponentImage(new RepaintCounter(c, n)) on a visible component.
struct RepaintCounter : juce::CachedComponentImage {
    juce::Component& c;
    int& count;
    RepaintCounter(juce::Component& comp, int& n) : c(comp), count(n) {}
    void paint(juce::Graphics&) override {}
    bool invalidateAll() override { ++count; return true; }
    bool invalidate(const juce::Rectangle<int>& r) override
    {
        count += r == c.getLocalBounds();
        return true;
    }
    void releaseResources() override {}
};

// ------ Glyph check

// The characters of text that the font's face has no outline of its own for, as one string.
inline juce::String missingGlyphs(const juce::Font& font, const juce::String& text)
{
    auto face = font.getTypefacePtr();
    auto outline = [&](juce::juce_wchar c) {
        juce::Array<int> glyphs;
        juce::Array<float> offsets;
        face->getGlyphPositions(juce::String::charToString(c), glyphs, offsets);
        juce::Path p;
        if (!glyphs.isEmpty())
            face->getOutlineForGlyph(glyphs[0], p);
        return p.toString();
    };
    const juce::String box = outline(0xE000);
    juce::String missing;
    for (auto p = text.getCharPointer(); !p.isEmpty(); ++p) {
        const juce::juce_wchar c = *p;
        if (c == ' ')
            continue;
        const juce::String o = outline(c);
        if (o.isEmpty() || o == box)
            missing += juce::String::charToString(c);
    }
    return missing;
}

} // namespace tv8test
