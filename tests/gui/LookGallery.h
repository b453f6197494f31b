/*
 * Builds one large sheet of cells, each drawing a single control through the dark or light look in
 * a given state. The constructor runs build, which creates each control as a component the gallery
 * owns, styles it, and calls place to append a cell whose lambda paints it at the cell's origin.
 * place wraps to a new row when a cell would pass x 990, and newRow closes the current row.
 * lightTop marks where the light section starts so render can paint two backgrounds before
 * paintAll draws every cell clipped to its area.
 */
#pragma once
// Every kind the looks draw, in each state, laid out as one picture: the test
// writes it for inspection and checks that repeated paints decode and scan
// nothing; the views benchmark times it per kind.
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

#include "gui/look/Fonts.h"
#include "gui/look/Palette.h"
#include "gui/look/Styling.h"
#include "gui/look/TavrinLight.h"
#include "gui/look/TavrinLook.h"

namespace tv8test {

// area is in sheet coordinates. paint refers to components owned by the LookGallery, so a cell is
// only usable while its gallery lives.
struct GalleryCell {
    juce::String kind;
    juce::Rectangle<int> area;
    std::function<void(juce::Graphics&)> paint; // draws at the cell's origin
};

class LookGallery {
public:
    // Only references to the looks are kept, so both looks must outlive the gallery. The cells are
    // ready as soon as construction ends.
    LookGallery(tv8::gui::TavrinLook& dark, tv8::gui::TavrinLight& light) : dark(dark), light(light) { build(); }

    const std::vector<GalleryCell>& cells() const { return all; }
    // The height is the last row's top plus its height plus a 10 px margin. It is valid only after
    // build has run.
    juce::Rectangle<int> bounds() const { return {0, 0, 1000, y + rowH + 10}; }

    void paintAll(juce::Graphics& g) const
    {
        for (const auto& c : all) {
            // Saving and restoring the state undoes each cell's origin and clip, so offsets do not
            // accumulate from one cell to the next.
            juce::Graphics::ScopedSaveState s(g);
            g.setOrigin(c.area.getPosition());
            g.reduceClipRegion(0, 0, c.area.getWidth(), c.area.getHeight());
            c.paint(g);
        }
    }

    juce::Image render(float scale) const
    {
        const juce::Rectangle<int> b = bounds();
        // Pixel sizes are rounded after scaling: scale 2 gives 2000 px across. The transform then
        // lets all drawing use unscaled coordinates.
        juce::Image img(juce::Image::ARGB, juce::roundToInt(b.getWidth() * scale), juce::roundToInt(b.getHeight() * scale),
                        true, juce::SoftwareImageType());
        juce::Graphics g(img);
        g.addTransform(juce::AffineTransform::scale(scale));
        g.fillAll(juce::Colour(0xFF3E3E3E));
        g.setColour(tv8::gui::pal().page);
        // The page colour covers the sheet above lightTop, and the sheet colour covers it from
        // there down.
        g.fillRect(0, 0, 1000, lightTop);
        g.setColour(tv8::gui::pal().sheet);
        g.fillRect(0, lightTop, 1000, b.getHeight() - lightTop);
        paintAll(g);
        return img;
    }

private:
    struct State {
        bool on, hover, down, enabled;
    };
    // In order the six states are: normal, hover, hover and down, on, disabled, and disabled while
    // on.
    static constexpr State kStates[] = {{false, false, false, true}, {false, true, false, true}, {false, true, true, true},
                                        {true, false, false, true},  {false, false, false, false}, {true, false, false, false}};

    tv8::gui::TavrinLook& dark;
    tv8::gui::TavrinLight& light;
    // Lambdas hold references to these components. The unique_ptrs keep each component at a fixed
    // address while the vector grows.
    std::vector<std::unique_ptr<juce::Component>> owned;
    std::vector<GalleryCell> all;
    // x and y are where the next cell's top-left corner goes; rowH is the tallest cell in the
    // current row.
    int x = 10, y = 10, rowH = 0, lightTop = 0;

    template <typename T, typename... A>
    T& make(A&&... a)
    {
        owned.push_back(std::make_unique<T>(std::forward<A>(a)...));
        // The cast recovers the type that was just constructed and pushed.
        return static_cast<T&>(*owned.back());
    }

    void place(const juce::String& kind, int w, int h, std::function<void(juce::Graphics&)> paint)
    {
        // A cell that would end past 990 starts a new row. With x 950 and w 76 the end is 1026, so
        // the cell moves to x 10 and down by rowH + 8.
        if (x + w > 990) {
            x = 10;
            y += rowH + 8;
            rowH = 0;
        }
        all.push_back({kind, {x, y, w, h}, std::move(paint)});
        x += w + 8;
        rowH = std::max(rowH, h);
    }

    void newRow()
    {
        // Only a row that already holds cells is closed, so calling this twice adds no empty row.
        if (x > 10) {
            x = 10;
            y += rowH + 12;
            rowH = 0;
        }
    }

    // One button in every state, each its own component so states do not leak.
    void buttonRow(const juce::String& kind, juce::LookAndFeel& look, int w, int h, const juce::String& text,
                   const std::function<void(juce::TextButton&)>& style)
    {
        for (const State& s : kStates) {
            // Each state gets its own button, so one cell's toggle or enabled state cannot affect
            // another.
            auto& b = make<juce::TextButton>(text);
            b.setBounds(0, 0, w, h);
            style(b);
            b.setToggleState(s.on, juce::dontSendNotification);
            b.setEnabled(s.enabled);
            // b and look are captured by reference and s by value. Hover and down exist only as
            // draw arguments, not as button state.
            place(kind, w, h, [&b, &look, s](juce::Graphics& g) {
                look.drawButtonBackground(g, b, juce::Colour(), s.hover, s.down);
                look.drawButtonText(g, b, s.hover, s.down);
            });
        }
        newRow();
    }

    void build()
    {
        using namespace tv8::gui;
        const char* roles[] = {"Plain", "Soft", "Led", "Segment", "Primary", "Outline"};
        for (int r = 0; r < 6; ++r)
            buttonRow("role", dark, 76, 22, roles[r], [r](juce::TextButton& b) { setRole(b, Role(r), 10.5); });
        buttonRow("role", dark, 76, 22, "Dark LED", [](juce::TextButton& b) {
            setRole(b, Role::Led, 10.5);
            setDarkWhenOn(b);
        });
        const char* sets[] = {"Original", "Captured", "Build"};
        for (int s = 0; s < 3; ++s)
            buttonRow("set", dark, 70, 22, sets[s], [s](juce::TextButton& b) { setSetPill(b, s, false, 10.5, 11); });
        const struct {
            Transport t;
            const char* text;
            int w, h;
        } transports[] = {{Transport::Play, "play", 81, 38}, {Transport::Next, "next", 40, 21},
                          {Transport::Back, "BACK", 44, 21}, {Transport::Rec, "", 39, 39}};
        for (const auto& t : transports)
            buttonRow("transport", dark, t.w, t.h, t.text, [t](juce::TextButton& b) { setTransport(b, t.t); });
        buttonRow("banner", dark, 150, 20, "", [](juce::TextButton& b) { setBanner(b, "Twist It", true); });
        buttonRow("menu", dark, 99, 21, "EVOLVE", [](juce::TextButton& b) { setMenuOpener(b); });
        for (int t = 0; t <= 8; ++t)
            buttonRow("tone", dark, 60, 22, "TONE " + juce::String(t), [t](juce::TextButton& b) { setTone(b, Tone(t)); });
        const struct {
            Pic pic;
            const char* text;
        } pics[] = {{Pic::Keep, ""},  {Pic::Mutate, ""}, {Pic::Clear, "SURE?"}, {Pic::Capture, ""},
                    {Pic::Osc, "Osc 1"}, {Pic::Presets, ""}, {Pic::Apply, ""},     {Pic::Reset, ""}};
        for (const auto& p : pics) {
            const juce::Image& off = pictures(p.pic).off;
            // Each picture button is half the pixel size of its off image.
            buttonRow("picture", dark, off.getWidth() / 2, off.getHeight() / 2, "", [p](juce::TextButton& b) {
                setPicture(b, p.pic);
                b.setButtonText(p.text);
            });
        }
        combos(dark, "combo");
        ticks(dark, "tick");
        sliders();
        knobs();

        newRow();
        y += 10;
        // The light background starts 6 px above the first light row, after an extra 10 px gap
        // below the dark section.
        lightTop = y - 6;
        for (int tone : {0, 3})
            buttonRow("light pill", light, 90, 24, tone == 3 ? "Delete" : "OK",
                      [tone](juce::TextButton& b) { b.getProperties().set("tone", tone); });
        ticks(light, "light tick");
        combos(light, "light combo");
        alerts();
    }

    void combos(juce::LookAndFeel& look, const juce::String& kind)
    {
        using namespace tv8::gui;
        const struct {
            bool baked, arrow, fill, plain, group;
        } variants[] = {{false, false, false, false, false}, {true, false, false, false, false},
                        {true, false, true, false, false},   {true, false, false, true, false},
                        {true, true, false, false, false},   {true, true, true, false, true}};
        for (const auto& v : variants) {
            auto& box = make<juce::ComboBox>();
            box.setBounds(0, 0, 100, 24);
            box.addItem("Major", 1);
            box.setSelectedId(1, juce::dontSendNotification);
            if (v.baked)
                setBakedCombo(box, v.arrow, v.fill, v.plain, 11.0f, v.group);
            box.setLookAndFeel(&look);
            place(kind, 100, 24, [&box, &look](juce::Graphics& g) {
                look.drawComboBox(g, 100, 24, false, 0, 0, 100, 24, box);
                // Combos without "baked" leave their text to the editor label, so the gallery
                // draws it in the label's rectangle. Baked combos draw their own text.
                if (!box.getProperties().contains("baked")) {
                    g.setColour(box.findColour(juce::ComboBox::textColourId));
                    g.setFont(look.getComboBoxFont(box));
                    g.drawText(box.getText(), 4, 1, 80, 22, juce::Justification::centredLeft);
                }
            });
        }
        newRow();
    }

    void ticks(juce::LookAndFeel& look, const juce::String& kind)
    {
        auto& owner = make<juce::ToggleButton>();
        for (const State& s : kStates)
            place(kind, 20, 20, [&owner, &look, s](juce::Graphics& g) {
                // The tick box is drawn 16 px square at (2, 2) inside its 20 px cell. One owner is
                // shared by all states because only the draw arguments vary.
                look.drawTickBox(g, owner, 2, 2, 16, 16, s.on, s.enabled, s.hover, s.down);
            });
        newRow();
    }

    void sliders()
    {
        using namespace tv8::gui;
        for (bool fill : {false, true}) {
            auto& s = make<juce::Slider>(juce::Slider::LinearVertical, juce::Slider::NoTextBox);
            s.setBounds(0, 0, 30, 80);
            s.getProperties().set("fill", fill);
            place("slider", 30, 80, [&s, this](juce::Graphics& g) {
                // The slider is drawn 70 px tall from y 5 with the thumb at y 30.
                dark.drawLinearSlider(g, 0, 5, 30, 70, 30, 0, 0, s.getSliderStyle(), s);
            });
        }
        auto& v = make<juce::Slider>(juce::Slider::LinearVertical, juce::Slider::NoTextBox);
        v.setBounds(0, 0, 30, 80);
        setThumbSlider(v, 9, 0);
        place("thumb", 30, 80, [&v, this](juce::Graphics& g) {
            // The thumb is drawn at y 40 inside a track from y 12, 56 tall.
            dark.drawLinearSlider(g, 0, 12, 30, 56, 40, 0, 0, v.getSliderStyle(), v);
        });
        auto& h = make<juce::Slider>(juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
        h.setBounds(0, 0, 105, 44);
        h.setRange(0, 1);
        h.setValue(0.3, juce::dontSendNotification);
        setThumbSlider(h, 20, 4);
        place("thumb", 105, 44, [&h, this](juce::Graphics& g) {
            // The horizontal thumb is placed from the value 0.3, and the passed position of 40
            // serves only as an argument.
            dark.drawLinearSlider(g, 20, 0, 65, 44, 40, 0, 0, h.getSliderStyle(), h);
        });
        newRow();
    }

    void knobs()
    {
        using namespace tv8::gui;
        for (bool bipolar : {false, true})
            for (float pos : {0.0f, 0.5f, 1.0f}) {
                auto& k = make<juce::Slider>(juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
                k.setBounds(0, 0, 44, 44);
                k.getProperties().set("bipolar", bipolar);
                place("knob", 44, 44, [&k, pos, this](juce::Graphics& g) { dark.drawRotarySlider(g, 0, 0, 44, 44, pos, 0, 0, k); });
            }
        newRow();
        const int sizes[] = {157, 59, 100, 100, 61, 34};
        for (int cap = 1; cap <= 6; ++cap)
            for (float pos : {0.0f, 0.5f, 1.0f}) {
                // The side is half the cap size plus 4, so 157 gives 82 and 34 gives 21.
                const int side = sizes[cap - 1] / 2 + 4;
                auto& k = make<juce::Slider>(juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
                k.setBounds(0, 0, side, side);
                // The cap centre is the middle of the square cell.
                setKnobCap(k, Cap(cap), {side / 2.0f, side / 2.0f});
                place("cap knob", side, side, [&k, pos, side, this](juce::Graphics& g) {
                    dark.drawRotarySlider(g, 0, 0, side, side, pos, 0, 0, k);
                });
            }
        newRow();
    }

    void alerts()
    {
        // Making an AlertWindow needs a display (JUCE 7 lays it out against the screen).
        if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
            return;
        for (auto icon : {juce::MessageBoxIconType::WarningIcon, juce::MessageBoxIconType::QuestionIcon,
                          juce::MessageBoxIconType::InfoIcon}) {
            auto& a = make<juce::AlertWindow>("Title", "Message", icon);
            a.setBounds(0, 0, 300, 80);
            place("alert", 300, 80, [&a, this](juce::Graphics& g) {
                juce::AttributedString s;
                s.append("Are you sure? This cannot be undone.", tv8::gui::labelFont(14.0f, false),
                         tv8::gui::pal().ink);
                juce::TextLayout layout;
                layout.createLayout(s, 200.0f);
                // The message is laid out 200 px wide and drawn in a 280 by 60 box inside the 300
                // by 80 cell.
                light.drawAlertBox(g, a, {10, 10, 280, 60}, layout);
            });
        }
        newRow();
    }
};

} // namespace tv8test
