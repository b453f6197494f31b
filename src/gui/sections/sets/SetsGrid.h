#pragma once
// The sets grid: the active slot's ORIGINAL, CAPTURED and BUILD as three rows of 16 pattern
// cells. A click chooses what plays and is shown, a drag copies, swaps (Alt, in ORIGINAL)
// or drops a pattern into BUILD, and the pop-up menu on CAPTURED edits the song FORM. It
// caches only what it last drew; refresh runs with the hub locked, paint never touches the
// hub, and every change is one act on the hub. Message thread.
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <optional>

#include "gui/base/Ctx.h"
#include "model/Segment.h"

namespace tv8::gui {

class SetsGrid : public juce::Component, public juce::Timer {
public:
    // Set names by row; every hub call that names a set takes its name from here.
    static constexpr std::array<const char*, 3> kSetNames = {"orig", "cap", "build"};
    static constexpr std::array<float, 3> kCy = {17.75f, 47.9f, 73.9f};

    struct Cell {
        bool filled = false;
        bool shown = false;
        bool playing = false;
        bool operator==(const Cell&) const = default;
    };
    using Cells = std::array<std::array<Cell, 16>, 3>;

    explicit SetsGrid(Ctx& context);
    ~SetsGrid() override;

    // Hub locked. Marks and FORM states are read only when dirty.
    void refresh(app::Tavrin& hub, bool dirty);

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;

    // Opens the FORM menu of CAPTURED pattern p (1..16) asynchronously; any other p does nothing.
    void formMenu(int pattern);
    // The menu for pattern p, the segment at p (if any), the edited pattern e and whether
    // the sets have an undo step.
    static juce::PopupMenu buildFormMenu(int p, const std::optional<seq::Segment>& seg, int e, bool undoAvailable);
    // Acts on menu result r in one act; r <= 0 (a dismissed menu) does nothing.
    void formResult(int r, int p, const std::optional<seq::Segment>& seg, int e);
    // A recipe as a new RANDOM segment gets it; its seed from the platform's generator.
    static seq::Vary freshRecipe();

    // The drop flash and the drag ghost; the end of paint.
    void paintDrag(juce::Graphics& g);
    // A 40 Hz tick of the drop flash.
    void timerCallback() override;

    // Positions: column centre x of column 0..15, the column of x (0..15), the row of y.
    float colX(int col) const;
    int colAt(float x) const;
    static int rowAt(float y);
    // The cell's rectangle: its row's size centred on (column centre, kCy of the row).
    juce::Rectangle<float> cellRect(int row, int col) const;

    Cells cells{};
    int viewRow = 0;
    int srcRow = 0;
    std::array<int, 16> segMarks{};  // 0 none, 1 PLAIN, 2 PLAYBACK, 3 RANDOM
    std::array<int, 16> formState{}; // as formStatus gives it
    Ctx& ctx;
    int pressRow = 0;
    int pressCol = 0; // pattern number 1..16
    bool pressAlt = false;
    bool dragging = false;
    bool noDrag = false;
    bool pressed = false;
    int dropCol = -1; // 0-based
    int dropRow = -1;
    juce::Point<int> lastMouse;
    float flash = 0;
    int flashRow = -1;
    int flashCol = 0;

private:
    void click(int n, bool shift);
    void drop(int toRow, int toCol);
};

} // namespace tv8::gui
