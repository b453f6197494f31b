#pragma once
// The scale host: the main window's content, holding the main view. It shrinks the whole
// view uniformly when the display is narrower than the view and picks the view's height so
// that the view fills the display's height; the view scrolls its page inside it.
// Message thread only.
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <optional>

namespace tv8::gui {

// How a view of a given width fits a display's user area less the window frame.
struct ViewFit {
    double scale = 1.0; // 0.4 .. 1.0
    int viewHeight = 0; // 600 .. 1080, in view pixels
    int width = 0;      // the host's size: the scaled view, rounded
    int height = 0;
};

ViewFit fitView(int userWidth, int userHeight, const juce::BorderSize<int>& frame, int viewWidth);
// The window's bounds of size w x h around centre, kept inside the user area.
juce::Rectangle<int> placeAround(juce::Point<int> centre, int w, int h, juce::Rectangle<int> user);
// The window's content bounds for content of size w x h, placed so that the whole window, frame
// included, is centred on centre and kept inside the user area.
juce::Rectangle<int> placeFramedAround(juce::Point<int> centre, int w, int h, const juce::BorderSize<int>& frame,
                                       juce::Rectangle<int> user);

class ScaleHost : public juce::Component {
public:
    explicit ScaleHost(std::unique_ptr<juce::Component> view);
    ~ScaleHost() override;

    // Fits the view to the display that holds the window (the primary display before
    // there is one) and resizes itself, and with it the window.
    void refit();
    // Fits again when the window's peer reports another frame than the last fit in the window
    // used (a window manager tells the frame only once the window is on screen). True once the
    // peer knows the frame and the fit used it: JUCE then keeps it for good.
    bool refitIfFrameChanged();
    double currentScale() const { return scale; }
    juce::Component* view() const { return hostedView.get(); }

    void parentHierarchyChanged() override { refit(); }
    void childBoundsChanged(juce::Component* child) override;
    void resized() override {}

private:
    std::unique_ptr<juce::Component> hostedView;
    double scale = 1.0;
    bool refitting = false;
    std::optional<juce::BorderSize<int>> fittedFrame; // the peer's frame at the last fit in a window
    // The centre of the window, frame included, where the last fit on the desktop put it. The
    // fit for a frame that has just come keeps it: the window manager moves the window into its
    // frame meanwhile, and on the way JUCE may see it for a moment at the frame's inner corner.
    std::optional<juce::Point<int>> placedAround;

    void fit(bool keepCentre);
};

} // namespace tv8::gui
