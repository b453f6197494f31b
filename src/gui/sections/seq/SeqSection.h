#pragma once
// The sequencer section of the column: the sets grid, the transport and pattern controls,
// four folds and the piano-roll block. The main view hands it four hosts that its groups of
// controls move into, and lays the page out again through onLayout after a fold opens or
// closes. It keeps no model state: refresh (hub locked) copies what each control shows and
// sets a control only where that differs; every click goes to the hub through Ctx::act.
// Message thread.
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gui/base/Section.h"
#include "gui/look/Palette.h"
#include "gui/widgets/Knobs.h"
#include "gui/widgets/Select.h"
#include "gui/widgets/Stepper.h"
#include "gui/widgets/Widgets.h"

namespace tv8::gui {

class SetsGrid;
class LoopBar;
class RollView;
class VelView;
class CauldronView;
class EnergyEditor;
class VoicePanel;
class ChipPanel;
class SetsHost;

class SeqSection : public Section {
public:
    // The press surface over the step ruler; reports the x of a press.
    struct RulerHit : juce::Component {
        std::function<void(int x)> onPress;
        ~RulerHit() override;
        void mouseDown(const juce::MouseEvent& e) override;
    };

    // Indices of the button array.
    enum B { Original, Captured, Build, AcceptBuild, Sync, Play, Back, Next, Rec, Overdub, Quant, Vel, kButtons };

    // The set keys by pill index.
    static constexpr const char* kSetNames[3] = {"orig", "cap", "build"};
    // Set by the self-test: the curve editor's box is kept in the background, modal to a holder.
    static bool calloutsKeepInBackground;

    explicit SeqSection(Ctx& context);
    ~SeqSection() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void refresh(app::Tavrin& hub, bool dirty) override;
    int heightFor(int width) override;

    // Each called once, in this order, by the main view.
    void adoptSets(juce::Component& host);
    void adoptTwist(juce::Component& host);
    void adoptVoice(juce::Component& host);
    void adoptCauldron(juce::Component& host);
    void layoutSets();
    void layoutTwist();
    void layoutVoice();
    void layoutCauldron();

    // The ENERGY / GROOVE editor in a call-out box at the EVOLVE menu opener.
    void openEnergyCurves();

    // ------ For the self-test
    RollView& rollComponent() { return *roll; }
    // How many notes of the roll's last snapshot have that muted (DENSITY) state.
    int rollNotes(bool muted) const;
    SetsGrid& setsComponent() { return *setsGrid; }
    LoopBar& loopComponent() { return *loopBar; }
    VelView& velComponent() { return *vel; }
    bool velExpanded() const;
    juce::String velTag() const;

    // The y of the piano-roll block for the fold states.
    static int rollTopFor(bool twist, bool cauldron, bool voice, bool chip);
    // The ruler step (1..16) of a press at x on a ruler of that width.
    static int rulerStep(int x, int width);
    // The marker text of NOTE OFFSET: "+3", "-3", "0"; "0" for a value that is not finite.
    static juce::String offsetText(double offset);
    // The roll caption: "Captured P3 - Bass"; the role "chords" reads "Keys".
    static juce::String captionText(int set, double pattern, const std::string& role);
    // The algorithm id an item of group g's select sends ("auto" for item 1 and unknown
    // items), and the item an id shows (1 for an unknown id).
    static std::string algoIdFor(int group, int itemId);
    static int algoItemFor(int group, const std::string& id);
    // SURPRISE ME's tooltip for the shown pattern. Hub locked.
    static juce::String surpriseTip(app::Tavrin& hub, bool active);
    // The roll's top pitch that centres these pitches on a roll of that height; -1 for none.
    static int focusTop(const std::vector<int>& pitches, int height);
    // The EVOLVE button's text for the LOOP range and the confirmation state.
    static juce::String evolveText(double first, double last, bool confirming);
    // The EVOLVE menu for the flags: Pattern 1, Drums 2, Energy / Groove... 3, Copy 4.
    static juce::PopupMenu evolveMenuFor(bool pattern, bool drums, bool shaped);
    // Acts on a result of the EVOLVE menu (0: dismissed).
    void evolveMenuResult(int result);
    void showEvolveMenu();
    void focusRoll();
    // Refresh steps 16: the TWIST IT controls, then the lens controls, for chaosActive().
    // Hub locked. Public so that their share of the refresh can be timed apart.
    void refreshTwist(app::Tavrin& hub, bool active);
    void refreshLens(app::Tavrin& hub, bool active);

    // ------ Members, in construction order
    std::function<void()> onLayout;
    juce::Component* cauldronHost = nullptr;
    SetsHost* setsHost = nullptr;
    juce::Component* twistHost = nullptr;
    juce::Component* voiceHost = nullptr;

    Btn twistBanner{"TWIST IT", Tone::Accent, 11};
    Btn cauldronBanner{"MAGIC CAULDRON", Tone::Accent, 11};
    Btn voiceBanner{"VOICE & DELAY", Tone::Accent, 11};
    Btn chipBanner{"CHIP MODE", Tone::Accent, 11};
    bool twistOpen = false, cauldronOpen = false, voiceOpen = false, chipOpen = false;
    std::unique_ptr<VoicePanel> voicePanel;
    std::unique_ptr<ChipPanel> chipPanel;
    std::unique_ptr<CauldronView> cauldronPanel;
    Select presets;
    std::unique_ptr<SetsGrid> setsGrid;
    std::unique_ptr<LoopBar> loopBar;

    std::array<Btn, kButtons> btn{{{"ORIGINAL", Tone::Accent, 10.5f},
                                   {"CAPTURED", Tone::Blue, 10.5f},
                                   {"BUILD", Tone::Violet, 10.5f},
                                   {"ACCEPT BUILD", Tone::Green, 12},
                                   {"SYNC", Tone::Green, 12},
                                   {"PLAY", Tone::Green, 13},
                                   {"BACK", Tone::Neutral, 12},
                                   {"NEXT", Tone::Accent, 12},
                                   {"REC", Tone::Red, 13},
                                   {"OVERDUB", Tone::Accent, 10.5f},
                                   {"QUANT", Tone::Accent, 10.5f},
                                   {"VEL", Tone::Accent, 10.5f}}};
    std::unique_ptr<KnobView> tempo;
    Select division, keyRoot, keyScale;
    juce::Slider amount, density;
    Label amountLabel{{}, 11.5f, col::seq::hint, juce::Justification::centred, false};
    Label densityLabel{{}, 11.5f, col::seq::hint, juce::Justification::centred, false};

    Btn fwd{"FWD", Tone::Neutral, 10}, rev{"REV", Tone::Neutral, 10}, pong{"PONG", Tone::Neutral, 10};
    Btn evolveMenu{"Evolution", Tone::Neutral, 11};
    bool curvesShaped = false;
    juce::Slider evolveAmount;
    Label tempoLabel{{}, 11, col::seq::tempoInk, juce::Justification::centred, false};
    Label evolveAmountLabel{{}, 11, col::seq::hint, juce::Justification::centred, false};
    Btn evolve{"EVOLVE P1-16", Tone::CreamOrange, 10};
    Btn reseed{"RESEED", Tone::Neutral, 10};
    juce::Component::SafePointer<EnergyEditor> curves;
    Label evolveSeedLabel{{}, 10, col::dim, juce::Justification(33), false};

    Stepper noteOffset{"NOTE OFFSET", [this](int d) { bumpNoteOffset(d); }};
    Btn apply{"APPLY", Tone::Neutral, 10};

    // TWIST IT
    Btn surprise{"SURPRISE ME", Tone::Accent, 10.5f};
    Btn seed{"S", Tone::Neutral, 10.5f};
    Btn slots{"SLOTS", Tone::Green, 9};
    std::array<Btn, 3> groups{{{"RHYTHM", Tone::Accent, 10}, {"MELODY", Tone::Accent, 10}, {"MOTIF", Tone::Accent, 10}}};
    std::array<Select, 3> algos;
    std::array<Btn, 4> keeps{{{"PITCH", Tone::Green, 10}, {"CONTOUR", Tone::Green, 10}, {"RANGE", Tone::Green, 10},
                              {"ENDS", Tone::Green, 10}}};
    Btn again{"AGAIN", Tone::Accent, 12};
    Btn keep{"KEEP", Tone::Green, 12};
    Btn reset{"RESET", Tone::Neutral, 12};
    Btn undo{"UNDO", Tone::Neutral, 12};
    Label seedLabel{{}, 11, col::text, juce::Justification::centred, true};

    // The roll block
    std::unique_ptr<RollView> roll;
    std::unique_ptr<VelView> vel;
    Btn clear{"CLEAR", Tone::Neutral, 12};
    Btn focus{"F", Tone::Neutral, 10.5f};
    Btn scaleToGrid{"SCALE TO GRID", Tone::Accent, 10.5f};
    std::array<Btn, 6> lengths{{{juce::String(juce::CharPointer_UTF8("\xc2\xbc")), Tone::Accent, 9},
                                {juce::String(juce::CharPointer_UTF8("\xc2\xbd")), Tone::Accent, 9},
                                {"1", Tone::Accent, 9}, {"2", Tone::Accent, 9}, {"4", Tone::Accent, 9},
                                {"8", Tone::Accent, 9}}};
    Label caption{{}, 12, col::text, juce::Justification(33), false};

    // The lens
    std::array<Btn, 3> divs{{{"2", Tone::Accent, 12}, {"3", Tone::Accent, 12}, {"4", Tone::Accent, 12}}};
    std::array<Btn, 4> ratchets{{{"1", Tone::Accent, 12}, {"2", Tone::Accent, 12}, {"3", Tone::Accent, 12},
                                 {"4", Tone::Accent, 12}}};
    Btn lensSeed{"RESEED", Tone::Neutral, 12};
    std::array<Btn, 6> mems{{{"1", Tone::Blue, 12}, {"2", Tone::Blue, 12}, {"3", Tone::Blue, 12},
                             {"4", Tone::Blue, 12}, {"5", Tone::Blue, 12}, {"6", Tone::Blue, 12}}};
    Label lensSeedLabel{{}, 11, col::text, juce::Justification::centred, true};
    std::array<bool, 6> memDown{};

    int rollTop = 332;
    int stepMarker = -1;
    RulerHit rulerHit;

private:
    void wireTransport();
    void wireTwist();
    void wireRollTools();
    void wireEvolve();
    void memChanged(int index);
    void refreshRollTools(app::Tavrin& hub);
    void bumpNoteOffset(int d);
    void refreshTransport(app::Tavrin& hub);
    void refreshTempo(app::Tavrin& hub);
    void refreshKey(app::Tavrin& hub);
    void refreshSets(app::Tavrin& hub);
    void refreshEvolve(app::Tavrin& hub);
    void refreshEvolveButton(app::Tavrin& hub);
    void refreshMarker(app::Tavrin& hub);
    void refreshCaption(app::Tavrin& hub);
    void refreshFolds(app::Tavrin& hub);
    void setFold(bool& flag, bool open);
    void flipOwnFold(bool& flag, bool isVoice);
    // The controls each host receives, in the order they are added.
    std::vector<juce::Component*> setsControls();
    std::vector<juce::Component*> twistControls();
};

} // namespace tv8::gui
