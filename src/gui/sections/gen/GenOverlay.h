#pragma once
// The generator overlay: on a dimmed backdrop a GENERATOR panel with one toggle per part
// category, the two mood sliders, the command row, a status line and the variations as
// cards (a click selects, a double click plays). It paints a copy of the hub's generator
// view model and changes the generator only through the hub's commands, one act each.
// Nothing in the main view builds or opens it; an owner gives it the area to dim and calls
// refresh with the hub locked. Message thread.
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <string>
#include <vector>

#include "app/base/Tavrin.h"
#include "app/gen/Gen.h"
#include "gui/base/Ctx.h"
#include "gui/widgets/HSlider.h"
#include "gui/widgets/Widgets.h"

namespace tv8::gui {

// A card's title ("2  major  (flip)") and its words joined with " - ".
juce::String genCardTitle(int index, const app::Gen::GenView::Var& v);
juce::String genCardWords(const std::vector<std::string>& words);

class GenOverlay : public juce::Component {
public:
    explicit GenOverlay(Ctx& context);

    // Hub locked. Visible exactly while the generator is open; while closed nothing else.
    void refresh(app::Tavrin& hub);

    void paint(juce::Graphics& g) override;
    void resized() override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;

    // The cards of n variations in the list area: rows of at most four, each row at most
    // 110 px high, every card inside the list (a card with no room is empty).
    static std::vector<juce::Rectangle<int>> cardsFor(int n, juce::Rectangle<int> list);

    Ctx& ctx;
    app::Gen::GenView view;
    HSlider valence;
    HSlider energy;
    Btn generate{"GENERATE", Tone::Accent, 14};
    Btn playSeed{"PLAY SEED", Tone::Neutral, 12};
    Btn stop{"STOP", Tone::Neutral, 12};
    Btn convert{"CONVERT", Tone::Green, 12};
    Btn undo{"UNDO", Tone::Neutral, 12};
    Btn close{"CLOSE", Tone::Neutral, 12};
    Label status;
    std::vector<std::unique_ptr<Btn>> catButtons;
    juce::Rectangle<int> panel;
    juce::Rectangle<int> list;
    std::vector<juce::Rectangle<int>> cells; // as last painted, in variation order

private:
    struct CardWords {
        std::vector<std::string> words;
        juce::Rectangle<int> cell;
        juce::Image image;
    };
    std::vector<CardWords> wordCache; // paint's layouts of the cards' words

    void rebuildCategories();
    const juce::Image& wordsOf(std::size_t i, const app::Gen::GenView::Var& v,
                                          juce::Rectangle<int> cell);
    int cellAt(juce::Point<int> p) const;
};

} // namespace tv8::gui
