// The sound browser and the player row on the rig: rows by role and USER, the header, the
// selection and its " *", CLEAR's two presses, import and export as functions of the chosen
// files, and the player row's title, preview buttons, octave and KEEP.
#include <gtest/gtest.h>

#include <mutex>

#include "GuiRig.h"
#include "LookTestUtil.h"
#include "app/base/Tavrin.h"
#include "app/preview/Preview.h"
#include "app/slots/SlotSounds.h"
#include "gui/Display.h"
#include "gui/files/ChooserDress.h"
#include "gui/look/Palette.h"
#include "gui/look/TavrinLight.h"
#include "gui/sections/player/PlayerSection.h"
#include "gui/sections/player/SoundBrowser.h"
#include "sounds/Roles.h"
#include "sounds/SoundLibrary.h"

using namespace tv8::gui;

namespace {

// A browser on a hub whose user sounds live in a fresh folder of their own (the library is
// shared by the whole process: the folder's sounds replace those of earlier tests).
struct BrowserRig {
    // A fresh temporary path that the constructor turns into a folder and the destructor deletes,
    // so each rig's user sounds start from none.
    juce::TemporaryFile folder{"tv8-browser"};
    tv8test::GuiRig rig;
    std::unique_ptr<SoundBrowser> browser;
    // Filled by the browser's warn and ask hooks below, so a test can read what the user would
    // have been told or asked; answer is the reply every question gets.
    std::vector<std::pair<juce::String, juce::String>> warnings;
    std::vector<juce::String> questions;
    bool answer = false;

    // Runs f on the hub while holding the hub's mutex and returns whatever f returns, so every
    // read or change of hub state in these tests goes through one lock.
    template <typename F>
    auto locked(F&& f)
    {
        std::lock_guard lock(rig.hub().mutex);
        return f(rig.hub());
    }

    // The user sound folder is pointed at the new directory before the browser is built, and the
    // first refresh gives the browser its rows before any test looks at them.
    BrowserRig()
    {
        folder.getFile().createDirectory();
        locked([&](auto& hub) { hub.slotSounds().setUserSoundDir(folder.getFile().getFullPathName().toStdString()); });
        browser = std::make_unique<SoundBrowser>(rig.ctx);
        browser->setBounds(0, 0, 258, 246);
        browser->setVisible(true);
        browser->warn = [this](const juce::String& t, const juce::String& m) { warnings.push_back({t, m}); };
        // The reply is given at once, inside the call, so whatever the browser does after a
        // question has already happened when ask returns.
        browser->ask = [this](const juce::String& q, std::function<void(bool)> a) {
            questions.push_back(q);
            a(answer);
        };
        refresh();
    }
    // The browser goes first, then the folder it may still be reading, then the hub's user sound
    // folder is set back.
    ~BrowserRig()
    {
        browser.reset();
        folder.getFile().deleteRecursively();
        locked([](auto& hub) { hub.slotSounds().setUserSoundDir(""); });
    }
    tv8::app::Tavrin& hub() { return rig.hub(); }
    void refresh()
    {
        locked([&](auto& hub) { browser->refresh(hub, true); });
    }
    // The rows a test expects: library indices whose sound fits the role, and with userOnly only
    // indices at or past soundFactoryCount(), where user sounds sit. With 40 factory sounds and
    // two fitting user sounds at 40 and 41, userOnly gives {40, 41}.
    std::vector<int> fitting(const std::string& role, bool userOnly)
    {
        return locked([&](auto&) {
            std::vector<int> out;
            const auto& lib = tv8::synths::soundLibrary();
            for (size_t i = 0; i < lib.size(); ++i)
                if (tv8::synths::fitsRole(lib[i], role) && (!userOnly || int(i) >= tv8::synths::soundFactoryCount()))
                    out.push_back(int(i));
            return out;
        });
    }
    // KEEP on the active slot: a user sound named after what it plays.
    std::string keep()
    {
        return locked([](auto& hub) { return hub.slotSounds().soundKeep().name; });
    }
    // The library index of the active slot's sound, which is what a row click or a load is
    // expected to change.
    int playing()
    {
        return locked([](auto& hub) { return hub.slotSounds().librarySoundOf(hub.activeSlot); });
    }
};

} // namespace

// ------ Rows and header

TEST(SoundBrowser, HeaderCountsRowsAndNamesRoleAndFilter)
{
    // Each case is count, role, USER flag and the header expected: one sound is singular, zero and
    // more are plural, an empty role drops the role part, and USER adds a last part.
    const std::tuple<int, const char*, bool, const char*> cases[] = {
        {1, "BASS", false, "1 SOUND \xc2\xb7 BASS"},
        {12, "PAD", false, "12 SOUNDS \xc2\xb7 PAD"},
        {0, "LEAD", true, "0 SOUNDS \xc2\xb7 LEAD \xc2\xb7 USER"},
        {3, "", false, "3 SOUNDS"},
    };
    for (const auto& [n, role, user, text] : cases)
        EXPECT_EQ(browserHeader(n, role, user), juce::String::fromUTF8(text)) << text;
}

TEST(SoundBrowser, RowsAreTheFittingSoundsRebuiltOnRoleLibraryAndUser)
{
    BrowserRig r;
    auto& b = *r.browser;
    // Each of the four slots in turn: the browser takes the role from the selected slot, and its
    // rows must be exactly the fitting library sounds, never none.
    for (int slot = 0; slot < 4; ++slot) {
        r.locked([slot](auto& hub) { hub.selectSlot(slot); });
        r.refresh();
        SCOPED_TRACE(b.role);
        EXPECT_EQ(b.rows, r.fitting(b.role, false));
        EXPECT_FALSE(b.rows.empty());
    }

    // USER with no user sound of the role: no rows, the header and the empty-list text.
    b.userBtn.triggerClick();
    tv8test::pump(5);
    EXPECT_TRUE(b.userOnly);
    EXPECT_TRUE(b.userBtn.getToggleState());
    EXPECT_TRUE(b.rows.empty());
    const auto pic = tv8test::snapshot(b);
    EXPECT_TRUE(tv8test::anyInk(pic, b.list.getBounds().reduced(12), juce::Colours::transparentBlack));

    // A kept sound raises the library version: the rows are built again and it is listed.
    const std::string kept = r.keep();
    r.refresh();
    ASSERT_EQ(b.rows.size(), 1u);
    EXPECT_EQ(b.entries[size_t(b.rows[0])].name, juce::String(kept));
    EXPECT_TRUE(b.entries[size_t(b.rows[0])].user);
    // Turning USER off again brings back every fitting sound, factory and user alike.
    b.userBtn.triggerClick();
    tv8test::pump(5);
    EXPECT_EQ(b.rows, r.fitting(b.role, false));
}

// Giving slot 2 the name of slot 0 makes both slots the same role, so switching between them
// should not change the list.
TEST(SoundBrowser, TwoSlotsOfOneRoleKeepTheRowsAndTheScroll)
{
    BrowserRig r;
    auto& b = *r.browser;
    r.locked([](auto& hub) {
        hub.slots[2].name = hub.slots[0].name;
        hub.selectSlot(0);
    });
    r.refresh();
    const auto rows = b.rows;
    // Rows are 22 px high and the list shows 137 px, so at least seven rows are needed for any
    // scrolling (7 × 22 = 154).
    ASSERT_GT(int(rows.size()) * 22, 137) << "needs more rows than fit";
    // Scrolls down two rows (2 × 22 = 44) before the switch.
    b.list.getViewport()->setViewPosition(0, 44);
    r.refresh();
    r.locked([](auto& hub) { hub.selectSlot(2); });
    const auto* before = b.rows.data();
    r.refresh();
    EXPECT_EQ(b.rows, rows);
    // Same data pointer, not only equal contents: the row vector was not rebuilt when only the
    // slot changed.
    EXPECT_EQ(b.rows.data(), before);
}

// ------ Selection

TEST(SoundBrowser, TheSlotsSoundIsSelectedWhereverItWasPicked)
{
    BrowserRig r;
    auto& b = *r.browser;
    r.locked([](auto& hub) { hub.selectSlot(3); });
    r.refresh();
    // More than seven rows means the last row lies below the visible part, so selecting it later
    // needs a scroll.
    const int last = b.getNumRows() - 1;
    ASSERT_GT(last, 6);

    // A click loads the row's sound; a second click loads it again and nothing else.
    b.listBoxItemClicked(2, tv8test::mouseEvent(b.list, {10, 10}, {10, 10}, 1, false));
    EXPECT_EQ(r.playing(), b.rows[2]);
    // The click marked the rig dirty, which takeDirty reports and resets.
    EXPECT_TRUE(r.rig.takeDirty());
    b.listBoxItemClicked(2, tv8test::mouseEvent(b.list, {10, 10}, {10, 10}, 2, false));
    EXPECT_EQ(r.playing(), b.rows[2]);
    // A row one past the end is ignored; the slot keeps the sound it had.
    b.listBoxItemClicked(last + 1, tv8test::mouseEvent(b.list, {10, 10}, {10, 10}, 1, false));
    EXPECT_EQ(r.playing(), b.rows[2]);
    r.refresh();
    EXPECT_EQ(b.list.getSelectedRow(), 2);

    // Picked elsewhere: selected at the next refresh and scrolled just into view.
    r.locked([&](auto& hub) { hub.slotSounds().loadLibrarySound(b.rows[size_t(last)]); });
    r.refresh();
    EXPECT_EQ(b.list.getSelectedRow(), last);
    const int y = b.list.getViewport()->getViewPositionY();
    // Scrolled just far enough that the last row's bottom meets the list's bottom: with last = 9
    // that is 10 × 22 − 137 = 83.
    EXPECT_EQ(y, (last + 1) * 22 - 137);

    // A sound outside the list selects nothing.
    r.locked([](auto& hub) {
        auto s = hub.slots[3].sound;
        s.name = "Nowhere in the library";
        hub.slotSounds().setSlotSound(3, s, false);
    });
    r.refresh();
    EXPECT_EQ(b.list.getSelectedRow(), -1);
    EXPECT_FALSE(b.clearBtn.isEnabled());
}

// Flipping the delay flag marks the sound edited, and putting the old voice back removes the mark,
// so the mark compares against the sound rather than staying set once edited.
TEST(SoundBrowser, TheEditedMarkFollowsTheHub)
{
    BrowserRig r;
    auto& b = *r.browser;
    EXPECT_FALSE(b.edited);
    auto voice = r.locked([](auto& hub) { return hub.slots[size_t(hub.activeSlot)].voice; });
    auto changed = voice;
    changed.delay = !voice.delay;
    r.locked([&](auto& hub) { hub.slotSounds().setSlotVoice(hub.activeSlot, changed); });
    r.refresh();
    EXPECT_TRUE(b.edited);
    r.locked([&](auto& hub) { hub.slotSounds().setSlotVoice(hub.activeSlot, voice); });
    r.refresh();
    EXPECT_FALSE(b.edited);
}

TEST(SoundBrowser, PixelsOfTheSelectedRowAndTheScrollThumb)
{
    BrowserRig r;
    auto& b = *r.browser;
    r.locked([&](auto& hub) { hub.slotSounds().loadLibrarySound(b.rows[0]); });
    r.refresh();
    ASSERT_EQ(b.list.getSelectedRow(), 0);
    auto pic = tv8test::snapshot(b);
    // The tint over nothing: the accent at 16 % alpha.
    const juce::Colour tint = pic.getPixelAt(17 + 4, 62 + 11);
    // 16 % of 255 is 40.8, stored as 41.
    EXPECT_NEAR(tint.getAlpha(), 41, 1);
    // Premultiplied at alpha 41, each channel is known to about 1/41.
    EXPECT_NEAR(tint.getRed(), 0xcb, 6);
    EXPECT_NEAR(tint.getGreen(), 0x47, 6);
    EXPECT_NEAR(tint.getBlue(), 0x1d, 6);

    // The thumb's centre moves from y 71 to 189.5 over the scroll range, on its track.
    const juce::Colour track = pal().stoneLine;
    EXPECT_GT(pic.getPixelAt(256, 71).getAlpha(), 200);
    EXPECT_NE(pic.getPixelAt(256, 71), track);
    EXPECT_EQ(pic.getPixelAt(256, 189), track) << "the bare track, no thumb";
    // Asking for a position past the end leaves the viewport at its furthest scroll, which is what
    // the thumb check needs.
    b.list.getViewport()->setViewPosition(0, b.getNumRows() * 22);
    r.refresh();
    pic = tv8test::snapshot(b);
    EXPECT_GT(pic.getPixelAt(256, 189).getAlpha(), 200);
    EXPECT_NE(pic.getPixelAt(256, 189), track);
    EXPECT_EQ(pic.getPixelAt(256, 71), track) << "the bare track, no thumb";
}

TEST(SoundBrowser, AListLongerThanItsBoxShowsTheThumbOnATrack)
{
    BrowserRig r;
    auto& b = *r.browser;
    // Six rows fit in the box; the track runs the thumb's whole way, only when there is more.
    struct Case {
        const char* name;
        bool userOnly;
        bool track;
    };
    // A long BASS list must show the track, and an empty USER list must not.
    for (const Case& c : {Case{"every BASS sound", false, true}, Case{"USER: none of the user's own yet", true, false}}) {
        SCOPED_TRACE(c.name);
        b.userOnly = c.userOnly;
        b.role.clear();
        r.refresh();
        // The track is expected only when the rows, at 22 px each, are taller than the list box.
        ASSERT_EQ(b.getNumRows() * 22 > b.list.getHeight(), c.track) << b.getNumRows();
        const auto pic = tv8test::snapshot(b);
        // Three points along the thumb's path: each is the track's colour only when there is a
        // track and the thumb is not over it.
        for (const int y : {80, 130, 185})
            EXPECT_EQ(pic.getPixelAt(256, y) == pal().stoneLine, c.track) << "y " << y;
    }
}

// ------ CLEAR

TEST(SoundBrowser, ClearForgetsAUserSoundOnTheSecondPressOnly)
{
    BrowserRig r;
    auto& b = *r.browser;
    EXPECT_FALSE(b.clearBtn.isEnabled()); // a factory sound plays
    // Two kept sounds: the second plays, and both are user sounds, so CLEAR becomes enabled.
    const std::string first = r.keep();
    r.keep();
    r.refresh();
    EXPECT_TRUE(b.clearBtn.isEnabled());
    const int secondIndex = r.playing();
    const int firstIndex = r.locked([&](auto& hub) {
        const auto& s = hub.slots[size_t(hub.activeSlot)].sound;
        // Finds the first kept sound by engine and name; it must land among the user sounds, past
        // the factory ones.
        return tv8::synths::library::indexOf(s.engine, first);
    });
    ASSERT_GE(firstIndex, tv8::synths::soundFactoryCount());
    // Kept sounds may sit in their role's subfolder.
    auto files = [&] { return r.folder.getFile().findChildFiles(juce::File::findFiles, true, "*.json").size(); };
    EXPECT_EQ(files(), 2);

    // The first press only arms: CLEAR shows SURE?, stays toggled on, remembers which sound it is
    // armed for and starts a timer.
    b.clearBtn.triggerClick();
    tv8test::pump(5);
    EXPECT_EQ(b.clearArmed, 1);
    EXPECT_EQ(b.clearArmedIndex, secondIndex);
    EXPECT_EQ(b.clearBtn.getButtonText(), "SURE?");
    EXPECT_TRUE(b.clearBtn.getToggleState());
    EXPECT_TRUE(b.isTimerRunning());
    // Calling the timer callback directly stands for the timeout without waiting for it, and
    // disarms.
    b.timerCallback(); // 3 s later
    EXPECT_EQ(b.clearArmed, 0);
    EXPECT_EQ(b.clearBtn.getButtonText(), "");
    EXPECT_FALSE(b.clearBtn.getToggleState());

    // Armed for one sound, pressed on another: arms for that one.
    b.clearBtn.triggerClick();
    tv8test::pump(5);
    r.locked([&](auto& hub) { hub.slotSounds().loadLibrarySound(firstIndex); });
    r.refresh();
    // Armed for the second sound while the first now plays: this press re-arms for the first and
    // deletes nothing, as the unchanged file count shows.
    b.clearBtn.triggerClick();
    tv8test::pump(5);
    EXPECT_EQ(b.clearArmedIndex, firstIndex);
    EXPECT_EQ(files(), 2);
    // The second press on the same sound deletes its file, disarms and stops the timer, and after
    // a refresh no entry carries its name.
    b.clearBtn.triggerClick();
    tv8test::pump(5);
    EXPECT_EQ(b.clearArmed, 0);
    EXPECT_FALSE(b.isTimerRunning());
    EXPECT_EQ(files(), 1);
    r.refresh();
    for (const auto& e : b.entries)
        EXPECT_NE(e.name, juce::String(first));

    // Arming ends when CLEAR becomes disabled.
    r.locked([](auto& hub) { hub.slotSounds().loadLibrarySound(tv8::synths::soundFactoryCount()); }); // the user sound left
    r.refresh();
    b.clearBtn.triggerClick();
    tv8test::pump(5);
    EXPECT_EQ(b.clearArmed, 1);
    // Loading a factory sound disables CLEAR, and that alone must drop the arming.
    r.locked([&](auto& hub) { hub.slotSounds().loadLibrarySound(b.rows[0]); });
    r.refresh();
    EXPECT_FALSE(b.clearBtn.isEnabled());
    EXPECT_EQ(b.clearArmed, 0);
}

// ------ Import and export

TEST(SoundBrowser, ImportKeepsTheGoodFilesAndNamesTheOthers)
{
    BrowserRig r;
    auto& b = *r.browser;
    juce::TemporaryFile dir("tv8-import");
    dir.getFile().createDirectory();
    // The good file is the active sound's own export text with its quoted name swapped for
    // "Imported Bass", so a successful import is seen by the slot's new name.
    std::string text = r.locked([](auto& hub) { return hub.slotSounds().soundExportText(); });
    const auto good = dir.getFile().getChildFile("good.json");
    const std::string name = r.locked([](auto& hub) { return hub.slots[size_t(hub.activeSlot)].sound.name; });
    good.replaceWithText(juce::String::fromUTF8(text.c_str()).replace(juce::String::fromUTF8(("\"" + name + "\"").c_str()),
                                                                      "\"Imported Bass\""));
    const auto bad = dir.getFile().getChildFile("bad.json");
    // Four inputs: valid, broken text, a path that does not exist and bytes that are not text.
    bad.replaceWithText("{ not a sound");
    const auto binary = dir.getFile().getChildFile("noise.json");
    const unsigned char bytes[] = {0xff, 0xfe, 0x00, 0x01, 0x80, 0x00};
    binary.replaceWithData(bytes, sizeof bytes);
    // All four go in one call; the failures are gathered into a single warning.
    b.importFiles({good, bad, dir.getFile().getChildFile("missing.json"), binary});
    ASSERT_EQ(r.warnings.size(), 1u);
    EXPECT_EQ(r.warnings[0].first, "Import");
    // The broken file and the binary one are named in the order given; the missing file is not
    // named.
    EXPECT_EQ(r.warnings[0].second, "Not a Tavrin 8 preset: bad.json, noise.json");
    EXPECT_EQ(r.locked([](auto& hub) { return hub.slots[size_t(hub.activeSlot)].sound.name; }), "Imported Bass");
    r.refresh();
    // The imported sound becomes a user sound in the library, and the list selects its row.
    ASSERT_GE(r.playing(), tv8::synths::soundFactoryCount());
    EXPECT_EQ(b.list.getSelectedRow(), int(std::find(b.rows.begin(), b.rows.end(), r.playing()) - b.rows.begin()));
    dir.getFile().deleteRecursively();
}

TEST(SoundBrowser, ExportWritesJsonWithCrLfAndAsksBeforeAnotherFile)
{
    BrowserRig r;
    auto& b = *r.browser;
    juce::TemporaryFile dir("tv8-export");
    dir.getFile().createDirectory();
    const auto d = dir.getFile();
    const juce::String text = juce::String::fromUTF8(r.locked([](auto& hub) { return hub.slotSounds().soundExportText(); }).c_str());
    ASSERT_TRUE(text.contains("\n"));
    // Chosen name and the file expected: no extension gets .json, another extension is replaced by
    // .json, and .json is kept.
    const std::pair<const char*, const char*> cases[] = {{"song", "song.json"}, {"tune.txt", "tune.json"}, {"a.json", "a.json"}};
    for (const auto& [chosen, written] : cases) {
        b.exportTo(d.getChildFile(chosen));
        const auto f = d.getChildFile(written);
        ASSERT_TRUE(f.existsAsFile()) << chosen;
        juce::MemoryBlock data;
        f.loadFileAsData(data);
        const juce::String got = juce::String::fromUTF8(static_cast<const char*>(data.getData()), int(data.getSize()));
        // Any CRLF is first collapsed to LF so that none is doubled, then every LF becomes CRLF:
        // the file must match that exactly.
        EXPECT_EQ(got, text.replace("\r\n", "\n").replace("\n", "\r\n")) << chosen;
        // 0xef would begin a UTF-8 byte-order mark.
        EXPECT_NE(static_cast<const unsigned char*>(data.getData())[0], 0xef) << "no byte-order mark";
    }
    // None of these names existed yet, so no overwrite question was asked.
    EXPECT_TRUE(r.questions.empty());

    // "tune.txt" would become the existing "tune.json": asked first, kept on No.
    d.getChildFile("tune.json").replaceWithText("mine");
    r.answer = false;
    // The chosen tune.txt maps to the existing tune.json: the question names that file, and on No
    // the file keeps its old text.
    b.exportTo(d.getChildFile("tune.txt"));
    ASSERT_EQ(r.questions.size(), 1u);
    EXPECT_TRUE(r.questions[0].contains("tune.json"));
    EXPECT_EQ(d.getChildFile("tune.json").loadFileAsString(), "mine");
    r.answer = true;
    b.exportTo(d.getChildFile("tune.txt"));
    EXPECT_NE(d.getChildFile("tune.json").loadFileAsString(), "mine");
    EXPECT_TRUE(r.warnings.empty());

    // A folder that does not exist makes the write fail, reported by one warning with a fixed
    // title and message.
    b.exportTo(d.getChildFile("no such folder").getChildFile("x.json"));
    ASSERT_EQ(r.warnings.size(), 1u);
    EXPECT_EQ(r.warnings[0], std::make_pair(juce::String("Export"), juce::String("The preset could not be written.")));
    d.deleteRecursively();
}

// ------ Player row

TEST(PlayerSection, TitleSoundLineAndOctaveFollowTheHub)
{
    BrowserRig r;
    PlayerSection p(r.rig.ctx);
    p.setBounds(0, 0, 560, 248);
    auto refresh = [&] { r.locked([&](auto& hub) { p.refresh(hub, true); }); };

    // The title names slot 2 for index 1, takes the role from the slot name regardless of case,
    // and shows a chords slot as KEYS.
    const std::pair<const char*, const char*> roles[] = {{"chords", "SLOT 2  KEYS"}, {"Chords", "SLOT 2  KEYS"},
                                                         {"lead", "SLOT 2  LEAD"}};
    for (const auto& [role, title] : roles) {
        r.locked([role = role](auto& hub) {
            hub.slots[1].name = role;
            hub.selectSlot(1);
        });
        refresh();
        EXPECT_EQ(p.titleText, title);
    }
    const juce::String name = juce::String::fromUTF8(r.locked([](auto& hub) { return hub.slots[1].sound.name; }).c_str());
    EXPECT_EQ(p.soundText, name);
    auto voice = r.locked([](auto& hub) { return hub.slots[1].voice; });
    voice.delay = !voice.delay;
    r.locked([&](auto& hub) { hub.slotSounds().setSlotVoice(1, voice); });
    refresh();
    EXPECT_EQ(p.soundText, name + " *");

    // Octave, text shown, and whether down and up are enabled: the range is −2 to +3, positive
    // values get a plus sign, and the button at each end is disabled.
    const std::tuple<int, const char*, bool, bool> octaves[] = {
        {0, "0", true, true}, {1, "+1", true, true}, {-1, "-1", true, true},
        {3, "+3", true, false}, {-2, "-2", false, true}};
    for (const auto& [o, text, down, up] : octaves) {
        r.locked([o = o](auto& hub) { hub.preview().setPreviewOctave(o); });
        refresh();
        EXPECT_EQ(p.octText, text);
        EXPECT_EQ(p.octDown.isEnabled(), down) << text;
        EXPECT_EQ(p.octUp.isEnabled(), up) << text;
    }
    // The loop left the octave at −2, so one press up gives −1.
    p.octUp.triggerClick();
    tv8test::pump(5);
    EXPECT_EQ(r.locked([](auto& hub) { return hub.preview().octave(); }), -1);
}

TEST(PlayerSection, PreviewButtonsAndKeep)
{
    BrowserRig r;
    PlayerSection p(r.rig.ctx);
    p.setBounds(0, 0, 560, 248);
    auto refresh = [&] { r.locked([&](auto& hub) { p.refresh(hub, true); }); };
    // The preview's mode string: "arp", "melody", or empty once stopped.
    auto mode = [&] { return r.locked([](auto& hub) { return hub.preview().playing(); }); };
    EXPECT_EQ(p.arp.getName(), "ARP");
    EXPECT_EQ(p.arp.getButtonText(), "");

    // Calling onClick directly runs the button's handler without a mouse; the refresh then brings
    // the toggles in line with the hub.
    p.arp.onClick();
    refresh();
    EXPECT_EQ(mode(), "arp");
    EXPECT_TRUE(p.arp.getToggleState());
    EXPECT_FALSE(p.melody.getToggleState());
    p.melody.onClick();
    refresh();
    EXPECT_EQ(mode(), "melody");
    EXPECT_TRUE(p.melody.getToggleState());
    EXPECT_FALSE(p.arp.getToggleState());
    // MUSICAL while it plays: the flag only, the phrase plays on.
    const auto timers = r.locked([](auto& hub) { return hub.preview().timers(); });
    p.musical.onClick();
    refresh();
    EXPECT_TRUE(p.musical.getToggleState());
    EXPECT_FALSE(p.simple.getToggleState());
    EXPECT_EQ(mode(), "melody");
    EXPECT_EQ(r.locked([](auto& hub) { return hub.preview().timers(); }), timers);
    // Pressing the playing mode's button again stops the preview.
    p.melody.onClick();
    refresh();
    EXPECT_EQ(mode(), "");
    EXPECT_FALSE(p.melody.getToggleState());

    p.keep.onClick();
    const std::string kept = r.locked([](auto& hub) { return hub.slots[size_t(hub.activeSlot)].sound.name; });
    EXPECT_EQ(p.keepHint.getText(), "Kept as \"" + juce::String::fromUTF8(kept.c_str()) + "\"");

    // A user sound folder that cannot be written: the hub's reason.
    const auto blocker = r.folder.getFile().getChildFile("a file");
    blocker.replaceWithText("x");
    r.locked([&](auto& hub) {
        hub.slotSounds().setUserSoundDir(blocker.getChildFile("sounds").getFullPathName().toStdString());
    });
    p.keep.onClick();
    EXPECT_TRUE(p.keepHint.getText().startsWith("Not kept: ")) << p.keepHint.getText();
    // "Not kept: " is 10 characters, so a longer text means a reason follows.
    EXPECT_GT(p.keepHint.getText().length(), 10);
}

TEST(SoundBrowser, ImportAndExportChoosersAreLightAndExportTakesTypingInTheNameField)
{
    TV8_NEEDS_DISPLAY("the chooser is a window");
    BrowserRig r;
    r.browser->importSounds();
    auto* box = dynamic_cast<juce::FileChooserDialogBox*>(juce::Component::getCurrentlyModalComponent());
    // A native chooser is not a JUCE component, so there is no box to inspect.
    if (box == nullptr)
        GTEST_SKIP() << "the platform's own chooser opened";
    EXPECT_EQ(&box->getLookAndFeel(), lightLook());

    r.browser->exportSound(); // the new chooser replaces the import one
    box = dynamic_cast<juce::FileChooserDialogBox*>(juce::Component::getCurrentlyModalComponent());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(&box->getLookAndFeel(), lightLook());
    juce::TextEditor* field = chooserNameField(*box);
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(field->getText().endsWith(".json")) << field->getText();
    // The window becomes active when the window system gets round to it.
    for (int i = 0; i < 200 && !field->hasKeyboardFocus(false); ++i)
        tv8test::pump(25);
    EXPECT_TRUE(field->hasKeyboardFocus(false));
    // The whole name is highlighted, so typed text replaces it.
    EXPECT_EQ(field->getHighlightedRegion(), juce::Range<int>(0, field->getTotalNumChars()));
    r.browser.reset(); // its chooser goes with it
}
