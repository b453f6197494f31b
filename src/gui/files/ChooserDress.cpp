// The light look and the name field's keyboard focus for JUCE's own file chooser.
#include "gui/files/ChooserDress.h"

#include "gui/look/TavrinLight.h"

namespace tv8::gui {

namespace {

// The chooser window takes the keyboard only once the window system has made it active,
// some time after it is shown; before that no field inside can have it. A window that is
// active already gets no such moment, so the field also asks on a short timer until it has
// the keyboard, the chooser is gone, or the time is up.
class FocusWhenActive : private juce::Timer {
public:
    static void start(juce::TextEditor& field) { new FocusWhenActive(field); }

private:
    static constexpr int kEveryMs = 40;
    static constexpr int kTries = 125; // 5 s

    explicit FocusWhenActive(juce::TextEditor& f) : field(&f) { startTimer(kEveryMs); }

    void timerCallback() override
    {
        if (field != nullptr && !field->hasKeyboardFocus(false) && field->isShowing())
            field->grabKeyboardFocus();
        if (field == nullptr || field->hasKeyboardFocus(false) || ++tries >= kTries) {
            stopTimer();
            delete this;
        }
    }

    juce::Component::SafePointer<juce::TextEditor> field;
    int tries = 0;
};

} // namespace

juce::TextEditor* chooserNameField(juce::Component& dialog)
{
    if (auto* browser = dynamic_cast<juce::FileBrowserComponent*>(&dialog)) {
        // The browser's only text field of its own; the path box keeps its editor in a label.
        for (auto* child : browser->getChildren())
            if (auto* field = dynamic_cast<juce::TextEditor*>(child))
                return field;
        return nullptr;
    }
    for (auto* child : dialog.getChildren())
        if (auto* field = chooserNameField(*child))
            return field;
    return nullptr;
}

juce::FileChooserDialogBox* dressOpenChooser(bool saving)
{
    auto* box = dynamic_cast<juce::FileChooserDialogBox*>(juce::Component::getCurrentlyModalComponent());
    if (box == nullptr)
        return nullptr;
    box->setLookAndFeel(lightLook());
    // The window took its colour from the look it was made in.
    box->setBackgroundColour(lightLook()->findColour(juce::AlertWindow::backgroundColourId));
    // The title was laid out, in the old look's colour, when the content was first sized.
    if (auto* content = box->getContentComponent())
        content->resized();
    if (auto* field = chooserNameField(*box); field != nullptr && saving && !field->isReadOnly()) {
        field->setSelectAllWhenFocused(true);
        // When the window becomes active it hands the keyboard to its first component in
        // focus order, unless it wants the keyboard itself, as JUCE's window does.
        box->setWantsKeyboardFocus(false);
        field->setExplicitFocusOrder(1);
        FocusWhenActive::start(*field);
    }
    return box;
}

} // namespace tv8::gui
