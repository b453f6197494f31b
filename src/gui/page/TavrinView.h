#pragma once
// The main view: the one content component of the main window. It owns every section, lays
// them out on a scrolling page over the panel pictures with the keyboard panel under the
// column, and refreshes them from the hub 30 times a second, taking the hub lock once per
// tick. Both keyboards turn into note input. Message thread only; the hub is touched only
// with its lock held, and the dirty flag is the only state shared with other threads.
#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "gui/base/Ctx.h"
#include "gui/files/ProjectFiles.h"
#include "gui/look/TavrinLook.h"
#include "gui/sections/automation/ArmLayer.h"
#include "gui/sections/automation/AutoSection.h"
#include "gui/sections/drums/DrumSection.h"
#include "gui/sections/player/PadCard.h"
#include "gui/sections/player/PlayerSection.h"
#include "gui/sections/player/SoundBrowser.h"
#include "gui/sections/seq/SeqSection.h"
#include "gui/sections/seq/TwistHost.h"
#include "gui/sections/sets/SetsHost.h"
#include "gui/sections/top/ClearMenu.h"
#include "gui/sections/top/GlobalControls.h"
#include "gui/sections/top/TopSection.h"
#include "gui/widgets/FrameTimer.h"
#include "gui/widgets/Tooltips.h"
#include "gui/widgets/Widgets.h"

namespace tv8::gui {

class TavrinView : public juce::Component, public juce::MidiKeyboardState::Listener, public ArmHost {
public:
    static constexpr int kBandWidth = 877;
    static constexpr int kClosedWidth = 917;
    static constexpr int kOpenWidth = 1427;
    static constexpr int kHeight = 1080;
    static constexpr int kPanelHeight = 171; // the keyboard panel under the stage, from S + 8
    // The store key of the keyboard octave, prefix included.
    static constexpr const char* kOctaveKey = "v3-bench:tavrin.v1.kbOctave";

    // The component that holds the stage; paints through paintFn.
    struct Page : juce::Component {
        std::function<void(juce::Graphics&)> paintFn;
        void paint(juce::Graphics& g) override
        {
            if (paintFn)
                paintFn(g);
        }
    };

    struct PageViewport : juce::Viewport {
        std::function<void()> onVisibleArea;
        void visibleAreaChanged(const juce::Rectangle<int>&) override
        {
            if (onVisibleArea)
                onVisibleArea();
        }
    };

    // Right-button drag scrolls the page; the click still reaches the component under it.
    struct MiddleDrag : juce::MouseListener {
        juce::Viewport* viewport = nullptr;
        bool active = false;
        int startY = 0;   // screen y at the press
        int startPos = 0; // the viewport's vertical position at the press
        void mouseDown(const juce::MouseEvent& e) override;
        void mouseDrag(const juce::MouseEvent& e) override;
        void mouseUp(const juce::MouseEvent& e) override;
    };

    TavrinView(app::Runtime& runtime, DirtyHooks& hooks, juce::AudioDeviceManager& devices,
               std::function<double()> cpuLoad, std::function<float()> peak,
               std::function<juce::String()> midiActivity);
    ~TavrinView() override;

    // ------ Geometry read by the self-test
    int windowWidth() const { return autoOpen ? kOpenWidth : kClosedWidth; }
    int bandX() const { return stage.getX(); }
    int bandWidth() const { return kBandWidth; }
    int tavrinHeight() const { return stage.getHeight(); }
    int kbY() const { return stage.getHeight() + 8; }
    // The part of the Automation panel the viewport shows, in view coordinates.
    juce::Rectangle<int> autoArea() const override;

    void setAutoOpen(bool open);
    // Starts the self-test on this view, writing into dir (src/selftest/SelfTest.cpp).
    void runSelfTest(const juce::File& dir);
    void setArmed(bool on) override;
    void layoutStage();

    // ------ Keyboards (TavrinViewKeys.cpp)
    void setKbOctave(int octave);
    juce::String kbRangeText() const;
    bool keyPressed(const juce::KeyPress& key) override;
    bool keyStateChanged(bool isKeyDown) override;
    void handleNoteOn(juce::MidiKeyboardState*, int channel, int note, float velocity) override;
    void handleNoteOff(juce::MidiKeyboardState*, int channel, int note, float velocity) override;

    // ------ The 30 Hz refresh (TavrinViewRefresh.cpp), on the window's frames; public so tests
    // run a tick at will, after stopTicks. A tick reads the hub only when something it shows
    // may have changed: a flag of the hooks (which the hub's operations, Ctx::act, MIDI input
    // and the view's own mouse and key events raise), the audio output starting or stopping,
    // or, seen by the tick before, something that moves by itself (a running transport, a
    // playing preview, a choice box's pick guard). At rest it reads nothing.
    void timerCallback();
    void stopTicks() { refreshTicks.stop(); }

    // ------ Page painting (TavrinViewPage.cpp)
    void paintPage(juce::Graphics& g);
    static void paintPanelBackground(juce::Graphics& g, juce::Rectangle<int> stage, bool twistOpen,
                                     bool cauldronOpen, int voiceHeight);
    // Any thread: decodes the four column pictures now (start-up does it beside the device and
    // model start-up; they are most of the first paint otherwise).
    static void decodePanelsAhead();
    static juce::String modValueText(double value);   // "33 %"
    static juce::String pitchValueText(double value); // "-100 ct"
    // The text as a line of that width shows it: cut with "..." when too long.
    static juce::String curtailed(const juce::Font& font, const juce::String& text, float width);
    juce::String helpText() const;

    void resized() override;
    void parentHierarchyChanged() override;

    // ------ What the arm layer reads of the view
    juce::Component& armedView() override { return *this; }
    std::vector<juce::Component*> armedAreas() override;
    bool automationOpen() const override { return autoOpen; }
    juce::Viewport& pageViewport() override { return viewport; }

    // ------ Members, in construction order
    TavrinLook look;
    Ctx ctx;
    Page pageComponent;
    PageViewport viewport;
    std::unique_ptr<GlobalControls> globals;
    std::unique_ptr<TopSection> topBar;
    std::unique_ptr<PlayerSection> player;
    std::unique_ptr<SoundBrowser> browser;
    std::unique_ptr<PadCard> pads;
    std::unique_ptr<SetsHost> setsHost;
    Btn automationButton{"Automation", Tone::Neutral, 9.5f};
    std::unique_ptr<TwistHost> twistHost, cauldronHost, voiceHost;
    std::unique_ptr<SeqSection> seq;
    std::unique_ptr<DrumSection> drums;
    std::unique_ptr<AutoSection> autoPanel;
    std::unique_ptr<ArmLayer> armLayer;
    std::vector<Section*> sections; // refreshed after the top bar, in this order
    juce::MidiKeyboardState keyboardState;
    juce::MidiKeyboardComponent keyboard{keyboardState, juce::MidiKeyboardComponent::horizontalKeyboard};
    int kbOctave = 0;
    Btn octDown{"OCT -", Tone::Neutral, 9.0f};
    Btn octUp{"OCT +", Tone::Neutral, 9.0f};
    std::unique_ptr<ClearMenu> clearMenu;
    std::unique_ptr<ProjectFiles> files;
    juce::String title = "Tavrin 8";
    Tooltips tooltips{*this, 600};
    juce::Rectangle<int> stage;
    juce::Rectangle<int> column; // the column as last laid out: x, 0, 877, its content height
    bool autoOpen = false;
    bool armed = false;
    bool mirroring = false;
    juce::String recText;
    juce::Rectangle<int> modLabel, modValue, pitchLabel, pitchValue;
    double lastMod = -9, lastPitch = -9;
    MiddleDrag middleDrag;
    // The view's own mouse events (presses, drags, releases, the wheel), from every component
    // in it: a release ends a hold that kept a control from following the hub, the wheel
    // scrolls lists whose position the refresh reads.
    struct InputTouch : juce::MouseListener {
        DirtyHooks* hooks = nullptr;
        void mouseDown(const juce::MouseEvent&) override { hooks->touch(); }
        void mouseDrag(const juce::MouseEvent&) override { hooks->touch(); }
        void mouseUp(const juce::MouseEvent&) override { hooks->touch(); }
        void mouseDoubleClick(const juce::MouseEvent&) override { hooks->touch(); }
        void mouseWheelMove(const juce::MouseEvent&, const juce::MouseWheelDetails&) override { hooks->touch(); }
    };
    InputTouch inputTouch;
    bool moving = true;       // the last reading tick saw something that moves by itself
    bool outputShown = false; // whether an audio output ran at the last tick
    std::map<int, int> heldKeys; // computer key code -> the note it started
    FrameTimer refreshTicks{*this, [this] { timerCallback(); }}; // last: stops first

private:
    // JUCE's on-screen keyboard looks 20 times a second, on a timer of its own, whether a key
    // it shows went up or down; the refresh makes that look instead, right after it mirrored
    // the hub's keys, so a key changes on the tick that changed it and the timer costs no
    // wake-ups. The timer is a private base of the keyboard: only a C-style cast reaches it.
    juce::Timer& keyboardLook() { return *(juce::Timer*)(&keyboard); }
    void layoutColumn();
    void leaveArmMode();
    int voiceHeight() const;
    juce::Rectangle<int> panelArea() const { return {stage.getX(), stage.getHeight() + 8, kBandWidth, kPanelHeight}; }
};

// The REC status line for the hub's transport and record state. Hub locked.
juce::String recStatusText(const app::Tavrin& hub);

} // namespace tv8::gui
