#pragma once
// The top bar: 128 px at the top of the column. It adopts the global CONNECT MIDI, CLEAR and
// FILE buttons; dragging a part's pill out calls onDragMidi. refresh runs with the hub
// locked; message thread.
#include <functional>

#include "gui/Section.h"
#include "gui/Widgets.h"

namespace tv8::gui {

class TopSection : public Section {
public:
    explicit TopSection(Ctx& context);
    ~TopSection() override;

    void paint(juce::Graphics& g) override;
    void refresh(app::Tavrin& hub, bool dirty) override;
    int heightFor(int width) override;
    void adoptGlobalButtons(Btn& connectMidi, Btn& clear, Btn& file);

    // part 0-3: a slot's pill, 4: the drums pill.
    std::function<void(int part, juce::Component& pill)> onDragMidi;
    Btn* connectMidi = nullptr;
    Btn* clear = nullptr;
    Btn* file = nullptr;
};

} // namespace tv8::gui
