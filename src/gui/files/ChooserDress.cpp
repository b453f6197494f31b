// The light look, Escape and the name field's keyboard focus for JUCE's own file chooser.
#include "gui/files/ChooserDress.h"

#include <vector>

#include "gui/look/TavrinLight.h"
#include "gui/widgets/NameFocus.h"

namespace tv8::gui {

namespace {

// Escape does what the chooser's Cancel button does, wherever the keyboard is in it. The
// button's own Escape shortcut hears only keys that no component has used, and a text field
// (the file name, the path while it is edited) uses Escape to drop its selection, so the
// chooser stayed open and a name typed next was appended. A key listener on a component hears
// its keys before the component does: one goes on every component there is now and on any
// made later (the path's editor) once it has the keyboard. Deletes itself with the window.
class EscapeCancels : private juce::KeyListener, private juce::FocusChangeListener, private juce::ComponentListener {
public:
    static void start(juce::FileChooserDialogBox& box) { new EscapeCancels(box); }

private:
    explicit EscapeCancels(juce::FileChooserDialogBox& b) : box(b)
    {
        box.addComponentListener(this);
        juce::Desktop::getInstance().addFocusChangeListener(this);
        hearAll(box);
    }

    ~EscapeCancels() override
    {
        juce::Desktop::getInstance().removeFocusChangeListener(this);
        box.removeComponentListener(this);
        for (auto& c : heard)
            if (c != nullptr)
                c->removeKeyListener(this);
    }

    void hearAll(juce::Component& c)
    {
        hear(c);
        for (auto* child : c.getChildren())
            hearAll(*child);
    }

    void hear(juce::Component& c)
    {
        for (auto& h : heard)
            if (h == &c)
                return;
        c.addKeyListener(this);
        heard.emplace_back(&c);
    }

    void globalFocusChanged(juce::Component* focused) override
    {
        if (focused != nullptr && box.isParentOf(focused))
            hear(*focused);
    }

    bool keyPressed(const juce::KeyPress& key, juce::Component*) override
    {
        if (key != juce::KeyPress(juce::KeyPress::escapeKey))
            return false;
        // As Cancel: the hidden window ends its modal state with no file chosen.
        box.setVisible(false);
        return true;
    }

    void componentBeingDeleted(juce::Component&) override { delete this; }

    juce::FileChooserDialogBox& box;
    std::vector<juce::Component::SafePointer<juce::Component>> heard;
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
        // When the window becomes active it hands the keyboard to its first component in
        // focus order, unless it wants the keyboard itself, as JUCE's window does.
        box->setWantsKeyboardFocus(false);
        focusNameField(*field);
    }
    EscapeCancels::start(*box);
    return box;
}

} // namespace tv8::gui
