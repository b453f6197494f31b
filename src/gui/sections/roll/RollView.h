#pragma once
// The piano roll: the shown pattern as it plays (after DIV, with the notes DENSITY leaves out
// as outlines), each note at the pitch its scale gives it, with the KEY, the playhead and the
// DIV and stale-CAPTURED banners. The mouse draws, moves, stretches, deletes and auditions
// through the hub's roll gestures. refresh runs with the hub locked; paint reads only the
// snapshot. Message thread.
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "gui/base/Ctx.h"
#include "model/Note.h"

namespace tv8::gui {

class RollView : public juce::Component {
public:
    // One drawn note.
    struct N {
        tv8::model::Note note;                 // as it plays
        std::shared_ptr<tv8::model::Note> src; // the pattern note the hub edits
        double drawPitch = 0;                  // the pitch its scale gives it, before the offset
        bool held = false;                     // the hub's selected roll note
        bool thinned = false;                  // DENSITY leaves it out
    };

    explicit RollView(Ctx& context);

    // Hub locked: takes the playhead, and rebuilds the snapshot when dirty or when the lens
    // or the note count changed.
    void refresh(app::Tavrin& hub, bool dirty);

    void mouseMove(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    void mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    bool keyPressed(const juce::KeyPress& key) override;
    void paint(juce::Graphics& g) override;

    // Geometry for the current size.
    static constexpr int kKeyStrip = 34; // the step grid starts here
    static constexpr int kRow = 12;
    // What a click on empty grid says while it may not draw (ORIGINAL shown, REC off).
    static const char* const kRecOffText;
    double stepWidth() const;
    int rows() const;
    int bound() const; // the lowest top row that keeps pitch 12 visible
    double pitchAt(double y) const;
    double stepAt(double x) const;
    // The index of the note hit at a point, or -1; the later note wins.
    int hitAt(juce::Point<float> p) const;
    bool inResizeZone(int index, juce::Point<float> p) const;
    // Whether a note's numbers can be drawn and hit at all (a file may hold NaN or 1e300).
    static bool drawable(const N& n);

    std::vector<N> notes;
    double start = 1;
    double length = 16;
    double playhead = -1;
    std::array<bool, 12> inScale;
    double lensDensity = 100;
    double lensSeed = 1;
    double lensDiv = 0;
    std::size_t noteCount = 0;
    bool divOn = false;
    bool stale = false;
    int viewRow = 0;
    std::string viewKey;
    int top = 74;
    Ctx& ctx;
    int pressX = 0;
    int pressY = 0;
    double pressT = 0;
    bool dragging = false;

private:
    void setTop(int t);
    // Scrolls to the notes of the snapshot that are not among before, the (row pitch, start)
    // pairs of the previous one, sorted.
    void revealNewNotes(std::vector<std::pair<double, double>> before);
};

} // namespace tv8::gui
