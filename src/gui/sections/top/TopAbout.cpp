// The About window of the top bar: the name, the slogan, the version and the support address
// as a mailto: link. Only one is ever open; the top bar keeps a safe pointer to it.
#include "gui/base/Version.h"
#include "gui/look/Fonts.h"
#include "gui/look/Palette.h"
#include "gui/sections/top/TopSection.h"

namespace tv8::gui {

namespace {

const char* const kSupportAddress = "support@tavrin8.example";

class AboutContent : public juce::Component {
public:
    AboutContent()
        : link(kSupportAddress, juce::URL("mailto:" + juce::String(kSupportAddress)))
    {
        link.setFont(labelFont(14, true), false, juce::Justification::centred);
        link.setColour(juce::HyperlinkButton::textColourId, pal().accent);
        link.setName("support");
        addAndMakeVisible(link);
        setSize(400, 300);
    }

    void resized() override { link.setBounds(90, 214, getWidth() - 180, 24); }

    void paint(juce::Graphics& g) override
    {
        g.fillAll(pal().page);
        auto line = [&](const juce::String& text, juce::Font font, juce::Colour colour, int y, int h) {
            g.setFont(font);
            g.setColour(colour);
            g.drawText(text, 16, y, 368, h, juce::Justification::centred, true);
        };
        line("tavrin 8", labelFont(40, true), pal().ink, 22, 48);
        line("IDEA-CAPTURING INSTRUMENT", labelFont(11, true).withExtraKerningFactor(0.25f), pal().inkSoft, 72, 16);
        g.setColour(pal().rule);
        g.fillRect(150, 102, 100, 1);
        line(juce::CharPointer_UTF8("GOOD? LET\xe2\x80\x99S MAKE IT FCK GOOD."), labelFont(16, true), pal().accent, 118, 22);
        line("Capture an idea. Twist it. Discover what it could become.", labelFont(13, false), pal().ink, 142, 20);
        line("Version " + juce::String(kAppVersion), labelFont(11, false), pal().inkSoft, 262, 16);
    }

    juce::HyperlinkButton link;
};

} // namespace

void TopSection::showAbout()
{
    if (aboutWindow != nullptr) {
        aboutWindow->toFront(true);
        return;
    }
    juce::DialogWindow::LaunchOptions o;
    o.dialogTitle = "About Tavrin 8";
    o.dialogBackgroundColour = pal().page;
    o.escapeKeyTriggersCloseButton = true;
    o.useNativeTitleBar = true;
    o.resizable = false;
    o.content.setOwned(new AboutContent());
    aboutWindow = o.launchAsync();
    // The window was sized with JUCE's own title bar before it took the native one, which
    // would stretch the content by that bar's height.
    aboutWindow->setContentComponentSize(400, 300);
}

} // namespace tv8::gui
