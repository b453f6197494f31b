#pragma once
// The lanes of the Automation panel: each hub lane as a head bar followed by one row per
// pattern of the LOOP range, each row showing the lane's 16 points in that pattern. A drag
// on a row paints steps, a double click writes the default, a head click folds and its "×"
// removes; a row's menu switches the mode, clears the pattern or removes the lane. refresh
// runs with the hub locked; the mouse handlers and the menu take the lock themselves and
// raise the dirty flag. Message thread.
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "gui/base/Ctx.h"

namespace tv8::gui {

class LanesView : public juce::Component, public juce::SettableTooltipClient {
public:
    static constexpr int kNameWidth = 170; // the name area; the steps lie to its right
    static constexpr int kHeadHeight = 20;
    static constexpr int kHeadGap = 4;

    struct Point {
        double value = 0;
        bool set = false;
    };

    // One lane in one pattern of the LOOP range.
    struct Lane {
        std::string paramId;
        juce::String label; // the registry's label, or the id when it is not registered
        juce::String group;
        std::string mode;   // "step" or "smooth"
        juce::Colour colour;
        std::array<Point, 16> points;
        int pattern = 1;
        bool first = false; // the lowest pattern of its lane
    };

    explicit LanesView(Ctx& context);
    ~LanesView() override;

    // Hub locked. Rebuilds the rows on the dirty flag, a new view pattern or LOOP range;
    // otherwise repaints only when the playhead moved.
    void refresh(app::Tavrin& hub, bool dirty);
    void layoutRows();
    // Locks the hub. No value writes the knob's default; an unregistered parameter or one
    // without a knob is never written.
    void setStep(int row, int step, std::optional<double> value);

    // The row menu of element i, and what each of its items does.
    juce::PopupMenu rowMenu(int i) const;
    void menuChosen(const std::string& paramId, int pattern, int item);

    float stepWidth() const;
    int stepAt(float x) const;
    // The head's remove box.
    static juce::Rectangle<int> removeBox(juce::Rectangle<int> head);
    // The element whose row contains p, or -1.
    int rowAt(juce::Point<int> p) const;

    void mouseMove(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;
    void resized() override;

    std::vector<Lane> rows;
    std::vector<juce::Rectangle<int>> rowRects;  // empty for a folded lane
    std::vector<juce::Rectangle<int>> headRects; // set on a lane's first element only
    std::set<std::string> folded;                // parameter ids
    double playStep = -1, playPattern = -1;
    int rowHeight = 54;
    bool built = false;
    int viewportHeight = 600;
    int contentHeight = 0;
    std::function<void(int)> onHeight;
    int readoutRow = -1, readoutStep = 0;
    double readoutValue = 0;
    juce::String readout;
    Ctx& ctx;
    int pressRow = -1;
    int hoverHead = -1;
    double viewNum = -1;
    std::array<int, 2> range{1, 16};
    // Shows the row menu; the default pops it up at the pointer. Tests replace it.
    std::function<void(const juce::PopupMenu&, std::function<void(int)>)> presentMenu;

private:
    struct Fonts;
    void paintAt(juce::Point<float> p);
    void paintHead(juce::Graphics& g, const Fonts& f, int i, juce::Rectangle<int> r) const;
    void paintRow(juce::Graphics& g, const Fonts& f, const Lane& lane, juce::Rectangle<int> r);
    void paintReadout(juce::Graphics& g) const;
    // The parts of a row that every row shares (name card, step field, step lines), drawn
    // once per width, row height and pixel scale: a tall content paints dozens of rows.
    const juce::Image& rowBackground(float scale);
    // After a rebuild, the index of the element with this lane and pattern, or -1.
    int findElement(const std::string& paramId, int pattern) const;

    std::string pressParam, readoutParam;
    int pressPattern = 0, readoutPattern = 0;
    int clearTicket = 0; // only the newest double click's timer clears the readout
    juce::Image background;
    int backgroundWidth = -1, backgroundHeight = -1;
    float backgroundScale = 0;
};

} // namespace tv8::gui
