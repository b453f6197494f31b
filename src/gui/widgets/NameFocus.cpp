// The name field's keyboard focus, given on events rather than on a timer.
#include "gui/widgets/NameFocus.h"

namespace tv8::gui {

namespace {

// Deletes itself once the field has had the keyboard or is deleted.
class NameFocus : private juce::ComponentListener, private juce::FocusChangeListener {
public:
    static void start(juce::TextEditor& field) { (new NameFocus(field))->tryNow(); }

private:
    explicit NameFocus(juce::TextEditor& f) : field(f)
    {
        field.addComponentListener(this);
        juce::Desktop::getInstance().addFocusChangeListener(this);
    }

    ~NameFocus() override
    {
        field.removeComponentListener(this);
        juce::Desktop::getInstance().removeFocusChangeListener(this);
    }

    void componentVisibilityChanged(juce::Component&) override { tryNow(); }
    void componentParentHierarchyChanged(juce::Component&) override { tryNow(); }
    void componentBeingDeleted(juce::Component&) override { delete this; }
    void globalFocusChanged(juce::Component*) override { tryNow(); }

    // Nothing is touched after the delete.
    void tryNow()
    {
        // A grab while the window is not active only asks the window system for it; the
        // focus change that follows the activation comes back here.
        if (!field.hasKeyboardFocus(false) && field.isShowing())
            field.grabKeyboardFocus();
        if (field.hasKeyboardFocus(false))
            delete this;
    }

    juce::TextEditor& field;
};

} // namespace

void focusNameField(juce::TextEditor& field)
{
    field.setSelectAllWhenFocused(true);
    // A proposed text set with a change notice leaves the notice in the message queue; were
    // it to arrive after the first keys, the field would take the proposed text back (JUCE 7
    // reloads a field's text from its value then). So it is delivered now.
    field.getTextValue().getValueSource().sendChangeMessage(true);
    // Activation hands the keyboard to the first component in focus order (among equals, the
    // one nearest the top, as a name field above its buttons is).
    field.setExplicitFocusOrder(1);
    NameFocus::start(field);
}

} // namespace tv8::gui
