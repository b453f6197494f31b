// Self-test: Steps 68 to 81: KEEP with the pads, the browser's CLEAR, the role lists, the PRESET and
// algorithm menus, the LOOP bar, the MAGIC CAULDRON and the first automation lane.
// Message thread. Steps 68 and 69 make user sounds and always forget them again before they
// return, whatever their checks found, so a run leaves the user sound folder as it was.
#include <cmath>
#include <functional>
#include <set>
#include <tuple>
#include <vector>

#include "app/automation/Automation.h"
#include "app/base/Knob.h"
#include "app/base/Knobs.h"
#include "app/base/Tavrin.h"
#include "app/cauldron/Cauldron.h"
#include "app/lens/Lens.h"
#include "app/sets/Sets.h"
#include "app/slots/SlotSounds.h"
#include "app/transport/Selection.h"
#include "app/twist/Twist.h"
#include "gui/page/TavrinView.h"
#include "gui/sections/cauldron/CauldronView.h"
#include "gui/sections/roll/RollView.h"
#include "gui/sections/sets/LoopBar.h"
#include "model/Json.h"
#include "selftest/Harness.h"
#include "selftest/SelfTest.h"
#include "sounds/Roles.h"
#include "sounds/SlotSound.h"
#include "sounds/SoundLibrary.h"

namespace tv8::gui {

namespace {

using selftest::flag;
using selftest::mouse;
using selftest::rectText;

// Runs the clean-up once: by hand on the normal path, or on the way out when a step throws.
struct CleanUp {
    // The clean-up action, emptied after its one run so neither now() nor the destructor can run
    // it a second time.
    std::function<void()> run;
    // Runs the action only when now() was never reached, as when the step's lambda throws and the
    // stack unwinds past it.
    ~CleanUp()
    {
        // A throw out of a destructor would end the program, not just fail the step.
        try {
            if (run)
                run();
        } catch (...) {
        }
    }
    void now()
    {
        // The member is moved out and set to null before the call, so if f throws, the destructor
        // finds nothing left and does not run it again.
        auto f = std::move(run);
        run = nullptr;
        if (f)
            f();
    }
};

// Hub locked. Each note of the shown pattern as "start/length/pitch/velocity ".
juce::String notesText(app::Tavrin& hub)
{
    // No shown pattern gives empty text, so two reads with nothing shown compare equal.
    const auto shown = hub.rollSeqPtr();
    if (!shown)
        return {};
    std::string t;
    // Null note entries are skipped; each kept note adds four JSON numbers joined by slashes and
    // ending in a space, so any change in start, length, pitch, velocity or order changes the
    // text.
    for (const auto& n : shown->part.notes) {
        if (!n)
            continue;
        t += json::jsNumber(n->s) + "/" + json::jsNumber(n->l) + "/" + json::jsNumber(n->p) + "/" + json::jsNumber(n->v)
             + " ";
    }
    return juce::String::fromUTF8(t.c_str());
}

// The compact JSON of a pattern; empty for none.
juce::String patternText(const model::Pattern* pattern)
{
    // Null gives empty text, so "no pattern" before and after compares equal instead of failing.
    if (pattern == nullptr)
        return {};
    return juce::String::fromUTF8(selftest::patternJson(*pattern).c_str());
}

// Hub locked. The active slot's ORIGINAL pattern numbered editingSeq.
const model::Pattern* originalEdited(app::Tavrin& hub)
{
    // Only slots 0 to 3 are valid; any other active slot gives null.
    const int a = hub.activeSlot;
    // editingSeq is 1-based and truncated, so 2.7 reads as pattern 2, song[1].
    const double n = std::trunc(hub.editingSeq);
    if (a < 0 || a > 3)
        return nullptr;
    const auto& song = hub.slots[static_cast<size_t>(a)].song;
    // Written as a negated range test, so a NaN editingSeq also gives null, since every comparison
    // with NaN is false.
    if (!(n >= 1 && n <= static_cast<double>(song.size())))
        return nullptr;
    return song[static_cast<size_t>(n) - 1].get();
}

// A plain click event on the browser, as a list row click brings it.
juce::MouseEvent plainClick(juce::Component& c)
{
    // Both timestamps are now and the click count is 1, with no modifiers at the origin; the
    // browser is both the event and the originating component.
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {0.0f, 0.0f}, juce::ModifierKeys(), 1.0f,
                            0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, {0.0f, 0.0f}, now, 1, false);
}

// Hub locked. The library index of the first sound with that name; -1 when none has it.
int firstNamed(const std::string& name)
{
    // A linear scan; with duplicate names the lowest index wins.
    const auto& library = synths::soundLibrary();
    for (size_t i = 0; i < library.size(); ++i)
        if (library[i].name == name)
            return static_cast<int>(i);
    return -1;
}

// Hub locked. The library sound's name at a row of the browser; empty for a row off the library.
std::string rowName(const SoundBrowser& b, size_t row)
{
    const auto& library = synths::soundLibrary();
    // rows holds library indices; a negative or too large index gives an empty name. The row
    // itself must be below rows.size().
    const int index = b.rows[row];
    return index >= 0 && index < static_cast<int>(library.size()) ? library[static_cast<size_t>(index)].name
                                                                  : std::string();
}

// Whether a "*.json" file right in the folder holds the name in double quotes.
bool someFileMentions(const juce::File& folder, const std::string& name)
{
    // Searching with the quotes stops a name from matching a longer one, so "Bass" is not found
    // inside "Bass 2".
    const juce::String quoted = "\"" + juce::String::fromUTF8(name.c_str()) + "\"";
    // Only files directly in the folder are read, not subfolders.
    for (const auto& f : folder.findChildFiles(juce::File::findFiles, false, "*.json"))
        if (f.loadFileAsString().contains(quoted))
            return true;
    return false;
}

// The id of the first item with exactly that text; 0 when there is none.
int itemId(const juce::ComboBox& box, const juce::String& text)
{
    // Returns the first match. JUCE ComboBox item ids are non-zero, so 0 cannot be confused with a
    // real item.
    for (int i = 0; i < box.getNumItems(); ++i)
        if (box.getItemText(i) == text)
            return box.getItemId(i);
    return 0;
}

bool hasItem(const juce::ComboBox& box, const juce::String& text)
{
    return itemId(box, text) != 0;
}

// Calls the handler directly, whether or not the button is enabled, so a step can check that a
// dimmed button's handler itself does nothing.
void pressButton(juce::Button& b)
{
    if (b.onClick)
        b.onClick();
}

// The four pad positions set by step 68, TONE, SPACE, MOTION, SHAPE.
constexpr double kPadSpots[4][2] = {{0.7, -0.3}, {-0.6, 0.5}, {0.25, 0.9}, {-0.8, -0.45}};

} // namespace

// Without a view no steps are added at all.
void SelfTest::addSoundSteps()
{
    if (view == nullptr)
        return;
    TavrinView* vp = view;
    // Runs f under the context's read lock and hands back whatever f returns.
    auto lockedHub = [this](auto&& f) { return ctx.read(f); };
    // The browser and the pads refreshed the way the 30 Hz tick does, under the lock.
    auto refreshBrowser = [vp, lockedHub] { lockedHub([vp](app::Tavrin& hub) { vp->browser->refresh(hub, true); }); };
    auto refreshPads = [vp, lockedHub] { lockedHub([vp](app::Tavrin& hub) { vp->pads->refresh(hub, true); }); };
    // Forgets the first library sound of that name (file and all); nothing for an empty name.
    auto forget = [lockedHub](const std::string& name) {
        if (name.empty())
            return;
        lockedHub([&name](app::Tavrin& hub) {
            const int i = firstNamed(name);
            if (i >= 0)
                hub.slotSounds().forgetUserSound(i);
        });
    };

    add("PRESETS BROWSER: KEEP with the 4 pads moved, another sound, the kept one picked from the list: every dot on "
        "the card where it was kept",
        400, [this, vp, lockedHub, refreshBrowser, refreshPads, forget] {
            // Step 68: keep a sound with moved pads, load another, pick the kept one back, and
            // check that all four pads return to kPadSpots.
            TavrinView& v = *vp;
            SoundBrowser& b = *v.browser;
            // Slot 0 is selected first; its sound and the user sound count are recorded so the
            // clean-up can restore and compare them.
            const auto start = lockedHub([](app::Tavrin& hub) {
                hub.selectSlot(0);
                return std::make_pair(hub.slots[0].sound, hub.slotSounds().userSoundCount());
            });
            const synths::SoundPreset& before = start.first;
            const int users0 = start.second;
            lockedHub([](app::Tavrin& hub) {
                for (int pad = 0; pad < 4; ++pad)
                    for (int axis = 0; axis < 2; ++axis)
                        if (app::Knob* k = hub.knobs().knob(synths::padKnobId(pad, axis == 1)))
                            k->set(kPadSpots[pad][axis], false);
            });
            // The kept sound's name is the only handle the clean-up has to forget it again.
            const std::string kept = lockedHub([](app::Tavrin& hub) { return hub.slotSounds().soundKeep().name; });
            // Starts at users0 so the comparison stays defined even if the clean-up never sets it.
            int users1 = users0;
            // Captures by reference; set up before the first click, so a throw from here on still
            // forgets the kept sound and puts slot 0's sound back.
            CleanUp cleanUp{[&] {
                forget(kept);
                users1 = lockedHub([&before](app::Tavrin& hub) {
                    hub.slotSounds().setSlotSound(0, before, true);
                    return hub.slotSounds().userSoundCount();
                });
            }};

            refreshBrowser();
            // The last row whose name is the kept one; -1 when it is not listed or the name is
            // empty.
            const int row = lockedHub([&b, &kept](app::Tavrin&) {
                int last = -1;
                for (size_t r = 0; r < b.rows.size(); ++r)
                    if (!kept.empty() && rowName(b, r) == kept)
                        last = static_cast<int>(r);
                return last;
            });
            // Another sound first: row 1 when the kept sound sits on row 0, else row 0 (also when
            // row is -1). It must move pad 0's x away from 0.7, or the later check proves nothing.
            b.listBoxItemClicked(row == 0 ? 1 : 0, plainClick(b));
            refreshPads();
            // For example padX 0.2 gives -0.5, far past 1e-6, so the other sound counts as having
            // moved the pads.
            const double moved = v.pads->pads[0]->padX - 0.7;
            // Picking the kept sound back should bring every pad to exactly where it was kept.
            b.listBoxItemClicked(row, plainClick(b));
            refreshPads();
            refreshBrowser();

            juce::String dots;
            // The kept row must have been found and the other sound must have moved pad 0 before
            // any dot counts as placed.
            bool placed = row >= 0 && std::abs(moved) > 1e-6;
            for (size_t p = 0; p < 4; ++p) {
                const auto& pad = *v.pads->pads[p];
                dots += "(" + juce::String(pad.padX, 2) + "," + juce::String(pad.padY, 2) + ") ";
                // A tolerance of 1e-9 demands the stored positions themselves, not something near
                // them.
                placed = placed && std::abs(pad.padX - kPadSpots[p][0]) <= 1e-9
                         && std::abs(pad.padY - kPadSpots[p][1]) <= 1e-9;
            }
            // A freshly picked kept sound must not show as edited.
            const bool star = b.edited;
            // The player row too, so that the picture names the kept sound the list shows.
            lockedHub([&v](app::Tavrin& hub) { v.player->refresh(hub, true); });
            snap("presets_keep_pads.png", v, {});
            // The clean-up runs before the result is built, so users1 holds the count after
            // restoring and the comparison can see a kept sound left behind.
            cleanUp.now();

            if (placed && !star && users1 == users0)
                return juce::String();
            return "dots " + dots + " other sound moved them " + flag(std::abs(moved) > 1e-6) + " no * " + flag(!star)
                   + " restored " + flag(users1 == users0);
        });

    add("PRESETS BROWSER: CLEAR next to EXPORT -- dimmed on a FACTORY sound; on a USER one SURE?, then only that sound and "
        "its file go",
        400, [this, vp, lockedHub, refreshBrowser, forget] {
            TavrinView& v = *vp;
            SoundBrowser& b = *v.browser;
            // Step 69: CLEAR beside EXPORT is dimmed and inert on a factory sound, and on a user
            // sound asks SURE? and then removes only that sound and its file.
            const auto start = lockedHub([](app::Tavrin& hub) {
                hub.selectSlot(0);
                return std::make_pair(hub.slots[0].sound, hub.slotSounds().userSoundCount());
            });
            const synths::SoundPreset& before = start.first;
            const int users0 = start.second;
            // The first two factory sounds fitting slot 0's role; the count is clipped to the
            // library size so a factory count larger than the library cannot index past it.
            const std::vector<int> factory = lockedHub([](app::Tavrin& hub) {
                std::vector<int> found;
                const auto& library = synths::soundLibrary();
                const int count = std::min(synths::soundFactoryCount(), static_cast<int>(library.size()));
                for (int i = 0; i < count && found.size() < 2; ++i)
                    if (synths::fitsRole(library[static_cast<size_t>(i)], hub.slots[0].name))
                        found.push_back(i);
                return found;
            });
            // Returns before any sound is kept, so there is nothing yet to forget.
            if (factory.size() < 2)
                return juce::String("fewer than two factory sounds for slot 0's role");

            // Empty until the keeps below, so an early throw makes the clean-up's forget calls do
            // nothing.
            std::string a, bName;
            int users2 = users0;
            // Order: forget both names, restore slot 0's sound, refresh the list, and only then
            // count, so users2 reflects the final state.
            CleanUp cleanUp{[&] {
                forget(a);
                forget(bName); // gone already unless CLEAR failed; never left in the folder
                lockedHub([&before](app::Tavrin& hub) { hub.slotSounds().setSlotSound(0, before, true); });
                refreshBrowser();
                users2 = lockedHub([](app::Tavrin& hub) { return hub.slotSounds().userSoundCount(); });
            }};

            lockedHub([&factory](app::Tavrin& hub) { hub.slotSounds().loadLibrarySound(factory[0]); });
            refreshBrowser();
            const auto clear = b.clearBtn.getBounds(), exp = b.exportBtn.getBounds();
            // Visible, to the right of EXPORT, on the same top edge, and inside the browser's
            // width.
            const bool placed = b.clearBtn.isVisible() && clear.getX() > exp.getRight() && clear.getY() == exp.getY()
                                && clear.getRight() <= b.getWidth();
            const bool dimmedOff = !b.clearBtn.isEnabled();
            // Pressed on a factory sound through the handler despite the dimming: the user count
            // and slot 0's library sound must stay the same and nothing may arm.
            pressButton(b.clearBtn);
            const bool untouched = lockedHub([&factory, users0](app::Tavrin& hub) {
                return hub.slotSounds().userSoundCount() == users0 && hub.slotSounds().librarySoundOf(0) == factory[0];
            });
            const bool armedF = b.clearArmed != 0;

            // Two keeps, one from each factory sound, so users0 + 2 user sounds exist below and
            // the second one is the one CLEAR acts on.
            a = lockedHub([](app::Tavrin& hub) { return hub.slotSounds().soundKeep().name; });
            lockedHub([&factory](app::Tavrin& hub) { hub.slotSounds().loadLibrarySound(factory[1]); });
            bName = lockedHub([](app::Tavrin& hub) { return hub.slotSounds().soundKeep().name; });
            refreshBrowser();
            const bool lit = b.clearBtn.isEnabled();

            const juce::String dirText =
                lockedHub([](app::Tavrin& hub) { return juce::String::fromUTF8(hub.slotSounds().userSoundDir().c_str()); });
            // An empty folder text skips every file check; a relative path is taken from the
            // current working directory.
            const juce::File folder =
                dirText.isEmpty() ? juce::File() : juce::File::getCurrentWorkingDirectory().getChildFile(dirText);
            // Both kept sounds must already have a JSON file naming them, or the later file check
            // could pass without anything being deleted.
            const bool files = dirText.isEmpty() || (someFileMentions(folder, a) && someFileMentions(folder, bName));

            // The first press only arms: the text reads SURE? and both user sounds are still
            // there.
            pressButton(b.clearBtn);
            bool sure = b.clearArmed != 0 && b.clearBtn.getButtonText() == "SURE?";
            if (sure)
                sure = lockedHub([users0](app::Tavrin& hub) { return hub.slotSounds().userSoundCount() == users0 + 2; });
            lockedHub([&v](app::Tavrin& hub) { v.player->refresh(hub, true); }); // the picture names the sound
            snap("presets_clear_sure.png", v, {});

            // The second press clears: exactly one user sound goes, bName leaves the list and the
            // folder while a stays in both, and CLEAR ends dimmed and disarmed.
            pressButton(b.clearBtn);
            refreshBrowser();
            const int cleared = lockedHub([](app::Tavrin& hub) { return hub.slotSounds().userSoundCount(); });
            const auto [bListed, aListed] = lockedHub([&](app::Tavrin&) {
                bool bl = false, al = false;
                for (size_t r = 0; r < b.rows.size(); ++r) {
                    const std::string n = rowName(b, r);
                    bl = bl || (!bName.empty() && n == bName);
                    al = al || (!a.empty() && n == a);
                }
                return std::make_pair(bl, al);
            });
            const bool fileGone = dirText.isEmpty() || (!someFileMentions(folder, bName) && someFileMentions(folder, a));
            const bool after = !b.clearBtn.isEnabled() && b.clearArmed == 0;
            cleanUp.now();

            const bool quiet = untouched && !armedF;
            const bool gone = cleared == users0 + 1;
            if (placed && dimmedOff && quiet && lit && files && sure && gone && !bListed && aListed && fileGone && after
                && users2 == users0)
                return juce::String();
            return "placed " + flag(placed) + " factory dimmed " + flag(dimmedOff) + flag(quiet) + " user lit " + flag(lit)
                   + " files " + flag(files) + " sure " + flag(sure) + " gone " + flag(gone) + " list " + flag(!bListed)
                   + flag(aListed) + " file " + flag(fileGone) + " after " + flag(after) + " restored "
                   + flag(users2 == users0);
        });

    add("PRESETS BROWSER: each slot lists its role's sounds (BASS the bass sounds ...); a pick goes into that slot", 400,
        [vp, lockedHub, refreshBrowser] {
            SoundBrowser& b = *vp->browser;
            // The active slot is remembered and restored at the end, since the loop selects each
            // slot in turn.
            const int remembered = lockedHub([](app::Tavrin& hub) { return hub.activeSlot; });
            juce::String message;
            bool ok = true;
            // Identical row lists collapse in the set, so four entries means every slot listed a
            // different set of sounds.
            std::set<std::vector<int>> lists;
            for (int slot = 0; slot < 4; ++slot) {
                lockedHub([slot](app::Tavrin& hub) { hub.selectSlot(slot); });
                refreshBrowser();
                lockedHub([&](app::Tavrin& hub) {
                    const std::string role = hub.slots[static_cast<size_t>(slot)].name;
                    const auto& library = synths::soundLibrary();
                    // Every row must be a library index whose sound fits the slot's role; a
                    // failing row names the sound, or nothing when the index is off the library.
                    for (const int index : b.rows) {
                        const bool fits = index >= 0 && index < static_cast<int>(library.size())
                                          && synths::fitsRole(library[static_cast<size_t>(index)], role);
                        if (!fits) {
                            const std::string name = index >= 0 && index < static_cast<int>(library.size())
                                                         ? library[static_cast<size_t>(index)].name
                                                         : std::string();
                            message = juce::String::fromUTF8(role.c_str()) + " lists "
                                      + juce::String::fromUTF8(name.c_str());
                            ok = false;
                        }
                    }
                    // An empty list, or a list box row count that disagrees with rows, also fails.
                    if (b.rows.empty() || b.getNumRows() != static_cast<int>(b.rows.size())) {
                        message = juce::String::fromUTF8(role.c_str()) + ": rows";
                        ok = false;
                    }
                });
                lists.insert(b.rows);
                // Only for BASS, slot 0: clicking the last row must make that row's library index
                // slot 0's library sound.
                if (slot == 0 && !b.rows.empty()) {
                    const int last = static_cast<int>(b.rows.size()) - 1;
                    const int index = b.rows.back();
                    b.listBoxItemClicked(last, plainClick(b));
                    if (lockedHub([](app::Tavrin& hub) { return hub.slotSounds().librarySoundOf(0); }) != index) {
                        message = "the pick did not go into BASS";
                        ok = false;
                    }
                }
            }
            lockedHub([remembered](app::Tavrin& hub) { hub.selectSlot(remembered); });
            refreshBrowser();
            if (ok && lists.size() == 4)
                return juce::String();
            // A later failure overwrites an earlier message; with no message, the failure is that
            // fewer than four lists differed.
            return message.isNotEmpty() ? message : juce::String(static_cast<int>(lists.size())) + " different lists";
        });

    add("PRESET / algorithm menus: Sequence (no Echo); MELODY offers Wider and Mirror, MOTIF Line backwards", 200, [vp] {
        // Step 71: menu contents are checked by item text only; the first algorithm menu must not
        // offer Wider.
        SeqSection& s = *vp->seq;
        const bool seq = hasItem(s.presets, "Sequence");
        const bool echo = hasItem(s.presets, "Echo");
        if (seq && !echo && hasItem(s.algos[1], "Wider") && hasItem(s.algos[1], "Mirror")
            && hasItem(s.algos[2], "Line backwards") && !hasItem(s.algos[0], "Wider"))
            return juce::String();
        // The message names only the PRESET checks; an algorithm menu failure shows as both flags
        // passing.
        return "seq " + flag(seq) + " echo " + flag(echo);
    });

    add("MELODY's Mirror / MOTIF's Line backwards picked from the menus: in the model", 300, [vp, lockedHub] {
        SeqSection& s = *vp->seq;
        // The twist is opened first if closed, so the picks have a twist pattern to act on.
        lockedHub([](app::Tavrin& hub) {
            if (!hub.twist().isOpen())
                hub.twist().doItToggle();
        });
        // An empty handler throws here, and the runner reports the step as failed.
        s.algos[1].onPick(itemId(s.algos[1], "Mirror"));
        s.algos[2].onPick(itemId(s.algos[2], "Line backwards"));
        // The model stores "mirror" and "reverse" for the menu texts Mirror and Line backwards.
        const bool inModel = lockedHub([](app::Tavrin& hub) {
            const auto shown = hub.rollSeqPtr();
            return shown && shown->chaos && shown->chaos->set.algo[1] == "mirror"
                   && shown->chaos->set.algo[2] == "reverse";
        });
        // Both algorithms go back to "auto" and the twist is reset, so later steps start from the
        // default.
        lockedHub([](app::Tavrin& hub) {
            hub.twist().chaosSetAlgo(1, "auto");
            hub.twist().chaosSetAlgo(2, "auto");
            hub.twist().chaosResetClick();
        });
        return inModel ? juce::String() : juce::String("not in the model");
    });

    add("PRESET Backwards from the menu: the same notes as the engine gives (UI = engine), ORIGINAL untouched", 300,
        [vp, lockedHub] {
            SeqSection& s = *vp->seq;
            // Step 73: the menu's Backwards preset must give the same notes as the engine's own
            // call, undo cleanly, and leave the ORIGINAL pattern alone.
            lockedHub([](app::Tavrin& hub) {
                if (!hub.twist().isOpen())
                    hub.twist().doItToggle();
                hub.twist().chaosResetClick();
            });
            const juce::String orig0 = lockedHub([](app::Tavrin& hub) { return patternText(originalEdited(hub)); });
            // The last preset named Backwards; -1 when there is none.
            int index = -1;
            const auto& presets = app::Twist::chPresets();
            for (size_t i = 0; i < presets.size(); ++i)
                if (presets[i].name == "Backwards")
                    index = static_cast<int>(i);
            // The twist amount is saved, 1.0 without a chaos set, so after the undo it can be put
            // back and the engine run sees the same amount as the menu did.
            const double amount = lockedHub([](app::Tavrin& hub) {
                const auto shown = hub.rollSeqPtr();
                return shown && shown->chaos ? shown->chaos->set.amount : 1.0;
            });
            const juce::String before = lockedHub([](app::Tavrin& hub) { return notesText(hub); });
            // Menu ids are preset index + 1, so Backwards at index 3 is id 4; a missing preset
            // gives id 0.
            s.presets.onPick(index + 1);
            const juce::String viaMenu = lockedHub([](app::Tavrin& hub) { return notesText(hub); });
            // Undo must bring the notes back exactly to before.
            const juce::String undone = lockedHub([amount](app::Tavrin& hub) {
                hub.twist().chaosUndoClick();
                const auto shown = hub.rollSeqPtr();
                if (shown && shown->chaos)
                    shown->chaos->set.amount = amount;
                return notesText(hub);
            });
            // The same preset applied directly by the engine; its notes must match the menu's.
            const juce::String viaEngine = lockedHub([index](app::Tavrin& hub) {
                hub.twist().chaosPreset(index);
                return notesText(hub);
            });
            // The twist is reset and the TWIST banner's handler pressed before anything is
            // compared.
            lockedHub([](app::Tavrin& hub) { hub.twist().chaosResetClick(); });
            pressButton(s.twistBanner);

            const bool changed = viaMenu != before, undo = undone == before, same = viaMenu == viaEngine;
            // The ORIGINAL pattern is read again only when the other checks passed, and must equal
            // the snapshot taken before any preset.
            const bool origKept = changed && undo && same
                                  && lockedHub([](app::Tavrin& hub) { return patternText(originalEdited(hub)); }) == orig0;
            if (changed && undo && same && origKept)
                return juce::String();
            return "changed " + flag(changed) + " undo " + flag(undo) + " same " + flag(same);
        });

    add("LOOP: a click on a column moves the nearest end there, NEXT stays as it was", 300, [vp, lockedHub] {
        // Step 75: with 16.5 px at each side the 16 column centres are (w - 33) / 15 apart, so
        // index 4 is column 5; at w = 842 that is x ≈ 232.2.
        LoopBar& loop = vp->seq->loopComponent();
        const float w = static_cast<float>(loop.getWidth());
        const bool chain = lockedHub([](app::Tavrin& hub) { return hub.selection().nextChain(); });
        mouse(loop, {16.5f + 4.0f * (w - 33.0f) / 15.0f, 15.0f}, false, false);
        const auto [lo, hi, chainNow] =
            lockedHub([](app::Tavrin& hub) { return std::make_tuple(hub.selection().loopLo(), hub.selection().loopHi(), hub.selection().nextChain()); });
        // From a full 1 to 16 loop, column 5 is 4 from the low end and 11 from the high end, so
        // only the low end should move, giving 5 to 16.
        if (lo == 5 && hi == 16 && chainNow == chain)
            return juce::String();
        return "loop " + juce::String(lo);
    });

    add("LOOP: snapshot, a double click: all 16 again", 300, [this, vp, lockedHub] {
        TavrinView& v = *vp;
        SeqSection& s = *v.seq;
        // Taken from the page, the section's width at its x: the LOOP bar and the sets grid
        // over it sit in a host of their own, the bar's bottom 4 px above the picture's.
        LoopBar& loop = s.loopComponent();
        // Both areas are turned into page coordinates so the shot can be cut from the page.
        const auto section = v.pageComponent.getLocalArea(&s, s.getLocalBounds());
        const auto bar = v.pageComponent.getLocalArea(&loop, loop.getLocalBounds());
        // 842 wide and 110 tall, its bottom 4 px below the bar's bottom.
        snap("loop.png", v.pageComponent, {section.getX(), bar.getBottom() + 4 - 110, 842, 110});
        // The last flag set, the double click that should reset the loop to 1 to 16.
        mouse(s.loopComponent(), {300.0f, 6.0f}, false, true);
        const auto [lo, hi] = lockedHub([](app::Tavrin& hub) { return std::make_pair(hub.selection().loopLo(), hub.selection().loopHi()); });
        // NEXT is turned off if on, so later steps start without the chain.
        lockedHub([](app::Tavrin& hub) {
            if (hub.selection().nextChain())
                hub.selection().toggleChain();
        });
        return lo == 1 && hi == 16 ? juce::String() : juce::String("not reset");
    });

    add("MAGIC CAULDRON out: captures, shows CAPTURED", 300, [this, vp, lockedHub] {
        SeqSection& s = *vp->seq;
        // The roll's bounds before opening, kept in a member because the next steps compare
        // against them.
        rollBoundsBeforeCauldron = s.rollComponent().getBounds();
        pressButton(s.cauldronBanner);
        // Opening must also make the view read-only and the lens show chaos.
        const bool ok = lockedHub([](app::Tavrin& hub) { return hub.cauldron().isOpen() && hub.readOnlyView() && hub.lens().chaosActive(); });
        return ok ? juce::String() : juce::String("not on CAPTURED");
    });

    add("MAGIC CAULDRON out: its panel pushes the roll down, the roll keeps its size", 300, [this, vp] {
        SeqSection& s = *vp->seq;
        const auto roll = s.rollComponent().getBounds();
        // The panel pushes the roll down exactly 141 px and the roll's height stays the same.
        if (s.cauldronPanel->isVisible() && roll.getY() == rollBoundsBeforeCauldron.getY() + 141
            && roll.getHeight() == rollBoundsBeforeCauldron.getHeight())
            return juce::String();
        return "roll " + rectText(roll);
    });

    add("MAGIC CAULDRON: an ingredient thrown in changes the pattern, STIR, KEEP", 300, [this, vp, lockedHub] {
        TavrinView& v = *vp;
        SeqSection& s = *v.seq;
        CauldronView& c = *s.cauldronPanel;
        // The shown pattern as JSON, read under the lock each time.
        auto shownText = [lockedHub] {
            return lockedHub([](app::Tavrin& hub) { return patternText(hub.rollSeqPtr().get()); });
        };
        const juce::String p0 = shownText();
        c.throwIn(1);
        const juce::String p1 = shownText();
        // The panel is refreshed before the shot so the picture shows the thrown ingredient.
        lockedHub([&c](app::Tavrin& hub) { c.refresh(hub); });
        // Taken from the page: the cauldron's panel sits in a host over the section.
        snap("cauldron.png", v.pageComponent, v.pageComponent.getLocalArea(&s, juce::Rectangle<int>(0, 240, 842, 400)));
        // STIR must change the pattern again, and KEEP must leave the pot empty.
        pressButton(c.stir);
        const juce::String p2 = shownText();
        pressButton(c.keep);
        const bool kept = lockedHub([](app::Tavrin& hub) { return hub.cauldron().pot().empty(); });
        if (p1 != p0 && p2 != p1 && kept)
            return juce::String();
        return "thrown " + flag(p1 != p0) + " stirred " + flag(p2 != p1) + " kept " + flag(kept);
    });

    add("MAGIC CAULDRON in", 300, [vp, lockedHub] {
        // The same banner closes it again; an open cauldron afterwards is the failure.
        pressButton(vp->seq->cauldronBanner);
        const bool open = lockedHub([](app::Tavrin& hub) { return hub.cauldron().isOpen(); });
        return open ? juce::String("still out") : juce::String();
    });

    add("MAGIC CAULDRON in: the roll back where it was", 300, [this, vp] {
        SeqSection& s = *vp->seq;
        const auto roll = s.rollComponent().getBounds();
        // The panel hidden and the roll's bounds equal to those stored before opening.
        if (!s.cauldronPanel->isVisible() && roll == rollBoundsBeforeCauldron)
            return juce::String();
        return "roll " + rectText(roll);
    });

    add("a slot engine's knob gets a lane (Automation open)", 300, [vp, lockedHub] {
        // The automation view is opened first, then a lane asked for the knob id; the result is
        // the bool the hub returns.
        vp->setAutoOpen(true);
        const bool added = lockedHub([](app::Tavrin& hub) { return hub.automation().addAutomationLane("knobPadToneX"); });
        return added ? juce::String() : juce::String("no lane added");
    });
}

} // namespace tv8::gui
