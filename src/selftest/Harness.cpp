// The self-test's harness functions.
#include "selftest/Harness.h"

#include "gui/widgets/Knobs.h"
#include "model/Json.h"
#include "model/PatternJson.h"

namespace tv8::selftest {

namespace {

// Builds an event from the main mouse source at pressure 1, with c as both event and originating
// component, and the event and press times both set to now.
juce::MouseEvent event(juce::Component& c, juce::Point<float> at, juce::Point<float> downAt, juce::ModifierKeys mods,
                       int clicks, bool dragged)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                            &c, &c, now, downAt, now, clicks, dragged);
}

// Returns the first accepted component in pre-order, root itself included, or null.
template <typename Accept>
juce::Component* depthFirst(juce::Component& c, Accept&& accept)
{
    if (accept(c))
        return &c;
    for (auto* child : c.getChildren())
        if (auto* found = depthFirst(*child, accept))
            return found;
    return nullptr;
}

} // namespace

void mouse(juce::Component& c, juce::Point<float> p, bool right, bool doubleClick)
{
    const auto button = right ? juce::ModifierKeys::rightButtonModifier : juce::ModifierKeys::leftButtonModifier;
    // A double click carries a click count of 2 on the press and then gets mouseDoubleClick with
    // that same event.
    const auto down = event(c, p, p, juce::ModifierKeys(button), doubleClick ? 2 : 1, false);
    c.mouseDown(down);
    if (doubleClick)
        c.mouseDoubleClick(down);
    // The release carries no button and a click count of 1.
    c.mouseUp(event(c, p, p, juce::ModifierKeys(), 1, false));
}

void drag(juce::Component& c, juce::Point<float> from, juce::Point<float> to)
{
    const juce::ModifierKeys left(juce::ModifierKeys::leftButtonModifier);
    c.mouseDown(event(c, from, from, left, 1, false));
    // With from (0,0) and to (100,40), the moves go to (25,10), (50,20), (75,30) and (100,40),
    // each recording the press point as its down position.
    for (float t : {0.25f, 0.5f, 0.75f, 1.0f})
        c.mouseDrag(event(c, from + (to - from) * t, from, left, 1, true));
    c.mouseUp(event(c, to, from, juce::ModifierKeys(), 1, true));
}

juce::TextButton* findButton(juce::Component& root, const juce::String& text)
{
    // depthFirst returns either null or a component the lambda accepted, and only a TextButton can
    // be accepted, so the static cast matches the real type.
    return static_cast<juce::TextButton*>(depthFirst(root, [&](juce::Component& c) {
        auto* b = dynamic_cast<juce::TextButton*>(&c);
        return b != nullptr && b->getButtonText() == text && b->isShowing();
    }));
}

gui::KnobView* findKnob(juce::Component& root, const std::string& id)
{
    return static_cast<gui::KnobView*>(depthFirst(root, [&](juce::Component& c) {
        auto* k = dynamic_cast<gui::KnobView*>(&c);
        return k != nullptr && k->id == id;
    }));
}

juce::Component* findNamed(juce::Component& root, const juce::String& name)
{
    return depthFirst(root, [&](juce::Component& c) { return c.getName() == name; });
}

void snap(const juce::File& dir, const juce::String& fileName, juce::Component& c, juce::Rectangle<int> area)
{
    // A zero or negative width or height falls back to all of c.
    if (area.getWidth() <= 0 || area.getHeight() <= 0)
        area = c.getLocalBounds();
    const juce::Image image = c.createComponentSnapshot(area, true, 1.0f);
    dir.createDirectory();
    // A JUCE FileOutputStream on an existing file writes at its end, so the position is reset and
    // the file truncated to replace the old image.
    juce::FileOutputStream out(dir.getChildFile(fileName), 16384);
    if (!out.openedOk())
        return;
    out.setPosition(0);
    out.truncate();
    juce::PNGImageFormat().writeImageToStream(image, out);
}

bool press(juce::Component& root, const juce::String& text)
{
    juce::TextButton* b = findButton(root, text);
    if (b == nullptr)
        return false;
    // The handler is called directly, with no click state or repaint; the result is true even if
    // onClick is empty.
    if (b->onClick)
        b->onClick();
    return true;
}

juce::String flag(bool b)
{
    return b ? "1" : "0";
}

juce::String rectText(juce::Rectangle<int> r)
{
    // For example, a rectangle at 10,20 of 300 by 40 gives "10 20 300 40".
    return juce::String(r.getX()) + " " + juce::String(r.getY()) + " " + juce::String(r.getWidth()) + " "
           + juce::String(r.getHeight());
}

std::string patternJson(const model::Pattern& pattern)
{
    // The indent argument of 0 writes the JSON compactly.
    return json::stringify(model::toJson(pattern, false), 0);
}

} // namespace tv8::selftest
