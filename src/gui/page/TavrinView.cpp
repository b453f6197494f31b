// The main view's construction, destruction, page layout, the Automation panel and arm mode,
// and right-button drag scrolling. Message thread.
#include "gui/page/TavrinView.h"

#include "gui/look/Palette.h"
#include "model/ScriptNumber.h"

namespace tv8::gui {

namespace {

// Places on the page, x from the stage's left edge X, y from the page's top (S = stage height).
const juce::Rectangle<int> kTopBar{9, 9, 842, 128};
const juce::Rectangle<int> kBrowser{16, 138, 268, 246};
const juce::Rectangle<int> kPlayer{288, 140, 224, 248};
const juce::Rectangle<int> kPads{520, 138, 341, 246};
const juce::Rectangle<int> kSetsHost{20, 410, 840, 232};
const juce::Rectangle<int> kAutomationButton{762, 9, 79, 19}; // inside the sets host
constexpr int kFoldTop = 634;                                      // the voice host's top
constexpr int kAutoPanelWidth = 502;
constexpr int kAutoPanelHeight = 1669;
// The band (877), an 8 px gap and the panel (502) make 1387. Both window widths leave 40 px over
// (917 - 877 and 1427 - 1387), so the stage is centred 20 px from the left in either state.
constexpr int kOpenStageWidth = 1387;
// Keyboard panel rows, y from S.
const juce::Rectangle<int> kOctDown{11, 12, 40, 16};
const juce::Rectangle<int> kOctUp{103, 12, 40, 16};
const juce::Rectangle<int> kKeyboard{10, 32, 857, 82};
const juce::Rectangle<int> kModLabel{11, 116, 70, 20};
const juce::Rectangle<int> kModSlider{70, 108, 105, 44};
const juce::Rectangle<int> kModValue{165, 116, 46, 20};
const juce::Rectangle<int> kPitchLabel{281, 116, 70, 20};
const juce::Rectangle<int> kPitchSlider{340, 108, 105, 44};
const juce::Rectangle<int> kPitchValue{435, 116, 46, 20};
constexpr int kWhiteKeys = 22; // three octaves and the top C

// An empty store path gives an empty File. A relative path is taken against the working directory.
// For example, "data/storage.json" gives its sibling "Recovery", and "my.json" gives
// "my.recovery".
juce::File recoveryFolderFor(const std::string& storePath)
{
    if (storePath.empty())
        return {};
    const juce::File store = juce::File::getCurrentWorkingDirectory().getChildFile(juce::String(storePath));
    if (store.getFileName() == "storage.json")
        return store.getSiblingFile("Recovery");
    return store.getSiblingFile(store.getFileNameWithoutExtension() + ".recovery");
}

} // namespace

// The hosts are made before seq, because seq adopts them further down.
TavrinView::TavrinView(app::Runtime& runtime, DirtyHooks& hooks, juce::AudioDeviceManager& devices,
                       std::function<double()> cpuLoad, std::function<float()> peak,
                       std::function<juce::String()> midiActivity)
    : ctx{runtime, hooks, devices, std::move(cpuLoad), std::move(peak), std::move(midiActivity), {}, {}, {}}
{
    setLookAndFeel(&look);
    juce::LookAndFeel::setDefaultLookAndFeel(&look);

    globals = std::make_unique<GlobalControls>(ctx);
    topBar = std::make_unique<TopSection>(ctx);
    player = std::make_unique<PlayerSection>(ctx);
    browser = std::make_unique<SoundBrowser>(ctx);
    pads = std::make_unique<PadCard>(ctx);
    setsHost = std::make_unique<SetsHost>();
    twistHost = std::make_unique<TwistHost>();
    cauldronHost = std::make_unique<TwistHost>();
    voiceHost = std::make_unique<TwistHost>();
    // The hosts and seq let clicks through to their children but not to themselves, so an empty
    // part of a host does not swallow a click meant for what lies under it.
    for (juce::Component* host : {static_cast<juce::Component*>(setsHost.get()), static_cast<juce::Component*>(twistHost.get()),
                                  static_cast<juce::Component*>(cauldronHost.get()), static_cast<juce::Component*>(voiceHost.get())})
        host->setInterceptsMouseClicks(false, true);
    seq = std::make_unique<SeqSection>(ctx);
    drums = std::make_unique<DrumSection>(ctx);
    autoPanel = std::make_unique<AutoSection>(ctx);
    armLayer = std::make_unique<ArmLayer>(ctx, *this);

    topBar->adoptGlobalButtons(globals->connectMidi, globals->clear, globals->file);

    sections = {globals.get(), player.get(), browser.get(), pads.get(), seq.get(), drums.get(), autoPanel.get()};
    pageComponent.paintFn = [this](juce::Graphics& g) { paintPage(g); };

    for (juce::Component* c : {static_cast<juce::Component*>(topBar.get()), static_cast<juce::Component*>(player.get()),
                               static_cast<juce::Component*>(browser.get()), static_cast<juce::Component*>(pads.get()),
                               static_cast<juce::Component*>(setsHost.get()), static_cast<juce::Component*>(seq.get()),
                               static_cast<juce::Component*>(drums.get()), static_cast<juce::Component*>(twistHost.get()),
                               static_cast<juce::Component*>(cauldronHost.get()), static_cast<juce::Component*>(voiceHost.get()),
                               static_cast<juce::Component*>(autoPanel.get())})
        pageComponent.addAndMakeVisible(c);
    autoPanel->name.clear();
    seq->setInterceptsMouseClicks(false, true);
    // Raised after every page child is added, so the hosts end up above seq and drums; false keeps
    // focus where it is.
    for (juce::Component* c : {static_cast<juce::Component*>(setsHost.get()), static_cast<juce::Component*>(twistHost.get()),
                               static_cast<juce::Component*>(cauldronHost.get()), static_cast<juce::Component*>(voiceHost.get())})
        c->toFront(false);

    seq->adoptSets(*setsHost);
    seq->adoptTwist(*twistHost);
    seq->adoptVoice(*voiceHost);
    seq->adoptCauldron(*cauldronHost);
    seq->onLayout = [this] { layoutStage(); };
    autoPanel->onArm = [this] {
        if (!armed)
            setArmed(true);
        else
            leaveArmMode();
    };
    autoPanel->onClose = [this] {
        autoOpen = false;
        automationButton.setToggleState(false, juce::dontSendNotification);
        leaveArmMode();
        layoutStage();
    };

    setRole(automationButton, Role::Led, 9.5);
    automationButton.setTooltip("Automation: the lanes of the pads, the wheels and the drum delay (record with REC + PLAY)");
    automationButton.onClick = [this] { setAutoOpen(!autoOpen); };
    setsHost->addAndMakeVisible(automationButton);

    keyboardState.addListener(this);
    // Notes 24 to 60 are three octaves and the top C: 37 keys, of which 22 are white.
    keyboard.setAvailableRange(24, 60);
    keyboard.setLowestVisibleKey(24);
    keyboard.setScrollButtonsVisible(false);
    keyboard.setOctaveForMiddleC(4);
    keyboard.setBlackNoteLengthProportion(0.61f);
    keyboard.setBlackNoteWidthProportion(0.6f);
    keyboard.setColour(juce::MidiKeyboardComponent::keyDownOverlayColourId, col::accent);
    keyboard.setColour(juce::MidiKeyboardComponent::mouseOverKeyOverlayColourId, col::accent.withAlpha(0.3f));
    keyboard.setWantsKeyboardFocus(false);
    keyboard.setMouseClickGrabsKeyboardFocus(false);
    keyboardLook().stopTimer(); // the refresh looks instead (keyboardLook)
    pageComponent.addAndMakeVisible(keyboard);

    for (juce::Slider* s : {&globals->pitchBend, &globals->modWheel}) {
        pageComponent.addAndMakeVisible(s);
        setThumbSlider(*s, 20, 4);
    }

    octDown.onClick = [this] { setKbOctave(kbOctave - 1); };
    octUp.onClick = [this] { setKbOctave(kbOctave + 1); };
    setRole(octDown, Role::Soft, 9);
    setRole(octUp, Role::Soft, 9);
    octDown.setTooltip("The keyboard an octave down (the computer keyboard's rows too)");
    octUp.setTooltip("The keyboard an octave up (the computer keyboard's rows too)");
    pageComponent.addAndMakeVisible(octDown);
    pageComponent.addAndMakeVisible(octUp);

    // A stored octave that does not read as a finite number gives 0; setKbOctave clamps it
    // and writes it back, so a bad value does not stay in the store.
    int octave = 0;
    if (const auto stored = ctx.runtime.store().getItem(kOctaveKey)) {
        const double v = model::parseFloatJs(*stored);
        if (std::isfinite(v))
            octave = static_cast<int>(std::clamp(std::trunc(v), -1000.0, 1000.0));
    }
    setKbOctave(octave);

    // The page is shown but not owned by the viewport, and only a vertical scroll bar is shown.
    viewport.setViewedComponent(&pageComponent, false);
    viewport.setScrollBarsShown(true, false);
    viewport.setScrollBarThickness(10);
    // The arm layer is a child of the view, not of the page, so it is repainted on every scroll.
    viewport.onVisibleArea = [this] {
        if (armLayer->isShowing())
            armLayer->repaint();
    };
    addAndMakeVisible(viewport);
    middleDrag.viewport = &viewport;
    // The true flag means presses anywhere on the page, inside any child, can start a right-button
    // drag.
    pageComponent.addMouseListener(&middleDrag, true);
    inputTouch.hooks = &ctx.hooks;
    addMouseListener(&inputTouch, true);

    clearMenu = std::make_unique<ClearMenu>(ctx);
    clearMenu->opener = &globals->clear;
    pageComponent.addChildComponent(*clearMenu);
    globals->onClear = [this] {
        if (clearMenu->isVisible()) {
            clearMenu->close();
            return;
        }
        // The anchor is the clear button's area in page coordinates, because the menu is a child
        // of the page and scrolls with it.
        const auto anchor = pageComponent.getLocalArea(&globals->clear, globals->clear.getLocalBounds());
        ctx.read([&](app::Tavrin& hub) { clearMenu->open(hub, anchor); });
    };

    files = std::make_unique<ProjectFiles>(ctx, recoveryFolderFor(ctx.runtime.storePath()));
    // The title is kept in a member so that parentHierarchyChanged can apply it when the window
    // appears later.
    files->onTitle = [this](const juce::String& text) {
        title = text;
        if (auto* window = findParentComponentOfClass<juce::DocumentWindow>())
            window->setName(title);
    };
    globals->onFile = [this] { files->showMenu(globals->file); };
    topBar->onDragMidi = [this](int part, juce::Component& pill) { files->dragMidi(part, pill); };
    // startUp runs only after onTitle is set, so a title it reports is not lost.
    files->startUp();
#if JUCE_MAC
    juce::MenuBarModel::setMacMainMenu(files.get());
#endif

    // The arm layer is added last, over the viewport, and stays hidden until arm mode.
    addChildComponent(*armLayer);

    setWantsKeyboardFocus(true);
    // Sized to the closed width, since autoOpen starts false; the refresh starts only once
    // everything is laid out.
    setSize(windowWidth(), kHeight);
    layoutStage();
    refreshTicks.startHz(30);
}

TavrinView::~TavrinView()
{
    // The ticks stop first so no refresh runs during teardown. Files are flushed and the Mac menu
    // model is cleared before the ProjectFiles object goes. The default look is reset only if it
    // is still this view's member, which dies with the view.
    refreshTicks.stop();
    files->flush();
#if JUCE_MAC
    juce::MenuBarModel::setMacMainMenu(nullptr);
#endif
    files.reset();
    removeMouseListener(&inputTouch);
    keyboardState.removeListener(this);
    setLookAndFeel(nullptr);
    if (&juce::LookAndFeel::getDefaultLookAndFeel() == &look)
        juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
    heldKeys.clear();
}

// ------ Layout

int TavrinView::voiceHeight() const
{
    // For example, voice and chip both open give 124 + 170 = 294; both closed give 40.
    return (seq->voiceOpen ? 124 : 40) + (seq->chipOpen ? 170 : 0);
}

void TavrinView::resized()
{
    // Raising the dirty flag makes the next tick refresh.
    ctx.hooks.touch(); // the sets' highlight follows the buttons' places
    viewport.setBounds(getLocalBounds());
    armLayer->setBounds(getLocalBounds());
    layoutStage();
}

void TavrinView::layoutStage()
{
    // A wrong width is put right first; the resize lays the stage out again.
    if (getWidth() != windowWidth()) {
        setSize(windowWidth(), getHeight());
        return;
    }
    const bool tw = seq->twistOpen, ca = seq->cauldronOpen, vo = seq->voiceOpen, ch = seq->chipOpen;
    const int twistH = tw ? 160 : 20;
    const int cauldronH = ca ? 161 : 20;
    const int drumsH = drums->heightFor(kBandWidth);
    const int background = 1712 + (tw ? 140 : 0) + (ca ? 141 : 0) + (vo ? 124 : 40) + (ch ? 170 : 0);
    const int columnH = 982 + twistH + cauldronH + (vo ? 84 : 0) + (ch ? 190 : 20) + drumsH;
    // The stage is as tall as the taller of the background picture and the column. With all folds
    // closed the background is 1752 and the column is 1042 plus the drums, so the column wins only
    // when the drums are taller than 710.
    const int s = std::max(background, columnH);
    const int x = (getWidth() - (autoOpen ? kOpenStageWidth : kBandWidth)) / 2;
    stage = {x, 0, kBandWidth, s};
    column = {x, 0, kBandWidth, columnH};
    // The keyboard panel starts 8 px under the stage and is 171 tall, hence s + 179.
    pageComponent.setSize(getWidth(), s + 179);

    auto below = [&](juce::Rectangle<int> r) { return r.translated(x, s); };
    // 857 / 22 gives white keys about 38.95 px wide.
    keyboard.setKeyWidth(static_cast<float>(kKeyboard.getWidth()) / kWhiteKeys);
    keyboard.setBounds(below(kKeyboard));
    modLabel = below(kModLabel);
    modValue = below(kModValue);
    pitchLabel = below(kPitchLabel);
    pitchValue = below(kPitchValue);
    globals->modWheel.setBounds(below(kModSlider));
    globals->pitchBend.setBounds(below(kPitchSlider));
    octDown.setBounds(below(kOctDown));
    octUp.setBounds(below(kOctUp));

    autoPanel->setVisible(autoOpen);
    if (autoOpen)
        autoPanel->setBounds(x + kBandWidth + 8, 0, kAutoPanelWidth, kAutoPanelHeight);

    layoutColumn();
    pageComponent.repaint();
    if (armLayer->isShowing())
        armLayer->repaint();
}

// Reads the stage's x, so it must run after layoutStage has set it. The voice, twist and cauldron
// hosts stack down from kFoldTop, while seq and drums grow by the fold heights and the drums'
// height.
void TavrinView::layoutColumn()
{
    const int x = stage.getX();
    const bool vo = seq->voiceOpen, ch = seq->chipOpen;
    const int v = voiceHeight();
    const int t = seq->twistOpen ? 160 : 20;
    const int k = seq->cauldronOpen ? 161 : 20;
    const int d = drums->heightFor(kBandWidth);
    const int folds = (vo ? 84 : 0) + (ch ? 190 : 20) + t + k;
    topBar->setBounds(kTopBar.translated(x, 0));
    browser->setBounds(kBrowser.translated(x, 0));
    player->setBounds(kPlayer.translated(x, 0));
    pads->setBounds(kPads.translated(x, 0));
    setsHost->setBounds(kSetsHost.translated(x, 0));
    // This rectangle is in the sets host's coordinates, so no x offset is added.
    automationButton.setBounds(kAutomationButton);
    voiceHost->setBounds(x, kFoldTop, kBandWidth, v);
    twistHost->setBounds(x, kFoldTop + v, kBandWidth, t);
    cauldronHost->setBounds(x, kFoldTop + v + t, kBandWidth, k);
    seq->setBounds(x + 9, 384, 842, 589 + folds + d);
    // The drum section starts 310 px below the cauldron host's bottom.
    drums->setBounds(x, 964 + folds, kBandWidth, d);
}

// Empty while the panel is hidden. Otherwise the panel's page rectangle is moved into view
// coordinates, so the scroll is counted, and clipped to the viewport.
juce::Rectangle<int> TavrinView::autoArea() const
{
    if (!autoPanel->isVisible())
        return {};
    const auto panel = getLocalArea(&pageComponent, autoPanel->getBounds());
    return panel.getIntersection(viewport.getBounds());
}

// ------ The Automation panel and arm mode

void TavrinView::setAutoOpen(bool open)
{
    autoOpen = open;
    automationButton.setToggleState(open, juce::dontSendNotification);
    // Closing also ends arm mode; layoutStage then changes the window width through its first
    // branch.
    if (!open)
        leaveArmMode();
    layoutStage();
}

std::vector<juce::Component*> TavrinView::armedAreas()
{
    return {topBar.get(), pads.get(), &globals->pitchBend, &globals->modWheel};
}

// The layer is filled from the hub under the read lock and then raised above the viewport.
void TavrinView::setArmed(bool on)
{
    if (!on) {
        leaveArmMode();
        return;
    }
    armed = true;
    autoPanel->setArmed(true);
    armLayer->setVisible(true);
    ctx.read([this](app::Tavrin& hub) { armLayer->update(hub); });
    armLayer->toFront(false);
}

void TavrinView::leaveArmMode()
{
    // Does the same whether or not arm mode is on, so the close paths call it without checking.
    armed = false;
    autoPanel->setArmed(false);
    armLayer->setVisible(false);
}

// ------ Window title and focus

void TavrinView::parentHierarchyChanged()
{
    if (auto* window = findParentComponentOfClass<juce::DocumentWindow>())
        window->setName(title);
    // Posted, so that the focus is taken once the window is really on screen.
    juce::Component::SafePointer<TavrinView> self(this);
    // The SafePointer turns the posted call into nothing if the view is gone before it runs.
    juce::MessageManager::callAsync([self] {
        if (self != nullptr && self->isShowing())
            self->grabKeyboardFocus();
    });
}

// ------ Right-button drag scrolling

void TavrinView::MiddleDrag::mouseDown(const juce::MouseEvent& e)
{
    // Only a right-button press with a viewport set starts a drag.
    active = e.mods.isRightButtonDown() && viewport != nullptr;
    if (!active)
        return;
    startY = e.getScreenY();
    startPos = viewport->getViewPositionY();
}

void TavrinView::MiddleDrag::mouseDrag(const juce::MouseEvent& e)
{
    if (active)
        viewport->setViewPosition(0, startPos + startY - e.getScreenY());
}

void TavrinView::MiddleDrag::mouseUp(const juce::MouseEvent&)
{
    // Any release ends the drag, whichever button it was.
    active = false;
}

} // namespace tv8::gui
