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

// The look after the window once it is shown. A window manager frames and places the window a
// little later (on a loaded machine, seconds later) and may still move it after the fit for its
// frame, or hand it back a size it had before the fit (seen on a loaded machine: JUCE's first
// 128 x 128), so the look goes on until the framed window has been seen inside the user area, at
// the fitted size and fitted to the frame the peer knows, `kSettledLooks` times in a row. A
// window manager that keeps putting it elsewhere, or at another size, is given up on after
// `kMaxMoves` fits again.
class FrameSettle {
public:
    static constexpr int kSettledLooks = 20;
    static constexpr int kMaxMoves = 30;
    enum class Step { wait, refit, settled };

    // One look: whether the peer knows the frame, whether the last fit used that frame, whether
    // the window still has the size the last fit gave it, the window's bounds with the frame
    // around them, and the display's user area.
    Step look(bool frameKnown, bool fittedToFrame, bool fittedSize, juce::Rectangle<int> framed,
              juce::Rectangle<int> user);

private:
    int inside = 0; // looks in a row that found it settled
    int moves = 0;
};

class ScaleHost : public juce::Component {
public:
    explicit ScaleHost(std::unique_ptr<juce::Component> view);
    ~ScaleHost() override;

    // Fits the view to the display that holds the window (the primary display before
    // there is one) and resizes itself, and with it the window.
    void refit();
    // A look on the window after it is shown (FrameSettle): fits again when the peer reports
    // another frame than the last fit used (a window manager tells it only once the window is on
    // screen), when the window lost the fitted size, or when the framed window lies outside the
    // user area. True once it has settled.
    bool watchFrame();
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
    juce::Point<int> fittedSize;                      // the host's size the last fit set
    // The centre of the window, frame included, where the last fit on the desktop put it. The
    // fit for a frame that has just come keeps it: the window manager moves the window into its
    // frame meanwhile, and on the way JUCE may see it for a moment at the frame's inner corner.
    std::optional<juce::Point<int>> placedAround;
    FrameSettle settle;

    void fit(bool keepCentre);
};

} // namespace tv8::gui
