// The style file commands and the File menu: proposed names, saving over factory names,
// restoring through the trash, the load report, the Save style window's look and name field,
// the menu's items, ids and marks, and ids that act on the style the menu showed.
#include <gtest/gtest.h>

#include "FilesTestUtil.h"
#include "LookTestUtil.h"
#include "gui/Display.h"
#include "gui/look/Palette.h"
#include "gui/look/TavrinLight.h"

using tv8test::FilesRig;

namespace {

// HOME pointed at a folder of the test's own for the trash, put back at the end.
struct HomeScope {
    std::string old;
    explicit HomeScope(const juce::File& home)
    {
        old = std::getenv("HOME") ? std::getenv("HOME") : "";
        setenv("HOME", home.getFullPathName().toRawUTF8(), 1);
    }
    ~HomeScope() { setenv("HOME", old.c_str(), 1); }
};

// One line per item: "id text [shortcut]" with "-" for a separator, "> name" opening a
// submenu (its items indented), and "(off)" for a disabled item.
void dump(const juce::PopupMenu& m, std::vector<std::string>& out, const std::string& indent = "")
{
    for (juce::PopupMenu::MenuItemIterator it(m); it.next();) {
        const auto& item = it.getItem();
        if (item.isSeparator) {
            out.push_back(indent + "-");
            continue;
        }
        std::string line = indent;
        if (item.subMenu != nullptr)
            line += "> ";
        else
            line += std::to_string(item.itemID) + " ";
        line += item.text.toStdString();
        if (item.shortcutKeyDescription.isNotEmpty())
            line += " [" + item.shortcutKeyDescription.toStdString() + "]";
        if (!item.isEnabled)
            line += " (off)";
        out.push_back(line);
        if (item.subMenu != nullptr)
            dump(*item.subMenu, out, indent + "  ");
    }
}

std::vector<std::string> dump(const juce::PopupMenu& m)
{
    std::vector<std::string> out;
    dump(m, out);
    return out;
}

std::vector<std::string> factoryNames()
{
    std::vector<std::string> names;
    for (const auto& s : tv8::gui::styles::factory())
        names.push_back(s.name.toStdString());
    return names;
}

} // namespace

// ------ Styles

TEST(StyleCommands, ProposedNamesTakeTheFirstFreeNumber)
{
    FilesRig r;
    const juce::File dir = r.files->stylesDir();
    EXPECT_EQ(dir, r.recovery().getSiblingFile("Styles"));
    struct Case {
        std::vector<const char*> onDisk;
        const char* proposed;
    };
    const Case cases[] = {{{}, "My style 1"}, {{"My style 1", "My style 2"}, "My style 3"}, {{"My style 2"}, "My style 1"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.proposed);
        dir.deleteRecursively();
        for (const char* n : c.onDisk)
            ASSERT_TRUE(r.files->saveStyle(n));
        EXPECT_EQ(r.files->nextStyleName(), c.proposed);
    }
}

TEST(StyleCommands, SavingUnderAFactoryNameKeepsItsBeatUntilRestored)
{
    FilesRig r;
    const juce::File home = r.dir.getChildFile("home");
    home.createDirectory();
    HomeScope scope(home);
    const auto names = factoryNames();
    ASSERT_FALSE(names.empty());
    const juce::String name = names[1];
    r.files->quiet = true;
    r.setTempo(97);
    ASSERT_TRUE(r.files->saveStyle("  " + name + " "));
    EXPECT_EQ(r.files->status, "style saved: " + name);
    tv8::gui::styles::Style saved;
    ASSERT_TRUE(tv8::gui::styles::read(tv8::gui::styles::fileFor(r.files->stylesDir(), name), saved));
    EXPECT_EQ(saved.beatStyle, tv8::gui::styles::factoryNamed(name)->beatStyle);
    EXPECT_EQ(saved.beatName, tv8::gui::styles::factoryNamed(name)->beatName);
    EXPECT_DOUBLE_EQ(saved.bpm, 97);

    auto lines = dump(r.files->menu());
    auto has = [&](const std::string& l) { return std::find(lines.begin(), lines.end(), l) != lines.end(); };
    EXPECT_TRUE(has("  201 " + name.toStdString() + "   (yours)"));
    EXPECT_TRUE(has("    801 " + name.toStdString()));
    EXPECT_TRUE(has("  > Restore factory style"));

    // Restore: the file goes to the trash made for it, the factory style is loaded.
    r.files->run(801);
    EXPECT_FALSE(tv8::gui::styles::fileFor(r.files->stylesDir(), name).exists());
    EXPECT_TRUE(home.getChildFile(".local/share/Trash/files").getNumberOfChildFiles(juce::File::findFiles) == 1);
    EXPECT_TRUE(r.files->status.startsWith("style " + name + ": ")) << r.files->status;
    lines = dump(r.files->menu());
    EXPECT_TRUE(has("  201 " + name.toStdString()));
    EXPECT_TRUE(has("  > Restore factory style (off)"));
}

TEST(StyleCommands, ARestoreThatCannotMoveTheFileLoadsNothing)
{
    FilesRig r;
    const juce::File home = r.dir.getChildFile("home");
    home.createDirectory();
    home.getChildFile(".local").replaceWithText("no folder can be made here");
    HomeScope scope(home);
    const juce::String name = factoryNames()[0];
    r.files->quiet = true;
    r.setTempo(97);
    ASSERT_TRUE(r.files->saveStyle(name));
    r.setTempo(150);
    r.files->menu();
    r.files->run(800);
    const juce::File file = tv8::gui::styles::fileFor(r.files->stylesDir(), name);
    EXPECT_TRUE(file.existsAsFile());
    EXPECT_EQ(r.files->status, "style not restored: could not move " + file.getFullPathName());
    EXPECT_DOUBLE_EQ(r.tempo(), 150);
}

TEST(StyleCommands, SaveAndOverwriteAnswerAsTheirWindowsSay)
{
    FilesRig r;
    r.files->status = "style saved: earlier";
    EXPECT_FALSE(r.files->saveStyle("   "));
    EXPECT_EQ(r.files->status, "style saved: earlier");
    EXPECT_FALSE(r.files->stylesDir().exists());

    // The Save style window with a blank name says so, not what an earlier save said.
    r.files->saveStyleNamed("  ");
    ASSERT_EQ(r.boxes.size(), 1u);
    EXPECT_EQ(r.boxes[0].title, "Style not saved");
    EXPECT_EQ(r.boxes[0].message, "the name is empty");
    r.files->saveStyleNamed("Mine");
    EXPECT_EQ(r.files->status, "style saved: Mine");
    EXPECT_EQ(r.boxes.size(), 1u);

    // Overwrite asks, naming the factory restore for a factory name; quiet saves at once.
    const juce::String factory = factoryNames()[0];
    r.files->overwriteStyleAsk(factory);
    ASSERT_EQ(r.questions.size(), 1u);
    EXPECT_EQ(r.questions[0].title, "Overwrite style");
    EXPECT_EQ(r.questions[0].message, "Put the four slots' sounds and CHIP MODE, the drum kit and the tempo as they are "
                                      "now into \"" + factory + "\"?\n(The factory version can be brought back: "
                                      "Styles > Restore factory style.)");
    EXPECT_EQ(r.questions[0].yes, "Overwrite");
    r.answer(false);
    EXPECT_FALSE(tv8::gui::styles::fileFor(r.files->stylesDir(), factory).exists());
    r.files->overwriteStyleAsk("Mine");
    EXPECT_FALSE(r.questions.at(0).message.contains("factory"));
    r.answer(true);
    r.files->quiet = true;
    r.files->overwriteStyleAsk(factory);
    EXPECT_TRUE(r.questions.empty());
    EXPECT_TRUE(tv8::gui::styles::fileFor(r.files->stylesDir(), factory).existsAsFile());

    // A styles folder that is a file: nothing can be saved.
    r.files->stylesDir().deleteRecursively();
    r.files->stylesDir().replaceWithText("x");
    EXPECT_FALSE(r.files->saveStyle("Other"));
    EXPECT_EQ(r.files->status, "style not saved: " + r.files->stylesDir().getFullPathName());
}

TEST(StyleCommands, TheSaveStyleWindowIsLightAndANameTypedAtOnceIsSaved)
{
    TV8_NEEDS_DISPLAY("the Save Style window");
    FilesRig r;
    r.files->saveStyleDialog();
    auto* w = dynamic_cast<juce::AlertWindow*>(juce::Component::getCurrentlyModalComponent());
    ASSERT_NE(w, nullptr);
    // A window left open would block the tests after this one.
    struct Dismiss {
        juce::Component::SafePointer<juce::AlertWindow> window;
        ~Dismiss()
        {
            if (window != nullptr)
                window->exitModalState(0);
            tv8test::pump(20);
        }
    } dismiss{w};
    EXPECT_EQ(&w->getLookAndFeel(), static_cast<juce::LookAndFeel*>(tv8::gui::lightLook()));
    const juce::Image shot = w->createComponentSnapshot(w->getLocalBounds());
    EXPECT_GT(shot.getPixelAt(4, shot.getHeight() - 4).getBrightness(), 0.8f) << "a light window";
    juce::TextEditor* field = w->getTextEditor("name");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->getText(), "My style 1");
    EXPECT_EQ(field->findColour(juce::TextEditor::outlineColourId), tv8::gui::pal().rule);

    // The window system makes the window active in its own time, a while on a loaded machine.
    for (int i = 0; i < 400 && !field->hasKeyboardFocus(false); ++i)
        tv8test::pump(25);
    ASSERT_TRUE(field->hasKeyboardFocus(false));
    EXPECT_EQ(field->getHighlightedRegion(), juce::Range<int>(0, field->getTotalNumChars()));
    // Typed as the keyboard types: the window hands each key to what has the focus.
    juce::ComponentPeer* peer = w->getPeer();
    ASSERT_NE(peer, nullptr);
    for (const char c : juce::String("Dub"))
        peer->handleKeyPress(juce::KeyPress(c, {}, static_cast<juce::juce_wchar>(c)));
    EXPECT_EQ(field->getText(), "Dub");
    peer->handleKeyPress(juce::KeyPress(juce::KeyPress::returnKey));
    // The window's result arrives as a message.
    for (int i = 0; i < 400 && r.files->status.isEmpty(); ++i)
        tv8test::pump(5);
    EXPECT_EQ(r.files->status, "style saved: Dub");
    EXPECT_TRUE(tv8::gui::styles::fileFor(r.files->stylesDir(), "Dub").existsAsFile());
    EXPECT_FALSE(tv8::gui::styles::fileFor(r.files->stylesDir(), "My style 1").exists());
}

TEST(StyleCommands, LoadingReportsSoundsChipAndBeat)
{
    FilesRig r;
    const auto& all = tv8::gui::styles::factory();
    // A factory style on an empty kit loads its beat; on written drums the beat is skipped.
    r.files->loadStyle(all[0]);
    const juce::String first = r.files->status;
    EXPECT_TRUE(first.startsWith("style " + all[0].name + ": 4 sounds")) << first;
    EXPECT_TRUE(first.endsWith(", beat") || first.endsWith(", beat skipped (drums already written)")) << first;
    r.files->loadStyle(all[1]);
    EXPECT_TRUE(r.files->status.endsWith(", beat skipped (drums already written)")) << r.files->status;
    EXPECT_FALSE(r.files->status.contains("CHIP off in 0"));
    EXPECT_FALSE(r.files->status.contains("CHIP on in 0"));
}

// ------ Menu

TEST(FileMenu, ItemsIdsAndSeparatorsInOrder)
{
    FilesRig r;
    const auto names = factoryNames();
    std::vector<std::string> want = {
        "1 New [Ctrl+N]", "2 Open... [Ctrl+O]", "> Open Recent (off)", "-", "3 Save [Ctrl+S]", "4 Save As... [Shift+Ctrl+S]",
        "-", "5 Export MIDI...", "6 Import MIDI...", "-", "> Styles",
    };
    for (size_t i = 0; i < names.size(); ++i)
        want.push_back("  " + std::to_string(200 + i) + " " + names[i]);
    want.push_back("  -");
    want.push_back("  > Overwrite with current sounds");
    for (size_t i = 0; i < names.size(); ++i)
        want.push_back("    " + std::to_string(500 + i) + " " + names[i]);
    want.push_back("  7 Save current sounds as new style...");
    want.push_back("  > Restore factory style (off)");
    want.push_back("  8 Show styles folder");
    EXPECT_EQ(dump(r.files->menu()), want);
}

TEST(FileMenu, RecentEntriesAndUserStylesGetTheirPlaces)
{
    FilesRig r;
    r.files->quiet = true;
    for (int i = 0; i < 8; ++i)
        r.files->addRecent(r.dir.getChildFile("f" + juce::String(i) + ".tavrin"));
    ASSERT_TRUE(r.files->saveStyle("Zed"));
    ASSERT_TRUE(r.files->saveStyle("Abe"));
    const auto lines = dump(r.files->menu());
    const std::string folder = "   " + r.dir.getFullPathName().toStdString();
    auto at = std::find(lines.begin(), lines.end(), "> Open Recent");
    ASSERT_NE(at, lines.end());
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(*(at + 1 + i), "  " + std::to_string(100 + i) + " f" + std::to_string(7 - i) + folder);
    EXPECT_EQ(*(at + 9), "-");

    const size_t n = factoryNames().size();
    auto styles = std::find(lines.begin(), lines.end(), "> Styles");
    ASSERT_NE(styles, lines.end());
    EXPECT_EQ(*(styles + n + 1), "  -");
    EXPECT_EQ(*(styles + n + 2), "  " + std::to_string(200 + n) + " Abe");
    EXPECT_EQ(*(styles + n + 3), "  " + std::to_string(201 + n) + " Zed");
}

TEST(FileMenu, StyleIdsActOnTheStyleTheMenuShowed)
{
    FilesRig r;
    r.files->quiet = true;
    ASSERT_TRUE(r.files->saveStyle("Abe"));
    ASSERT_TRUE(r.files->saveStyle("Zed"));
    const int abe = static_cast<int>(factoryNames().size());
    r.files->menu();
    // Abe is deleted before the click on "Overwrite > Abe": Zed, now at that index, is left alone.
    const juce::File zed = tv8::gui::styles::fileFor(r.files->stylesDir(), "Zed");
    const juce::String zedText = zed.loadFileAsString();
    tv8::gui::styles::fileFor(r.files->stylesDir(), "Abe").deleteFile();
    r.setTempo(177);
    r.files->status.clear();
    r.files->run(500 + abe);
    EXPECT_EQ(zed.loadFileAsString(), zedText);
    EXPECT_TRUE(r.files->status.isEmpty());
    EXPECT_FALSE(tv8::gui::styles::fileFor(r.files->stylesDir(), "Abe").exists());

    // Ids resolve by (id - 200) mod 300: 200 + 300 + i is overwrite i, 200 + 600 + i restore i.
    r.files->menu();
    r.files->run(200 + 300 + abe);
    EXPECT_EQ(r.files->status, "style saved: Zed");
    r.files->run(200 + abe);
    EXPECT_TRUE(r.files->status.startsWith("style Zed: ")) << r.files->status;
    r.files->status.clear();
    r.files->run(800 + abe); // not a factory style: nothing to restore
    r.files->run(1100);
    r.files->run(99);
    EXPECT_TRUE(r.files->status.isEmpty());
    r.files->run(107); // no recent entry 7
    EXPECT_TRUE(r.questions.empty());
    EXPECT_TRUE(r.files->status.isEmpty());
}

TEST(FileMenu, ThePopUpIsLightAndADismissRunsNothing)
{
    TV8_NEEDS_DISPLAY("the pop-up");
    FilesRig r;
    juce::TextButton anchor("FILE");
    anchor.setBounds(100, 100, 80, 24);
    anchor.addToDesktop(0);
    anchor.setVisible(true);
    r.files->showMenu(anchor);
    // Briefly: without a window manager nothing has the focus, and a menu of a process in the
    // background closes itself on its next timer tick.
    tv8test::pump(5);
    juce::Component* popup = nullptr;
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i) {
        auto* c = juce::Desktop::getInstance().getComponent(i);
        if (c != &anchor && c->isShowing() && dynamic_cast<juce::TopLevelWindow*>(c) == nullptr)
            popup = c;
    }
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(&popup->getLookAndFeel(), tv8::gui::lightLook());
    EXPECT_GE(popup->getY(), anchor.getScreenBounds().getBottom() - 1);
    // A picture of the pop-up to look at (the test program runs in build/tests).
    juce::PNGImageFormat png;
    juce::FileOutputStream out(juce::File::getCurrentWorkingDirectory().getChildFile("file-menu.png"));
    if (out.openedOk()) {
        out.setPosition(0);
        out.truncate();
        png.writeImageToStream(popup->createComponentSnapshot(popup->getLocalBounds()), out);
    }
    EXPECT_TRUE(juce::PopupMenu::dismissAllActiveMenus());
    tv8test::pump(50);
    EXPECT_TRUE(r.files->status.isEmpty());
    EXPECT_TRUE(r.choosers.empty());
    EXPECT_TRUE(r.questions.empty());
    anchor.removeFromDesktop();
}
