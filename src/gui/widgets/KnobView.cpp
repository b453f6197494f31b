// The knob bound to the hub's knob registry: every move goes into the knob through
// Ctx::act, and refresh shows the stored value once the user lets go.
#include <cmath>

#include "app/automation/Automation.h"
#include "app/base/Knob.h"
#include "app/base/Knobs.h"
#include "gui/look/Fonts.h"
#include "gui/look/Palette.h"
#include "gui/look/Styling.h"
#include "gui/widgets/Knobs.h"

namespace tv8::gui {

// Held counts from the button press, even before a drag starts. While held, refresh does not move
// the slider.
bool sliderHeld(const juce::Slider& s)
{
    return s.isMouseButtonDown() || s.getThumbBeingDragged() >= 0;
}

KnobView::KnobView(Ctx& context, const std::string& knobId, const juce::String& knobLabel,
                   std::function<juce::String(double)> format)
    : id(knobId), fmt(std::move(format)), ctx(&context), label(knobLabel)
{
    slider.setSliderStyle(juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle(juce::Slider::NoTextBox, true, 0, 0);
    slider.setVelocityBasedMode(false);
    slider.setScrollWheelEnabled(true);
    slider.setMouseDragSensitivity(180);
    slider.setTooltip(label);
    // Each change, from a drag, the wheel or the Alt double-click default, is written into the
    // hub's knob through ctx->act. An id the registry lacks is skipped.
    slider.onValueChange = [this] {
        const double v = slider.getValue();
        ctx->act([&](app::Tavrin& hub) {
            if (app::Knob* k = hub.knobs().knob(id))
                k->set(v, false);
        });
    };
    // The tooltip is cleared at drag start so that it does not cover the knob; in cap mode refresh
    // sets it again when the text changes. Drag start and end bracket the gesture with
    // automationTouch true and then false.
    slider.onDragStart = [this] {
        slider.setTooltip({});
        ctx->act([&](app::Tavrin& hub) { hub.automation().automationTouch(id, true); });
    };
    slider.onDragEnd = [this] { ctx->act([&](app::Tavrin& hub) { hub.automation().automationTouch(id, false); }); };
    addAndMakeVisible(slider);
}

KnobView::~KnobView()
{
    // A slider torn down mid-drag would report its drag end into a context that may be gone.
    slider.onValueChange = nullptr;
    slider.onDragStart = nullptr;
    slider.onDragEnd = nullptr;
}

void KnobView::refresh(app::Tavrin& hub)
{
    const app::Knob* k = hub.knobs().knob(id);
    // An unknown id disables the view and leaves the slider and the text as they were.
    if (k == nullptr) {
        setEnabled(false);
        return;
    }
    // Range, default and bipolar mark are taken once, from the first refresh that finds the knob.
    // The view's own interval wins over the knob's step, and 0 means continuous. Example: -1..1
    // sums to 0 and is bipolar, while -1..2 is not.
    if (!configured) {
        configured = true;
        const double step = interval > 0 ? interval : (k->step > 0 ? k->step : 0.0);
        slider.setRange(k->min, k->max, step);
        slider.setDoubleClickReturnValue(true, k->def, juce::ModifierKeys::altModifier);
        if (k->min < 0 && k->max > 0 && std::abs(k->min + k->max) < 1e-9)
            slider.getProperties().set("bipolar", true);
    }
    // A value that is not finite changes neither the slider nor the text.
    if (!std::isfinite(k->value))
        return;
    if (!sliderHeld(slider) && slider.getValue() != k->value)
        slider.setValue(k->value, juce::dontSendNotification);

    // The text comes from the view's fmt, else from the knob's format, else two decimals (0.5
    // gives "0.50").
    const juce::String t = fmt ? fmt(k->value) : k->format ? juce::String(k->format(k->value)) : juce::String(k->value, 2);
    // An unchanged text skips the tooltip and the repaint, so a refresh with nothing new costs no
    // paint.
    if (t == text)
        return;
    text = t;
    if (capMode)
        slider.setTooltip(label + "  " + text);
    // In cap mode with no value strip, paint draws nothing, so no repaint is needed.
    if (!(capMode && valueHeight == 0))
        repaint();
}

void KnobView::setCap(float capX, float capY, Cap c)
{
    capMode = true;
    cap = c;
    setKnobCap(slider, c, {capX, capY});
    // Laid out again because cap mode places the slider below the value strip.
    resized();
}

void KnobView::mouseEnter(const juce::MouseEvent&)
{
    repaint();
}

void KnobView::resized()
{
    if (capMode) {
        // In cap mode the value text takes the top valueHeight px and the slider takes the rest.
        // The height is clamped so it never goes negative.
        slider.setBounds(0, valueHeight, getWidth(), std::max(0, getHeight() - valueHeight));
        return;
    }
    // The 11 px strips at the top and bottom are where paint draws the label and the value text.
    slider.setBounds(getLocalBounds().withTrimmedTop(11).withTrimmedBottom(11));
}

void KnobView::paint(juce::Graphics& g)
{
    const int w = getWidth();
    if (capMode) {
        if (valueHeight <= 0)
            return;
        g.setColour(valueColour);
        g.setFont(juce::Font(valueSize, valueItalic ? juce::Font::italic : juce::Font::plain));
        g.drawText(text, 0, 0, w, valueHeight, juce::Justification::centred, true);
        return;
    }
    g.setFont(labelFont(9, true));
    g.setColour(col::dim);
    g.drawFittedText(label, 0, 0, w, 11, juce::Justification::centred, 1, 0.6f);
    g.setFont(monoFont(9, false));
    g.setColour(col::text);
    g.drawFittedText(text, 0, getHeight() - 11, w, 11, juce::Justification::centred, 1, 0.6f);
}

} // namespace tv8::gui
