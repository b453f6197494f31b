// The lanes view's rows: building them from the hub, laying them out, and the mouse
// gestures, the row menu and the painting of values that change the hub.
#include "gui/sections/automation/LanesView.h"

#include <algorithm>
#include <cmath>

#include "app/automation/Automation.h"
#include "app/base/Knob.h"
#include "app/base/Tavrin.h"
#include "app/transport/Selection.h"
#include "app/transport/Transport.h"
#include "gui/base/FullDelay.h"
#include "gui/look/TavrinLight.h"
#include "model/ScriptNumber.h"

namespace tv8::gui {

namespace {

// Bounds for the row height in layoutRows. Rows shrink to fit the viewport, but never below 26,
// and grow to at most 54.
constexpr int kRowMin = 26, kRowMax = 54;
// How long a double click's readout stays up before its timer clears it.
constexpr int kReadoutHoldMs = 900;

// The lane colour: the hue of its colour text "hsl(<hue>, 72%, 62%)" as an HSV colour. A
// text that names no hue falls back to the lane's own hue.
juce::Colour laneColour(const model::AutoLane& lane)
{
    // Starts from lane.hue. The colour text replaces it only when the number read after '(' is
    // finite.
    double hue = lane.hue;
    const auto open = lane.color.find('(');
    if (open != std::string::npos) {
        const double h = model::parseFloatJs(lane.color.substr(open + 1));
        if (std::isfinite(h))
            hue = h;
    }
    // A hue that is still not finite becomes 0.
    if (!std::isfinite(hue))
        hue = 0;
    // The hue in degrees is scaled to 0..1 (210 gives about 0.583). Saturation 0.6 and brightness
    // 0.78 are fixed, so the text's other values are not used.
    return juce::Colour::fromHSV(static_cast<float>(hue / 360.0), 0.6f, 0.78f, 1.0f);
}

} // namespace

LanesView::LanesView(Ctx& context) : ctx(context)
{
    setName("lanes");
    setTooltip("A click on a lane's bar: fold / unfold it; its x removes the lane. Drag on a row: set its steps. "
               "Double click: the default value. A click on a row's name: mode, clear, remove.");
}

LanesView::~LanesView() = default;

// ------ Building and layout

void LanesView::refresh(app::Tavrin& hub, bool dirty)
{
    // Compared with viewNum below. A different view number forces a rebuild.
    const double n = hub.automation().autoViewNum();
    // -1 marks "no playhead". paintRow draws the playhead column only for a playStep of 0 or more.
    double ps = -1, pp = -1;
    if (hub.transport().hasPlayhead() && hub.transport().seqRunning()) {
        // Shifted down by one before it is used as the column index in paintRow, which draws at
        // left + playStep * stepWidth.
        ps = hub.transport().engineState()->playback.currentStepIndex - 1;
        pp = hub.transport().engineState()->playback.currentSequenceNumber;
    }
    // Compared before the fields are overwritten, so the column the playhead left can still be
    // repainted.
    const bool playheadMoved = ps != playStep || pp != playPattern;
    const double oldStep = playStep;
    playStep = ps;
    playPattern = pp;

    // The LOOP bounds, cut to int. A change in either one forces a rebuild.
    const std::array<int, 2> loop{static_cast<int>(hub.selection().loopLo()), static_cast<int>(hub.selection().loopHi())};
    // Fast path: nothing structural changed, so the rows and the layout stay as they are.
    if (!dirty && n == viewNum && built && loop == range) {
        // Only the columns the playhead left and entered change.
        if (playheadMoved)
            for (double s : {oldStep, ps})
                if (s >= 0)
                    repaint(juce::Rectangle<float>(kNameWidth + static_cast<float>(s) * stepWidth(), 0.0f,
                                                   stepWidth(), static_cast<float>(getHeight()))
                                .getSmallestIntegerContainer()
                                .expanded(1, 0));
        return;
    }
    viewNum = n;
    built = true;
    range = loop;

    std::vector<Lane> next;
    // One element per lane per pattern. For example, 3 lanes over LOOP 1..4 gives 12.
    next.reserve(hub.automation().lanes().size() * static_cast<std::size_t>(std::max(0, range[1] - range[0] + 1)));
    for (const model::AutoLane& lane : hub.automation().lanes()) {
        Lane base;
        base.paramId = lane.param;
        // An unregistered parameter shows its id as the label and has an empty group.
        if (auto it = hub.automation().params().find(lane.param); it != hub.automation().params().end()) {
            base.label = juce::String(it->second.label);
            base.group = juce::String(it->second.group);
        } else {
            base.label = juce::String(lane.param);
        }
        base.mode = lane.mode;
        base.colour = laneColour(lane);
        // A lane's elements are pushed one after another, lowest pattern first. firstOfLane and
        // layoutRows rely on this order.
        for (int p = range[0]; p <= range[1]; ++p) {
            Lane e = base;
            e.pattern = p;
            e.first = p == range[0];
            // Without data for this pattern, all 16 points stay unset and the row draws empty.
            if (const model::AutoLaneData* data = hub.automation().laneData(p, lane.param))
                for (std::size_t s = 0; s < 16; ++s)
                    // A value that is not finite is not drawn, as if it were not there.
                    if (data->points[s] && std::isfinite(*data->points[s]))
                        e.points[s] = {*data->points[s], true};
            next.push_back(std::move(e));
        }
    }
    rows = std::move(next);
    // A running press keeps to its lane and pattern; it ends when they are gone.
    if (pressRow >= 0)
        pressRow = findElement(pressParam, pressPattern);
    if (readoutRow >= 0)
        readoutRow = findElement(readoutParam, readoutPattern);
    // A hover index past the new rows is dropped.
    if (hoverHead >= static_cast<int>(rows.size()))
        hoverHead = -1;
    // Laid out before the repaint, because the number of rows may have changed.
    layoutRows();
    repaint();
}

int LanesView::findElement(const std::string& paramId, int pattern) const
{
    // Linear search that returns the first element with this lane and pattern.
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].paramId == paramId && rows[i].pattern == pattern)
            return static_cast<int>(i);
    return -1;
}

void LanesView::layoutRows()
{
    // Counts the lanes (their first elements) and the rows that are not folded.
    int lanes = 0, visible = 0;
    for (const Lane& e : rows) {
        lanes += e.first ? 1 : 0;
        visible += folded.count(e.paramId) ? 0 : 1;
    }
    // The viewport height left after the head bars is shared among the visible rows. With 600 and
    // 2 lanes: 8 rows give 69, clamped to 54; 20 rows give 27. With no visible rows the height is
    // 54.
    rowHeight = visible == 0 ? kRowMax
                             : std::clamp((viewportHeight - (kHeadHeight + kHeadGap) * lanes) / visible, kRowMin, kRowMax);

    const int w = getWidth();
    // Both vectors are reset to empty rectangles. Folded rows keep an empty row rectangle, and
    // elements other than a lane's first keep an empty head.
    rowRects.assign(rows.size(), {});
    headRects.assign(rows.size(), {});
    int y = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].first) {
            // No gap above the first head bar.
            const int gap = i > 0 ? kHeadGap : 0;
            headRects[i] = {0, y + gap, w, kHeadHeight};
            y += gap + kHeadHeight;
        }
        if (!folded.count(rows[i].paramId)) {
            rowRects[i] = {0, y, w, rowHeight};
            y += rowHeight;
        }
    }
    // Reported to the owner, which sizes this view to the content for scrolling.
    contentHeight = y;
    if (onHeight)
        onHeight(y);
}

void LanesView::resized()
{
    layoutRows();
}

// ------ Geometry

float LanesView::stepWidth() const
{
    // The 16 columns share the width right of the name area. A width of 440 gives 270 / 16 =
    // 16.875.
    return static_cast<float>(getWidth() - kNameWidth) / 16.0f;
}

int LanesView::stepAt(float x) const
{
    const float c = stepWidth();
    // trunc rounds toward zero.
    const double s = c > 0 ? std::trunc((x - kNameWidth) / c) : 0.0;
    // Values below 1 and NaN both map to step 0, so anything left of the second column, including
    // the name area, writes step 0.
    if (!(s >= 1))
        return 0;
    // Capped at 15. With a step width of 16.875, x=230 gives 60 / 16.875 = 3.55, which is step 3.
    return static_cast<int>(std::min(s, 15.0));
}

juce::Rectangle<int> LanesView::removeBox(juce::Rectangle<int> head)
{
    // A 14 x 14 box, 22 px in from the head's right edge and 3 px down from its top.
    return {head.getX() + head.getWidth() - 22, head.getY() + 3, 14, 14};
}

int LanesView::rowAt(juce::Point<int> p) const
{
    // Folded rows have empty rectangles and are skipped. The first hit wins.
    for (std::size_t i = 0; i < rowRects.size(); ++i)
        if (!rowRects[i].isEmpty() && rowRects[i].contains(p))
            return static_cast<int>(i);
    return -1;
}

// ------ Mouse

void LanesView::mouseMove(const juce::MouseEvent& e)
{
    int hover = -1;
    const auto p = e.getPosition();
    // Hover counts only inside a head's remove box, not anywhere on the bar.
    for (std::size_t i = 0; i < headRects.size(); ++i)
        if (!headRects[i].isEmpty() && headRects[i].contains(p) && removeBox(headRects[i]).contains(p))
            hover = static_cast<int>(i);
    // Repaints only when the hovered head changes, not on every move.
    if (hover != hoverHead) {
        hoverHead = hover;
        repaint();
    }
}

void LanesView::mouseExit(const juce::MouseEvent&)
{
    if (hoverHead != -1) {
        hoverHead = -1;
        repaint();
    }
}

void LanesView::mouseDown(const juce::MouseEvent& e)
{
    // Any new press ends an earlier paint drag.
    pressRow = -1;
    const auto p = e.getPosition();
    // Head bars are tested before rows.
    for (std::size_t i = 0; i < headRects.size(); ++i) {
        if (headRects[i].isEmpty() || !headRects[i].contains(p))
            continue;
        // A copy of the id, independent of rows.
        const std::string id = rows[i].paramId;
        if (removeBox(headRects[i]).contains(p)) {
            // The row leaves the view only when a later refresh rebuilds rows from the hub.
            ctx.act([&](app::Tavrin& hub) { hub.automation().removeAutomationLane(id); });
            hoverHead = -1;
        } else {
            // erase returns 0 when the id is absent, and then it is inserted. This toggles the
            // fold. Folding changes only this view, never the hub.
            if (!folded.erase(id))
                folded.insert(id);
            // Relayout changes the content height, which onHeight passes to the owner.
            layoutRows();
            repaint();
        }
        return;
    }
    const int i = rowAt(p);
    if (i < 0)
        return;
    // The menu opens on a popup click, on Ctrl, or on any press in the name area.
    if (e.mods.isPopupMenu() || e.mods.isCtrlDown() || p.x < kNameWidth) {
        const std::string id = rows[static_cast<std::size_t>(i)].paramId;
        const int pattern = rows[static_cast<std::size_t>(i)].pattern;
        // The menu answers asynchronously, so the SafePointer drops the answer if the view is
        // gone. The lane and pattern are captured instead of the index, which a rebuild may
        // change.
        juce::Component::SafePointer<LanesView> self(this);
        auto chosen = [self, id, pattern](int item) {
            if (self != nullptr)
                self->menuChosen(id, pattern, item);
        };
        // A presentMenu that is set replaces the popup.
        if (presentMenu)
            presentMenu(rowMenu(i), chosen);
        else
            rowMenu(i).showMenuAsync(juce::PopupMenu::Options().withMousePosition(),
                                     [chosen](int item) { chosen(item); });
        return;
    }
    // The lane and pattern are kept so refresh can find this row again after a rebuild.
    pressRow = i;
    pressParam = rows[static_cast<std::size_t>(i)].paramId;
    pressPattern = rows[static_cast<std::size_t>(i)].pattern;
    // The press paints at once, not only once a drag begins.
    paintAt(e.position);
}

void LanesView::mouseDrag(const juce::MouseEvent& e)
{
    // Painting goes on only while the pressed row still exists and is unfolded.
    if (pressRow >= 0 && pressRow < static_cast<int>(rowRects.size())
        && !rowRects[static_cast<std::size_t>(pressRow)].isEmpty())
        paintAt(e.position);
}

void LanesView::mouseUp(const juce::MouseEvent&)
{
    // Release ends the drag and hides the readout.
    pressRow = -1;
    readout.clear();
    repaint();
}

void LanesView::mouseDoubleClick(const juce::MouseEvent& e)
{
    const auto p = e.getPosition();
    const int i = rowAt(p);
    // Double clicks in the name area are ignored.
    if (i < 0 || p.x < kNameWidth)
        return;
    // No value writes the knob's default.
    setStep(i, stepAt(e.position.x), std::nullopt);
    // Each double click raises the ticket. Its timer clears the readout only if it is still the
    // newest and no press is running.
    const int ticket = ++clearTicket;
    juce::Component::SafePointer<LanesView> self(this);
    callAfterFullDelay(kReadoutHoldMs, [self, ticket] {
        if (self == nullptr || self->pressRow >= 0 || self->clearTicket != ticket)
            return;
        self->readout.clear();
        self->repaint();
    });
}

void LanesView::paintAt(juce::Point<float> p)
{
    const auto& row = rowRects[static_cast<std::size_t>(pressRow)];
    // A 4 px margin at top and bottom. With a row height of 54, the span is 46: y at row top + 4
    // gives 1, row top + 50 gives 0, and points above are clamped to 1.
    const double span = rowHeight - 8;
    double value = span > 0 ? 1.0 - (p.y - row.getY() - 4) / span : 0.0;
    // A NaN value writes 0.
    value = std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : 0.0;
    setStep(pressRow, stepAt(p.x), value);
}

// ------ Writing the hub

void LanesView::setStep(int row, int step, std::optional<double> value)
{
    // Indices outside rows are ignored.
    if (row < 0 || row >= static_cast<int>(rows.size()))
        return;
    const std::string id = rows[static_cast<std::size_t>(row)].paramId;
    const int pattern = rows[static_cast<std::size_t>(row)].pattern;
    bool written = false;
    double u = 0;
    juce::String text;
    // A row whose parameter went away writes nothing and raises no flag.
    ctx.read([&](app::Tavrin& hub) {
        auto it = hub.automation().params().find(id);
        if (it != hub.automation().params().end() && it->second.knob != nullptr) {
            const app::Knob& k = *it->second.knob;
            if (value)
                u = *value;
            else
                u = k.max > k.min ? std::clamp((k.def - k.min) / (k.max - k.min), 0.0, 1.0) : 0.0;
            hub.automation().paintLanePointIn(id, pattern, step, u);
            // The readout shows the value back in knob units. For example, u 0.25 over 20..20000
            // shows 5015. It uses the knob's format, or two decimals when there is none.
            const double shown = k.min + (k.max - k.min) * u;
            text = k.format ? juce::String(k.format(shown)) : juce::String(shown, 2);
            written = true;
            // Raising the flag makes the next refresh rebuild the rows, showing the painted point.
            ctx.hooks.dirty.exchange(true);
        }
    });
    // When nothing was written, the readout is hidden instead of showing a stale value.
    if (!written) {
        readout.clear();
        repaint();
        return;
    }
    // The readout keeps its lane and pattern as well as the index, so refresh can find it again.
    readoutRow = row;
    readoutStep = step;
    readoutValue = u;
    readout = text;
    readoutParam = id;
    readoutPattern = pattern;
    repaint();
}

// ------ The row menu

juce::PopupMenu LanesView::rowMenu(int i) const
{
    juce::PopupMenu menu;
    // An index outside rows gives an empty menu.
    if (i < 0 || i >= static_cast<int>(rows.size()))
        return menu;
    const Lane& e = rows[static_cast<std::size_t>(i)];
    menu.setLookAndFeel(lightLook());
    menu.addSectionHeader(e.label + "  P" + juce::String(e.pattern));
    // Offers the other mode. Any mode other than "smooth" offers smooth.
    menu.addItem(1, e.mode == "smooth" ? "Mode: step" : "Mode: smooth");
    menu.addItem(2, "Clear (P" + juce::String(e.pattern) + ")");
    menu.addItem(3, "Remove lane");
    return menu;
}

void LanesView::menuChosen(const std::string& paramId, int pattern, int item)
{
    // 0 (menu dismissed) and unknown ids do nothing.
    if (item < 1 || item > 3)
        return;
    // The mode change and removal act on the whole lane. Clear acts only on this pattern.
    ctx.act([&](app::Tavrin& hub) {
        if (item == 1)
            hub.automation().toggleLaneMode(paramId);
        else if (item == 2)
            hub.automation().clearAutomationLaneIn(paramId, pattern);
        else
            hub.automation().removeAutomationLane(paramId);
    });
}

} // namespace tv8::gui
