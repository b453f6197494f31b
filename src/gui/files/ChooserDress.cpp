// The light look and the name field's keyboard focus for JUCE's own file chooser.
#include "gui/files/ChooserDress.h"

#include "gui/look/TavrinLight.h"
#include "gui/widgets/NameFocus.h"

namespace tv8::gui {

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
        // When the window becomes active it hands the keyboard to its first component in
        // focus order, unless it wants the keyboard itself, as JUCE's window does.
        box->setWantsKeyboardFocus(false);
        focusNameField(*field);
    }
    return box;
}

} // namespace tv8::gui
