// Display scaling of the main view: the fit as a pure function, and the host that applies
// it and keeps the window centred where it was.
#include "gui/shell/ScaleHost.h"

#include <algorithm>
#include <cmath>

namespace tv8::gui {

namespace {
constexpr double kMinScale = 0.4;
constexpr int kMinHeight = 600;
constexpr int kMaxHeight = 1080;
// A title bar's height, for the fit made before the window and its frame exist.
constexpr int kAssumedTitleBar = 28;
// The frame the peer knows, if any: JUCE's optional has no comparison.
std::optional<juce::BorderSize<int>> frameOf(const juce::ComponentPeer& peer)
{
    const auto f = peer.getFrameSizeIfPresent();
    return f ? std::optional<juce::BorderSize<int>>(*f) : std::nullopt;
}
} // namespace

ViewFit fitView(int userWidth, int userHeight, const juce::BorderSize<int>& frame, int viewWidth)
{
    ViewFit f;
    const double availW = userWidth - frame.getLeftAndRight();
    const double availH = userHeight - frame.getTopAndBottom();
    f.scale = std::min(1.0, availW / viewWidth);
    if (!(f.scale >= kMinScale))
        f.scale = kMinScale;
    f.viewHeight = std::clamp(static_cast<int>(std::floor(availH / f.scale)), kMinHeight, kMaxHeight);
    f.width = static_cast<int>(std::lround(viewWidth * f.scale));
    f.height = static_cast<int>(std::lround(f.viewHeight * f.scale));
    return f;
}

juce::Rectangle<int> placeAround(juce::Point<int> centre, int w, int h, juce::Rectangle<int> user)
{
    w = std::min(w, user.getWidth());
    h = std::min(h, user.getHeight());
    const int x = std::clamp(centre.x - w / 2, user.getX(), user.getX() + std::max(0, user.getWidth() - w));
    const int y = std::clamp(centre.y - h / 2, user.getY(), user.getY() + std::max(0, user.getHeight() - h));
    return {x, y, w, h};
}

FrameSettle::Step FrameSettle::look(bool frameKnown, bool fittedToFrame, bool fittedSize,
                                    juce::Rectangle<int> framed, juce::Rectangle<int> user)
{
    if (!frameKnown) { // no window manager yet, or none at all
        inside = 0;
        return Step::wait;
    }
    if (!fittedToFrame) {
        inside = 0;
        return Step::refit;
    }
    if (!fittedSize || !user.contains(framed)) {
        inside = 0;
        return ++moves > kMaxMoves ? Step::settled : Step::refit;
    }
    return ++inside >= kSettledLooks ? Step::settled : Step::wait;
}

juce::Rectangle<int> placeFramedAround(juce::Point<int> centre, int w, int h, const juce::BorderSize<int>& frame,
                                       juce::Rectangle<int> user)
{
    return frame.subtractedFrom(
        placeAround(centre, w + frame.getLeftAndRight(), h + frame.getTopAndBottom(), user));
}

ScaleHost::ScaleHost(std::unique_ptr<juce::Component> view) : hostedView(std::move(view))
{
    if (hostedView) {
        addAndMakeVisible(*hostedView);
        setSize(hostedView->getWidth(), hostedView->getHeight());
    }
}

ScaleHost::~ScaleHost() = default;

void ScaleHost::childBoundsChanged(juce::Component* child)
{
    if (child == hostedView.get())
        refit();
}

void ScaleHost::refit()
{
    fit(false);
}

void ScaleHost::fit(bool keepCentre)
{
    if (refitting || !hostedView)
        return;
    const juce::ScopedValueSetter<bool> guard(refitting, true, false);

    juce::Component* top = getTopLevelComponent();
    const bool inWindow = top != nullptr && top != this;
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    const juce::Displays::Display* display =
        inWindow ? displays.getDisplayForRect(top->getScreenBounds()) : displays.getPrimaryDisplay();
    if (display == nullptr)
        return;

    juce::BorderSize<int> frame(kAssumedTitleBar, 0, 0, 0);
    if (inWindow)
        if (auto* peer = top->getPeer()) {
            // Without a window manager the peer knows no frame: there is none. With one, the
            // frame comes a little after the window is shown (watchFrame).
            fittedFrame = frameOf(*peer);
            frame = fittedFrame ? *fittedFrame : juce::BorderSize<int>();
        }

    const auto user = display->userArea;
    const ViewFit f = fitView(user.getWidth(), user.getHeight(), frame, hostedView->getWidth());
    if (f.viewHeight != hostedView->getHeight())
        hostedView->setSize(hostedView->getWidth(), f.viewHeight);
    scale = f.scale;
    hostedView->setTransform(scale == 1.0 ? juce::AffineTransform()
                                          : juce::AffineTransform::scale(static_cast<float>(scale)));
    hostedView->setTopLeftPosition(0, 0);

    // The window's bounds are its content's; the frame around them must stay on the screen too,
    // or the title bar and its close button end up above it.
    const auto before = inWindow ? frame.addedTo(top->getBounds()) : juce::Rectangle<int>();
    juce::Point<int> centre(before.getX() + before.getWidth() / 2, before.getY() + before.getHeight() / 2);
    if (keepCentre && placedAround)
        centre = *placedAround;
    setSize(f.width, f.height);
    fittedSize = {f.width, f.height};
    if (inWindow && top->isOnDesktop()) {
        const auto target = placeFramedAround(centre, top->getWidth(), top->getHeight(), frame, user);
        // JUCE writes to the window only bounds other than those it holds for it, and those may
        // be ones it asked for that the window manager has not carried out yet: the watch's fit
        // reaches the window even then.
        if (keepCentre && top->getBounds() == target)
            top->setTopLeftPosition(target.getX(), target.getY() + 1);
        top->setBounds(target);
        // Only where the user sees it: before, the window sits at the corner, not yet centred.
        if (top->isVisible()) {
            const auto now = frame.addedTo(top->getBounds());
            placedAround = juce::Point<int>(now.getX() + now.getWidth() / 2, now.getY() + now.getHeight() / 2);
        }
    }
}

bool ScaleHost::watchFrame()
{
    juce::Component* top = getTopLevelComponent();
    auto* peer = top != nullptr && top != this ? top->getPeer() : nullptr;
    if (peer == nullptr)
        return false;
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect(top->getScreenBounds());
    if (display == nullptr)
        return false;
    const auto frame = frameOf(*peer);
    const auto framed = frame ? frame->addedTo(top->getBounds()) : top->getBounds();
    // The window sizes its content, the host, to itself: a size handed back shows here.
    const bool sized = juce::Point<int>(getWidth(), getHeight()) == fittedSize;
    switch (settle.look(frame.has_value(), frame == fittedFrame, sized, framed, display->userArea)) {
    case FrameSettle::Step::refit:
        fit(true);
        return false;
    case FrameSettle::Step::settled:
        return true;
    case FrameSettle::Step::wait:
        break;
    }
    return false;
}

} // namespace tv8::gui
