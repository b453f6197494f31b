#pragma once
// The CLEAR menu: a hidden child of the page that open shows at the CLEAR button. open runs
// with the hub locked; message thread.
#include <juce_gui_basics/juce_gui_basics.h>

#include "gui/Ctx.h"

namespace tv8::gui {

class ClearMenu : public juce::Component {
public:
    explicit ClearMenu(Ctx& context);
    ~ClearMenu() override;

    // Hub locked.
    void open(app::Tavrin& hub, juce::Rectangle<int> anchor);
    // Hides the menu and drops a pending confirmation.
    void close();

    // The button the menu belongs to; shown toggled on while the menu is open.
    juce::Component* opener = nullptr;
    Ctx& ctx;
};

} // namespace tv8::gui
