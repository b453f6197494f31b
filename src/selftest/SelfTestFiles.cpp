// Self-test steps of the file group: SCALE TO GRID and its undo, a drag from ORIGINAL onto
// BUILD, the CLEAR menu, the drum bank while playing, then Save, Open, a broken file and the
// recovery pair through the project file commands, kept quiet so that no box opens. The
// project files live in the folder private to the run. Message thread.
#include <cmath>
#include <fstream>
#include <iterator>
#include <optional>

#include "app/base/Tavrin.h"
#include "app/edit/Edit.h"
#include "app/files/Files.h"
#include "app/sets/Sets.h"
#include "app/transport/Tempo.h"
#include "app/transport/Transport.h"
#include "gui/page/TavrinView.h"
#include "gui/sections/roll/RollView.h"
#include "gui/sections/seq/SeqSection.h"
#include "gui/sections/sets/SetsGrid.h"
#include "project/ProjectReader.h"
#include "selftest/Harness.h"
#include "selftest/SelfTest.h"

namespace tv8::gui {

namespace {

using selftest::flag;

const juce::String kProjectName = "tv8_selftest_project.tavrin";
const juce::String kBrokenName = "tv8_selftest_broken.tavrin";
// Valid JSON of the right format and version, but without the four slots.
const char* const kBrokenText = R"({"format":"tavrin8-project","version":1,"music":{"slots":[]}})";

// A mouse event on c, built here rather than through mouse or drag: the drag onto BUILD
// must stop between its last move and the release.
juce::MouseEvent gridEvent(juce::Component& c, juce::Point<float> at, juce::Point<float> downAt, juce::ModifierKeys mods,
                           bool dragged)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                            &c, &c, now, downAt, now, 1, dragged);
}

// The whole file as bytes; nothing when it is missing or cannot be read.
std::optional<std::string> readBytes(const juce::File& file)
{
    if (!file.existsAsFile())
        return std::nullopt;
    std::ifstream in(file.getFullPathName().toStdString(), std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return std::nullopt;
    return text;
}

// The tempo of a project text read over the factory project; nothing when it does not read.
std::optional<double> projectTempo(Ctx& ctx, const std::optional<std::string>& text)
{
    if (!text)
        return std::nullopt;
    const project::Project factory = ctx.read([](app::Tavrin& hub) { return hub.files().projectFactory(); });
    project::Project out;
    out.meta.name = "Untitled";
    const project::Report report = project::load(*text, factory, out);
    if (!report.ok)
        return std::nullopt;
    return out.music.tempo;
}

// The active slot's BUILD pattern 9 holds something; a slot without sets does not.
bool buildNineFilled(app::Tavrin& hub)
{
    if (static_cast<unsigned>(hub.activeSlot) >= hub.slots.size())
        return false;
    const auto& slot = hub.slots[static_cast<size_t>(hub.activeSlot)];
    return slot.sets && slot.sets->build.size() > 8 && hub.sets().tv8Filled(slot.sets->build[8].get());
}

// A tempo set as a view would: the next refresh shows it.
void setTempo(Ctx& ctx, double bpm)
{
    ctx.read([bpm](app::Tavrin& hub) { hub.tempo().setTempo(bpm); });
    ctx.hooks.dirty.exchange(true);
}

// The area of the page that the CLEAR menu snapshots show: the menu with 8 px around it. The
// menu opens 4 px under the CLEAR button, near the page's top, so a fixed top would cut it.
juce::Rectangle<int> clearMenuArea(const ClearMenu& menu)
{
    return menu.getBounds().expanded(8);
}

} // namespace

void SelfTest::addFileSteps()
{
    if (view == nullptr)
        return;
    TavrinView* vp = view;
    auto lockedHub = [this](auto&& f) { return ctx.read(f); };

    add("SCALE TO GRID: the notes off the KEY onto it; UNDO SCALE takes it back", 300, [this, vp, lockedHub] {
        SeqSection& seq = *vp->seq;
        auto refresh = [&] { lockedHub([&](app::Tavrin& hub) { seq.refresh(hub, true); }); };
        if (seq.scaleToGrid.onClick)
            seq.scaleToGrid.onClick();
        refresh();
        snap("roll_key_fitted.png", seq.rollComponent(), {});
        const int offAfterFit = lockedHub([](app::Tavrin& hub) { return hub.edit().rollOffKey(); });
        const bool fit = offAfterFit == 0 && seq.scaleToGrid.getButtonText() == "UNDO SCALE";
        if (seq.scaleToGrid.onClick)
            seq.scaleToGrid.onClick();
        refresh();
        const bool undo = lockedHub([](app::Tavrin& hub) { return hub.edit().rollOffKey(); }) == 2;
        // Synchronous, so that the pick handler has run when the call returns.
        seq.keyScale.setSelectedId(1, juce::sendNotificationSync);
        refresh();
        const bool keyOff = !lockedHub([](app::Tavrin& hub) { return hub.edit().keyOn(); });
        if (fit && undo && keyOff && !seq.scaleToGrid.isVisible())
            return juce::String();
        return "fit " + juce::String(fit ? "ok" : "no") + ", undo " + juce::String(undo ? "ok" : "no");
    });

    add("drag ORIGINAL P1 onto BUILD P9: the drag shows what it carries and where it lands", 300, [this, vp, lockedHub] {
        lockedHub([](app::Tavrin& hub) {
            model::Note note;
            note.s = 0;
            note.l = 2;
            note.p = 50;
            note.v = 1;
            note.r = 0;
            hub.edit().putNote(hub.activeSlot, 1, note);
            hub.renderAll();
        });
        SetsGrid& grid = vp->seq->setsComponent();
        const float colW = static_cast<float>(grid.getWidth() - 33) / 15.0f;
        const juce::Point<float> down(16.5f, 17.75f);
        const juce::Point<float> halfway(16.5f + 4.0f * colW, 45.825f);
        const juce::Point<float> target(16.5f + 8.0f * colW, 73.9f);
        const juce::ModifierKeys left(juce::ModifierKeys::leftButtonModifier);
        grid.mouseDown(gridEvent(grid, down, down, left, false));
        grid.mouseDrag(gridEvent(grid, halfway, down, left, true));
        grid.mouseDrag(gridEvent(grid, target, down, left, true));
        snap("drag_to_build.png", grid, {});
        // The copy belongs to the release: a grid that copies while dragging fails here.
        const bool before = lockedHub(buildNineFilled);
        grid.mouseUp(gridEvent(grid, target, down, juce::ModifierKeys(), true));
        snap("drag_landed.png", grid, {});
        const bool after = lockedHub(buildNineFilled);
        if (!before && after)
            return juce::String();
        return "BUILD P9 " + juce::String(before ? "filled before the drop" : "not filled by the drop");
    });

    add("CLEAR opens its menu", 200, [this, vp] {
        TavrinView& v = *vp;
        if (v.globals->clear.onClick)
            v.globals->clear.onClick();
        ClearMenu& menu = *v.clearMenu;
        snap("clear_menu.png", v.pageComponent, clearMenuArea(menu));
        if (menu.isVisible() && menu.slotBtn.getToggleState() && !menu.clearBtn.isEnabled())
            return juce::String();
        return juce::String("menu");
    });

    add("CLEAR ORIGINAL (active slot): SURE?, then only ORIGINAL goes", 300, [this, vp, lockedHub] {
        TavrinView& v = *vp;
        ClearMenu& menu = *v.clearMenu;
        if (menu.origBtn.onClick)
            menu.origBtn.onClick();
        if (menu.clearBtn.onClick)
            menu.clearBtn.onClick();
        snap("clear_menu_sure.png", v.pageComponent, clearMenuArea(menu));
        if (menu.clearBtn.getButtonText() != "SURE?" || !menu.isVisible())
            return juce::String("no SURE?");
        if (menu.clearBtn.onClick)
            menu.clearBtn.onClick();
        const bool cleared = lockedHub([](app::Tavrin& hub) {
            if (static_cast<unsigned>(hub.activeSlot) >= hub.slots.size())
                return false;
            const auto& slot = hub.slots[static_cast<size_t>(hub.activeSlot)];
            for (const auto& pattern : slot.song)
                if (pattern && !pattern->part.notes.empty())
                    return false;
            return buildNineFilled(hub);
        });
        if (cleared && !menu.isVisible())
            return juce::String();
        return juce::String("ORIGINAL not cleared, BUILD touched, or the menu open");
    });

    add("DRUMS: the bank shows the pattern playing, not the one picked", 100, [lockedHub] {
        lockedHub([](app::Tavrin& hub) {
            hub.bankClick(1, false);
            hub.startSequencer();
            if (hub.transport().engineState()) {
                tv8::seq::EngineState es = *hub.transport().engineState();
                es.playback.currentSequenceNumber = 3;
                hub.transport().putEngineState(es);
            }
        });
        const double playing = lockedHub([](app::Tavrin& hub) { return hub.transport().drumViewNum(); });
        lockedHub([](app::Tavrin& hub) {
            hub.stopSequencer();
            hub.bankClick(1, false);
        });
        const double stopped = lockedHub([](app::Tavrin& hub) { return hub.transport().drumViewNum(); });
        const double a = std::trunc(playing), b = std::trunc(stopped);
        if (a == 3 && b == 1)
            return juce::String();
        auto whole = [](double x) {
            return std::isfinite(x) ? juce::String(static_cast<juce::int64>(x)) : juce::String(x);
        };
        return "playing P3 (picked P1): lit at " + whole(a) + "; stopped: lit at " + whole(b);
    });

    add("FILE: Save writes the project, the title names it", 200, [this, vp] {
        TavrinView& v = *vp;
        ProjectFiles& files = *v.files;
        files.quiet = true;
        const juce::File f = runFile(kProjectName);
        f.deleteFile();
        setTempo(ctx, 133);
        const bool dirty0 = files.isDirty();
        const bool saved = files.writeTo(f);
        const bool clean = !files.isDirty();
        const juce::Component* top = v.getTopLevelComponent();
        const juce::String title = top != nullptr && top != &v ? top->getName() : v.title;
        const bool titled = title.contains("tv8_selftest_project") && !title.endsWith("*");
        const std::optional<double> tempo = projectTempo(ctx, readBytes(f));
        const bool reads = tempo && *tempo == 133;
        if (dirty0 && saved && clean && titled && reads)
            return juce::String();
        return "dirty " + flag(dirty0) + " saved " + flag(saved) + " clean " + flag(clean) + " title '" + title
               + "' reads " + flag(reads) + " " + files.status;
    });

    add("FILE: a change marks it unsaved; Open brings the saved one back", 200, [this, vp, lockedHub] {
        ProjectFiles& files = *vp->files;
        const juce::File f = runFile(kProjectName);
        setTempo(ctx, 99);
        const bool dirty = files.isDirty();
        const bool opened = files.openFile(f, false);
        const double bpm = lockedHub([](app::Tavrin& hub) { return hub.tempo().bpm(); });
        const bool listed = f != juce::File() && files.recent().contains(f.getFullPathName(), false);
        if (dirty && opened && bpm == 133 && !files.isDirty() && listed)
            return juce::String();
        return "dirty " + flag(dirty) + " opened " + flag(opened) + " bpm " + juce::String(bpm) + " " + files.status;
    });

    add("FILE: a broken file does not open, the open project stays", 200, [this, vp, lockedHub] {
        ProjectFiles& files = *vp->files;
        const juce::File b = runFile(kBrokenName);
        b.replaceWithText(kBrokenText, false, false, "\r\n");
        const bool opened = files.openFile(b, false);
        const double bpm = lockedHub([](app::Tavrin& hub) { return hub.tempo().bpm(); });
        if (!opened && bpm == 133 && files.currentFile.getFileName() == kProjectName
            && files.status.contains("four slots"))
            return juce::String();
        return "opened " + flag(opened) + " bpm " + juce::String(bpm) + " " + files.status;
    });

    add("FILE: the recovery file holds the work as it is", 200, [this, vp] {
        ProjectFiles& files = *vp->files;
        setTempo(ctx, 121);
        files.flush();
        // The project file commands know where the store's recovery pair lies.
        const juce::File folder = files.recoveryDir;
        const std::optional<double> tempo =
            folder == juce::File() ? std::nullopt : projectTempo(ctx, readBytes(folder.getChildFile("current.tavrin")));
        const bool recovery = tempo.has_value();
        const double tempoRead = tempo.value_or(120);
        const std::optional<std::string> state =
            folder == juce::File() ? std::nullopt : readBytes(folder.getChildFile("state.json"));
        const bool stateOk = state && state->find(kProjectName.toStdString()) != std::string::npos;
        if (recovery && stateOk && tempoRead == 121 && files.isDirty())
            return juce::String();
        return "recovery " + flag(recovery) + " tempo " + juce::String(tempoRead) + " state " + flag(stateOk);
    });
}

} // namespace tv8::gui
