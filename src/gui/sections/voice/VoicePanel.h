#pragma once
// The VOICE & DELAY panel of the active slot, 877 x 84 in the voice host: Poly / Unison,
// the delay and the reverb. Each change copies the slot's record under the hub lock,
// changes one field and hands the whole record back; the hub ignores an equal one. A
// switched-off group's knobs are dimmed, not disabled. refresh runs with the hub locked:
// on every refresh while its fold is open and once when it opens. Message thread.
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

#include "gui/base/Ctx.h"
#include "gui/widgets/Knobs.h"
#include "gui/widgets/Widgets.h"
#include "synths/SlotSettings.h"

namespace tv8::gui {

class VoicePanel : public juce::Component {
public:
    explicit VoicePanel(Ctx& context);
    ~VoicePanel() override;

    // Hub locked.
    void refresh(app::Tavrin& hub);
    void resized() override;
    void paint(juce::Graphics& g) override;

    Btn poly, unison, delay, reverb, sync;
    PlainKnob time, feedback, stereo, mix, size, decay, reverbMix;
    bool synced = false; // the delay was synced at the last refresh; TIME's text follows it
    Ctx& ctx;
    juce::String header;

private:
    // Locks the hub and hands the active slot's changed record back.
    void editVoice(const std::function<void(synths::SlotVoice&, const std::string& engine)>& change);
    void editReverb(const std::function<void(synths::SlotReverb&)>& change);
    std::array<PlainKnob*, 7> knobs();
};

} // namespace tv8::gui
