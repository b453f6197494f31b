#pragma once
// A window that asks for a name opens with the keyboard in its name field and the proposed
// name selected, so that typing at once replaces it. Message thread.
#include <juce_gui_basics/juce_gui_basics.h>

namespace tv8::gui {

// Makes field its window's first stop for the keyboard and gives it the keyboard, with its
// text selected, as soon as its window has the keyboard. A window gets the keyboard only
// when the window system makes it active, some time after it is shown, and then hands it
// to whichever component it chooses; so this acts on events, not on a clock: at once, when
// the field is shown or moved into another window, and whenever the keyboard focus moves
// (activation moves it), until the field has had the keyboard once or is deleted.
void focusNameField(juce::TextEditor& field);

} // namespace tv8::gui
