// The arm layer: which controls light up and where they are, their outlines and the drop
// target, and the drag that adds a lane when it ends on the Automation panel.
#include "gui/sections/automation/ArmLayer.h"

#include <algorithm>

#include "app/automation/Automation.h"
#include "gui/look/Fonts.h"
#include "gui/look/Palette.h"
#include "gui/widgets/Knobs.h"

namespace tv8::gui {

namespace {

// A press that moves no more than this many pixels from its start stays a click, so mouseUp adds
// no lane and keeps arm mode.
constexpr int kClickSlop = 4;

// Walks the tree depth first and adds each showing control whose id is in the layer's automatable
// set, in the order the children are listed.
void collect(const ArmLayer& layer, juce::Component* c, std::vector<juce::Component*>& out)
{
    if (c == nullptr)
        return;
    const std::string id = ArmLayer::idOf(c);
    // A control with an id that is not automatable is skipped together with all its children.
    if (!id.empty()) {
        // A control with an id is a leaf: a knob's own slider is never a second target.
        if (c->isShowing() && layer.automatable.count(id) > 0)
            out.push_back(c);
        return;
    }
    for (auto* child : c->getChildren())
        collect(layer, child, out);
}

} // namespace

ArmLayer::ArmLayer(Ctx& context, ArmHost& owner) : ctx(context), host(owner)
{
    setName("armLayer");
}

ArmLayer::~ArmLayer() = default;

// Both sets are rebuilt from scratch, so parameters or lanes gone from the hub lose their outline
// or green colour on the repaint.
void ArmLayer::update(app::Tavrin& hub)
{
    automatable.clear();
    for (const auto& [id, param] : hub.automation().params())
        automatable.insert(id);
    laned.clear();
    for (const auto& lane : hub.automation().lanes())
        laned.insert(lane.param);
    repaint();
}

// A KnobView's id is used even when empty; its "autoId" property is then never read.
std::string ArmLayer::idOf(juce::Component* c)
{
    if (c == nullptr)
        return {};
    if (auto* knob = dynamic_cast<KnobView*>(c))
        return knob->id;
    return c->getProperties()["autoId"].toString().toStdString();
}

juce::Rectangle<int> ArmLayer::visibleArea(juce::Component* c) const
{
    if (c == nullptr)
        return {};
    // The control's full bounds in layer coordinates, narrowed below by each viewport between it
    // and the covered view.
    juce::Rectangle<int> area = getLocalArea(c, c->getLocalBounds());
    // The walk stops at the covered view, so viewports above it do not clip.
    for (auto* p = c->getParentComponent(); p != nullptr && p != &host.armedView(); p = p->getParentComponent())
        if (auto* vp = dynamic_cast<juce::Viewport*>(p))
            area = area.getIntersection(getLocalArea(vp, vp->getLocalBounds()));
    // An empty intersection becomes the default rectangle, so callers only test isEmpty.
    return area.isEmpty() ? juce::Rectangle<int>() : area;
}

std::vector<juce::Component*> ArmLayer::knobs() const
{
    std::vector<juce::Component*> out;
    for (auto* area : host.armedAreas())
        collect(*this, area, out);
    return out;
}

std::string ArmLayer::labelOf(const std::string& id) const
{
    return ctx.read([&](app::Tavrin& hub) {
        const auto it = hub.automation().params().find(id);
        return it == hub.automation().params().end() ? id : it->second.group + " / " + it->second.label;
    });
}

// Controls are tried in knobs() order, so where hit areas overlap the first listed wins.
juce::Component* ArmLayer::knobAt(juce::Point<int> p) const
{
    for (auto* c : knobs()) {
        juce::Rectangle<int> area = visibleArea(c);
        if (area.isEmpty())
            continue;
        // Other controls get a larger target: a 40×10 slider is hit anywhere in 46×22.
        if (dynamic_cast<KnobView*>(c) == nullptr)
            area = area.expanded(3, 6);
        if (area.contains(p))
            return c;
    }
    return nullptr;
}

// Only the open Automation panel's area lets the mouse through, so the panel beneath still works
// while armed.
bool ArmLayer::hitTest(int x, int y)
{
    return !host.automationOpen() || !host.autoArea().contains(x, y);
}

// ------ Paint

void ArmLayer::paint(juce::Graphics& g)
{
    for (auto* c : knobs()) {
        const juce::Rectangle<int> area = visibleArea(c);
        if (area.isEmpty())
            continue;
        const bool isDragged = c == dragged.getComponent();
        // The outline follows the full bounds but is clipped to the visible area plus 3 px, so a
        // control scrolled half away shows half its outline.
        const juce::Rectangle<float> full = getLocalArea(c, c->getLocalBounds()).toFloat();
        juce::Rectangle<float> outline = dynamic_cast<KnobView*>(c) != nullptr ? full.reduced(1) : full.expanded(3);
        // Keeps the outline's size from going negative for controls under 2 px across.
        outline.setSize(std::max(outline.getWidth(), 0.0f), std::max(outline.getHeight(), 0.0f));
        juce::Graphics::ScopedSaveState saved(g);
        g.reduceClipRegion(area.expanded(3));
        // Controls that already have a lane are green; the rest use the accent, fully opaque and
        // thicker only while dragged.
        g.setColour(laned.count(idOf(c)) > 0 ? col::green : col::accentText.withAlpha(isDragged ? 1.0f : 0.75f));
        g.drawRoundedRectangle(outline, 5.0f, isDragged ? 2.5f : 1.5f);
    }

    if (host.automationOpen()) {
        const juce::Rectangle<int> panel = host.autoArea();
        juce::Rectangle<float> target = panel.toFloat().reduced(1);
        target.setSize(std::max(target.getWidth(), 0.0f), std::max(target.getHeight(), 0.0f));
        // The drop target brightens from 0.45 to 0.9 alpha while a dragged control is over it.
        const bool over = dragged != nullptr && target.contains(dragPos.toFloat());
        g.setColour(col::accent.withAlpha(over ? 0.9f : 0.45f));
        g.drawRoundedRectangle(target, 10.0f, 2.0f);
    }

    // The label box appears only once the drag has passed the slop, 12 px right and 8 px below the
    // pointer, as wide as the text plus 20.
    if (dragged != nullptr && moved) {
        const juce::Font font = labelFont(11, true);
        const float w = font.getStringWidthFloat(dragLabel) + 20;
        const juce::Rectangle<float> box(static_cast<float>(dragPos.x + 12), static_cast<float>(dragPos.y + 8), w, 22);
        g.setColour(col::accentDim);
        g.fillRoundedRectangle(box, 4);
        g.setColour(col::accent);
        g.drawRoundedRectangle(box, 4, 1);
        g.setColour(col::onAccent);
        g.setFont(font);
        g.drawText(dragLabel, box, juce::Justification::centred, false);
    }
}

// ------ Mouse

void ArmLayer::mouseDown(const juce::MouseEvent& e)
{
    dragPos = e.getPosition();
    moved = false;
    dragged = nullptr;
    juce::Component* c = knobAt(dragPos);
    // Clicking outside every lit control leaves arm mode.
    if (c == nullptr) {
        host.setArmed(false);
        return;
    }
    const std::string id = idOf(c);
    // The press is ignored and arm mode kept.
    if (laned.count(id) > 0)
        return; // it already has a lane
    dragged = c;
    dragLabel = labelOf(id);
    repaint();
}

void ArmLayer::mouseDrag(const juce::MouseEvent& e)
{
    if (dragged == nullptr)
        return;
    dragPos = e.getPosition();
    if (e.getDistanceFromDragStart() > kClickSlop)
        moved = true;
    repaint();
}

void ArmLayer::mouseUp(const juce::MouseEvent& e)
{
    if (dragged == nullptr)
        return;
    dragPos = e.getPosition();
    const std::string id = idOf(dragged);
    // Read before dragged is cleared; a control with "autoId2" adds a second lane with the first.
    const std::string second = dragged->getProperties()["autoId2"].toString().toStdString();
    dragged = nullptr;
    repaint();
    if (!moved)
        return;
    if (host.automationOpen() && host.autoArea().contains(dragPos)) {
        ctx.act([&](app::Tavrin& hub) {
            hub.automation().addAutomationLane(id);
            if (!second.empty())
                hub.automation().addAutomationLane(second);
        });
    } else {
        // A drag released anywhere but the panel leaves arm mode.
        host.setArmed(false);
    }
}

// The layer takes the wheel over the page, so it is passed to the page's viewport; the repaint
// moves the outlines with the scroll.
void ArmLayer::mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    juce::Viewport& vp = host.pageViewport();
    vp.mouseWheelMove(e.getEventRelativeTo(&vp), wheel);
    repaint();
}

} // namespace tv8::gui
