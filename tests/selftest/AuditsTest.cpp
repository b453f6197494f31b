// The audits' choices on small component trees: which buttons are pressed, how often and in
// which order, what happens to buttons destroyed or made by a press, and the select audit's
// picks and failure line.
#include <gtest/gtest.h>

#include <memory>

#include "gui/Display.h"
#include "gui/widgets/Select.h"
#include "selftest/Audits.h"

using namespace tv8::selftest;

namespace {

// A window-less desktop component holding buttons that write their text into a log.
struct Tree {
    // Tree builds a desktop component of buttons whose clicks append their own text to log, and
    // its hooks append "refresh", "after" and "connect", so one log shows the order of presses and
    // hook calls. The tests run auditPresses on single buttons, auditButtons on small trees,
    // including buttons destroyed, hidden or made during a press, and auditSelects on Select
    // widgets. presses() removes the per-press refreshes so a whole run can be compared with one
    // string.
    juce::Component root;
    std::vector<std::unique_ptr<juce::Button>> buttons;
    juce::StringArray log;

    Tree() { root.setSize(400, 400); }
    // removeFromDesktop runs even when show was never called, so no test leaves a window behind.
    ~Tree() { root.removeFromDesktop(); }

    juce::Button& add(std::unique_ptr<juce::Button> b, const juce::String& tip, juce::Component* parent = nullptr)
    {
        b->setTooltip(tip);
        b->setSize(40, 20);
        (parent != nullptr ? *parent : root).addAndMakeVisible(*b);
        // The text is copied into the lambda, so logging never reads the button, which a test may
        // destroy.
        const juce::String text = b->getButtonText();
        b->onClick = [this, text] { log.add(text); };
        buttons.push_back(std::move(b));
        // The reference points at the Button, not at the vector slot, so it stays valid when later
        // calls to add grow the vector.
        return *buttons.back();
    }
    juce::Button& text(const juce::String& t, const juce::String& tip, juce::Component* parent = nullptr)
    {
        return add(std::make_unique<juce::TextButton>(t), tip, parent);
    }
    void show()
    {
        root.addToDesktop(0);
        root.setVisible(true);
    }
    ButtonAuditHooks hooks()
    {
        return {[this] { log.add("refresh"); }, [this] { log.add("after"); }, [this] { log.add("connect"); }};
    }
    // The log without the refresh after each press.
    juce::String presses() const
    {
        juce::StringArray out;
        for (const auto& s : log)
            if (s != "refresh")
                out.add(s);
        // Joining with commas lets a whole run be checked against one expected string.
        return out.joinIntoString(",");
    }
};

} // namespace

TEST(Audits, ButtonChoiceByTextAndTooltip)
{
    struct Case {
        const char* name;
        bool textButton;
        const char* text;
        const char* tip;
        const char* only;
        bool pressed;
    };
    const Case cases[] = {
        {"a plain button", true, "PLAY", "Start playing", "", true},
        {"no tooltip", true, "GO", "", "", true},
        {"an excluded text", true, "FILE", "", "", false},
        {"excluded texts keep their case", true, "file", "", "", true},
        {"CONNECT MIDI even when asked for", true, "CONNECT MIDI", "midi", "midi", false},
        {"a text button that exports", true, "Export sound", "", "", false},
        {"one that imports, any case", true, "reIMPORT", "", "", false},
        {"export on a plain button is no text button's", false, "Export", "", "", false},
        {"a drawn button named for export", false, "export", "", "", true},
        {"a guarded tooltip", true, "SAVE", "Save the Project", "", false},
        {"guarded: MIDI, any case", true, "SCAN", "rescan the midi inputs", "", false},
        {"guarded: Clear:", true, "ALL", "clear: every pattern", "", false},
        {"guarded: Delete every", true, "X", "delete EVERY sound", "", false},
        {"guarded: Audio output", true, "OUT", "the audio OUTPUT", "", false},
        {"a guarded one the variable names", true, "SAVE", "Save the Project", "project", true},
        {"the variable ignores case", true, "GO", "Go To Start", "go to", true},
        {"an unguarded one the variable does not name", true, "GO", "Go to start", "project", false},
        {"no tooltip, with the variable", true, "GO", "", "go", false},
    };
    // The only field stands for the variable's value, and an empty string stands for it being
    // unset. The cases show that excluded texts match case-sensitively, while the tooltip guards
    // and the variable ignore case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<juce::Button> b;
        if (c.textButton)
            b = std::make_unique<juce::TextButton>(c.text);
        else
            b = std::make_unique<juce::ToggleButton>(c.text);
        b->setTooltip(c.tip);
        EXPECT_EQ(auditPresses(*b, c.only), c.pressed);
    }
}

TEST(Audits, WithoutTheVariableTwoPassesThenConnectMidi)
{
    TV8_NEEDS_DISPLAY("a showing button needs a window");
    Tree t;
    juce::Component panel;
    panel.setSize(200, 200);
    t.text("A", "first");
    // The panel is added after A, so a depth-first walk reaches A, then B inside the panel, then
    // the later buttons.
    t.root.addAndMakeVisible(panel); // after A: its children come after A too
    t.text("B", "in the panel", &panel);
    t.text("FILE", "");
    t.text("SAVE", "Save the project");
    t.text("CONNECT MIDI", "");
    t.text("HIDDEN", "").setVisible(false);
    t.text("OFF", "").setEnabled(false);
    t.text("C", "last");
    t.show();

    // A, B and C are pressed in each of two passes, giving 6. FILE is excluded, SAVE has a guarded
    // tooltip, HIDDEN and OFF are skipped, and CONNECT MIDI is never pressed as a button.
    const int n = auditButtons(t.root, "", t.hooks());
    EXPECT_EQ(n, 6);
    EXPECT_EQ(t.presses().toStdString(), "A,B,C,A,B,C,after,connect");
    // Six presses each followed by a refresh, plus after and connect, make 14 entries.
    EXPECT_EQ(t.log.size(), 6 + 6 + 2); // a refresh after every press
    EXPECT_EQ(t.log[1], "refresh");
}

TEST(Audits, WithTheVariableOnePassOverTheNamedButtons)
{
    TV8_NEEDS_DISPLAY("a showing button needs a window");
    Tree t;
    t.text("A", "first");
    t.text("SAVE", "Save the project");
    t.text("AS", "Save the project as");
    t.text("FILE", "The project");
    t.text("CONNECT MIDI", "project");
    t.show();

    // "PROJECT" matches the lowercase tooltips because the match ignores case. FILE and CONNECT
    // MIDI stay excluded even though their tooltips name it, and only one pass runs, with no
    // connect.
    const int n = auditButtons(t.root, "PROJECT", t.hooks());
    EXPECT_EQ(n, 2);
    EXPECT_EQ(t.presses().toStdString(), "SAVE,AS,after");
}

TEST(Audits, ButtonsGoneOrMadeByAPressAreNotPressed)
{
    TV8_NEEDS_DISPLAY("a showing button needs a window");
    Tree t;
    auto& killer = t.text("KILL", "");
    t.text("VICTIM", "");
    auto& hider = t.text("HIDE", "");
    auto& hidden = t.text("HIDDEN LATER", "");
    auto& maker = t.text("MAKE", "");
    t.show();
    killer.onClick = [&t] {
        t.log.add("KILL");
        // buttons[1] is VICTIM, so the first press destroys a button the audit has already
        // collected.
        t.buttons[1].reset();
    };
    hider.onClick = [&t, &hidden] {
        t.log.add("HIDE");
        hidden.setVisible(false);
    };
    maker.onClick = [&t] {
        t.log.add("MAKE");
        // The vector holds five buttons at first, so only the first MAKE press adds NEW; the
        // second finds six and adds nothing.
        if (t.buttons.size() < 6)
            t.text("NEW", "");
    };
    // A button whose click deletes itself: its callback must survive its own call.
    auto self = std::make_unique<juce::TextButton>("SELF");
    self->setSize(40, 20);
    t.root.addAndMakeVisible(*self);
    juce::TextButton* raw = self.get();
    // self is captured by reference, so the reset destroys the button while its own onClick is
    // still running.
    raw->onClick = [&t, &self] {
        t.log.add("SELF");
        self.reset();
    };

    const int n = auditButtons(t.root, "", t.hooks());
    // VICTIM went with the first press, HIDDEN LATER was hidden before its turn, NEW was
    // not collected and SELF went with its own press.
    EXPECT_EQ(t.presses().toStdString(), "KILL,HIDE,MAKE,SELF,KILL,HIDE,MAKE,after,connect");
    // Seven presses: KILL, HIDE, MAKE and SELF, then KILL, HIDE and MAKE again.
    EXPECT_EQ(n, 7);
}

TEST(Audits, SelectsArePickedItemByItemAndPutBack)
{
    TV8_NEEDS_DISPLAY("a showing select needs a window");
    juce::Component root;
    root.setSize(300, 300);
    // The failure line names this holder's type, Named, which lets the expected ending be matched.
    struct Named : juce::Component {};
    Named holder;
    holder.setSize(300, 300);
    root.addAndMakeVisible(holder);

    tv8::gui::Select good, stuck, menu, off, empty;
    for (auto* s : {&good, &stuck, &menu, &off, &empty}) {
        s->setSize(100, 20);
        holder.addAndMakeVisible(*s);
    }
    good.addItemList({"One", "Two", "Three"}, 1);
    good.setSelectedId(2, juce::dontSendNotification);
    juce::Array<int> goodPicks;
    good.onPick = [&](int id) {
        goodPicks.add(id);
        good.setSelectedId(id, juce::dontSendNotification);
    };
    // Shows only its first item, whatever is picked.
    stuck.addItemList({"Low", "High", "Top"}, 5);
    juce::Array<int> stuckPicks;
    stuck.onPick = [&](int id) {
        stuckPicks.add(id);
        stuck.setSelectedId(5, juce::dontSendNotification);
    };
    // A pick list: a text for nothing selected.
    menu.addItemList({"Do this", "Do that"}, 1);
    menu.setTextWhenNothingSelected("ACTIONS");
    bool menuPicked = false;
    menu.onPick = [&](int) { menuPicked = true; };
    off.addItemList({"X"}, 1);
    off.setEnabled(false);
    bool offPicked = false;
    off.onPick = [&](int) { offPicked = true; };
    int refreshes = 0;

    root.addToDesktop(0);
    root.setVisible(true);
    // The selects are only collected while root is on the desktop, which is why root is added
    // there just around this call.
    const SelectAudit audit = auditSelects(root, [&] { ++refreshes; });
    root.removeFromDesktop();

    EXPECT_EQ(audit.selects, 4); // the empty one is not collected
    // The picks are 1, 2 and 3, then 2 again to restore the selection that was there before the
    // audit.
    EXPECT_EQ(goodPicks, juce::Array<int>({1, 2, 3, 2}));
    EXPECT_EQ(stuckPicks, juce::Array<int>({5, 6})); // stops at the first failure; nothing to put back
    EXPECT_FALSE(menuPicked);
    EXPECT_FALSE(offPicked);
    // Four picks on good plus two on stuck make six refreshes; menu and off are never picked.
    EXPECT_EQ(refreshes, 6);
    ASSERT_EQ(audit.failures.size(), 1);
    EXPECT_TRUE(audit.failures[0].endsWith("Named [Low..]: High -> 5")) << audit.failures[0];
    EXPECT_EQ(good.getSelectedId(), 2);
}
