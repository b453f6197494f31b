// The sound browser's list, header, buttons, file import and export, and the two-press CLEAR.
#include "gui/sections/player/SoundBrowser.h"

#include "app/base/Tavrin.h"
#include "app/slots/SlotSounds.h"
#include "gui/files/ChooserDress.h"
#include "gui/look/Fonts.h"
#include "gui/look/Palette.h"
#include "gui/look/Styling.h"
#include "model/SafeWrite.h"
#include "sounds/Roles.h"
#include "sounds/SoundLibrary.h"
#include "sounds/UserSoundFolder.h"

namespace tv8::gui {

namespace {

// The list box, the header text over it and the USER toggle, in the section's own coordinates; the
// list's 137 px height is what paint's scroll travel is measured against.
const juce::Rectangle<int> kList{17, 62, 224, 137}, kHeader{15, 32, 200, 14}, kUser{183, 26, 58, 18};
// Picture buttons at their panel points (panel-picture pixels); the browser sits at (16, 138).
const juce::Point<float> kOrigin{16, 138};
// The three picture buttons share one height and sit 166 panel pixels apart (62, 228, 394);
// placePicture maps them through kOrigin.
const juce::Point<float> kImportAt{62, 703.5f}, kExportAt{228, 703.5f}, kClearAt{394, 703.5f};
// The scroll thumb shows the list's position between these two heights.
constexpr float kThumbX = 256, kThumbTop = 71, kThumbTravel = 118.5f, kThumbSize = 11, kTrackWidth = 3;
// How long CLEAR stays armed as SURE? before timerCallback disarms it; a second press must come
// within this wait.
constexpr int kClearWaitMs = 3000;

// Kept as UTF-8 bytes and read through CharPointer_UTF8 in browserHeader, which puts a space on
// each side of it.
const char* const kDot = "\xc2\xb7";

} // namespace

// Only a count of exactly 1 takes the singular, so 0 rows gives "0 SOUNDS"; an empty role adds
// nothing, and USER is appended last, each after the spaced separator.
juce::String browserHeader(int rows, const std::string& role, bool userOnly)
{
    const juce::String dot = " " + juce::String(juce::CharPointer_UTF8(kDot)) + " ";
    juce::String t = juce::String(rows) + (rows == 1 ? " SOUND" : " SOUNDS");
    if (!role.empty())
        t += dot + juce::String::fromUTF8(role.c_str());
    if (userOnly)
        t += dot + "USER";
    return t;
}

SoundBrowser::SoundBrowser(Ctx& context)
    : Section(context, ""), importBtn("IMPORT", Tone::Neutral, 12), exportBtn("EXPORT", Tone::Neutral, 12),
      clearBtn("CLEAR", Tone::Neutral, 12), userBtn("USER", Tone::Accent, 9)
{
    setPicture(importBtn, Pic::ImportPresets);
    setPicture(exportBtn, Pic::ExportPresets);
    setPicture(clearBtn, Pic::Clear);
    setRole(userBtn, Role::Segment, 10);
    setRadius(userBtn, 7);
    importBtn.setTooltip("Import a preset file (.json), e.g. one made in the Orvik: it is kept in your sounds, listed with "
                         "the others and plays in this slot");
    exportBtn.setTooltip("Export what this slot plays to a preset file (.json)");
    clearBtn.setTooltip("Clear the selected USER sound: out of the list and its file deleted (click twice). Factory sounds "
                        "cannot be cleared");
    userBtn.setTooltip("USER: only your own sounds (the ones you imported); off: all the sounds for this slot");

    list.setRowHeight(kRowHeight);
    list.setColour(juce::ListBox::backgroundColourId, col::none);
    list.setColour(juce::ListBox::outlineColourId, col::none);
    // No scroll bars, yet the wheel still scrolls (a thickness of 0 would mean JUCE's default).
    list.getViewport()->setScrollBarsShown(false, false, true, false);
    ctx.read([this](app::Tavrin&) { rebuildEntries(); }); // the library is read under the hub's lock
    // Until the first refresh, rows is empty, so the list shows no rows even though entries is
    // already filled.
    list.setModel(this);

    importBtn.onClick = [this] { importSounds(); };
    exportBtn.onClick = [this] { exportSound(); };
    clearBtn.onClick = [this] { clearSound(); };
    userBtn.onClick = [this] {
        userOnly = !userOnly;
        // Clearing role makes the next refresh see a changed role and rebuild rows under the new
        // filter, as long as the slot's name is not empty too.
        role.clear();
        ctx.read([this](app::Tavrin& hub) { refresh(hub, true); });
    };

    // The default warning box is asynchronous, so importFiles and exportTo return before the user
    // dismisses it.
    warn = [](const juce::String& title, const juce::String& text) {
        juce::AlertWindow::showMessageBoxAsync(juce::MessageBoxIconType::WarningIcon, title, text);
    };
    // The OK button reports 1, so only Replace answers true; Cancel or closing the box answers
    // false.
    ask = [](const juce::String& question, std::function<void(bool)> answer) {
        juce::AlertWindow::showOkCancelBox(juce::MessageBoxIconType::QuestionIcon, "Export", question, "Replace", "Cancel",
                                           nullptr,
                                           juce::ModalCallbackFunction::create([answer](int r) { answer(r == 1); }));
    };

    // The casts give the braced list one element type, since the five members are of different
    // component classes.
    for (juce::Component* c : {static_cast<juce::Component*>(&list), static_cast<juce::Component*>(&importBtn),
                               static_cast<juce::Component*>(&exportBtn), static_cast<juce::Component*>(&clearBtn),
                               static_cast<juce::Component*>(&userBtn)})
        addAndMakeVisible(c);
}

SoundBrowser::~SoundBrowser()
{
    // The timer is stopped so a pending disarm cannot run on a browser being destroyed. The model
    // is detached before the member list box is torn down.
    stopTimer();
    list.setModel(nullptr);
}

int SoundBrowser::heightFor(int)
{
    return kHeight;
}

void SoundBrowser::resized()
{
    list.setBounds(kList);
    placePicture(importBtn, kImportAt, kOrigin);
    placePicture(exportBtn, kExportAt, kOrigin);
    placePicture(clearBtn, kClearAt, kOrigin);
    userBtn.setBounds(kUser);
}

// ------ Rows

void SoundBrowser::rebuildEntries()
{
    // entries mirrors the whole library index for index. Indexes at or past the factory count are
    // user sounds: with 40 factory sounds, index 40 onward is marked USER.
    const auto& library = synths::soundLibrary();
    const int factory = synths::soundFactoryCount();
    entries.clear();
    entries.reserve(library.size());
    for (size_t i = 0; i < library.size(); ++i)
        entries.push_back({juce::String::fromUTF8(library[i].name.c_str()), static_cast<int>(i) >= factory});
    // The stored version lets refresh rebuild only when the library changes. Clearing role forces
    // the rows to be refiltered too, since their indexes may now name other entries.
    libraryVersion = synths::soundLibraryVersion();
    role.clear();
}

void SoundBrowser::refresh(app::Tavrin& hub, bool)
{
    if (synths::soundLibraryVersion() != libraryVersion)
        rebuildEntries();
    const int a = hub.activeSlot;
    // An active slot outside 0..3 leaves everything as it was last shown.
    if (a < 0 || a > 3)
        return;
    const app::TavrinSlot& slot = hub.slots[static_cast<size_t>(a)];
    const int factory = synths::soundFactoryCount();

    // Rows are refiltered only when the slot's role changes: a sound must fit the role and, in
    // USER mode, also be at or past the factory count.
    if (slot.name != role) {
        role = slot.name;
        rows.clear();
        const auto& library = synths::soundLibrary();
        for (size_t i = 0; i < library.size(); ++i)
            if (synths::fitsRole(library[i], role) && (!userOnly || static_cast<int>(i) >= factory))
                rows.push_back(static_cast<int>(i));
        userBtn.setToggleState(userOnly, juce::dontSendNotification);
        list.updateContent();
        list.getViewport()->setViewPosition(0, 0);
        // -2 matches neither a row nor -1 (nothing selected), so the selection step below always
        // runs after a rebuild.
        shownRow = -2;
        repaint();
    }

    const int playing = hub.slotSounds().librarySoundOf(a);
    // A playing index below the factory count, including a negative one, makes CLEAR unavailable.
    const bool clearable = playing >= factory;
    if (clearBtn.isEnabled() != clearable) {
        clearBtn.setEnabled(clearable);
        // If CLEAR becomes unavailable while armed, disarm at once so SURE? does not linger on a
        // sound that cannot be cleared.
        if (!clearable && clearArmed != 0)
            timerCallback();
    }

    const bool nowEdited = editedMark.of(hub, a);
    if (nowEdited != edited) {
        edited = nowEdited;
        // Only the list is repainted, because the edited mark is the " *" drawn after the selected
        // row's name.
        list.repaint();
    }

    const auto at = std::find(rows.begin(), rows.end(), playing);
    // t is the playing sound's position in rows, or -1 when nothing plays or the filter hides it.
    // A changed sound name alone also triggers a repaint.
    const int t = playing >= 0 && at != rows.end() ? static_cast<int>(at - rows.begin()) : -1;
    const juce::String name = juce::String::fromUTF8(slot.sound.name.c_str());
    if (t != shownRow || name != shownName) {
        shownRow = t;
        shownName = name;
        if (t < 0) {
            list.deselectAllRows();
        } else {
            list.selectRow(t, true, true);
            list.scrollToEnsureRowIsOnscreen(t);
        }
        list.repaint();
        repaint();
    }

    // paint places the scroll thumb from the list's view position. The list can scroll without
    // telling this section, so each refresh compares and repaints.
    const int viewY = list.getViewport()->getViewPositionY();
    if (viewY != shownViewY) {
        shownViewY = viewY;
        repaint();
    }
}

int SoundBrowser::getNumRows()
{
    return static_cast<int>(rows.size());
}

void SoundBrowser::listBoxItemClicked(int row, const juce::MouseEvent&)
{
    if (row < 0 || row >= getNumRows())
        return;
    // The click only asks the hub to load the sound; the row's selection follows on a later
    // refresh through shownRow.
    const int index = rows[static_cast<size_t>(row)];
    ctx.act([index](app::Tavrin& hub) { hub.slotSounds().loadLibrarySound(index); });
}

// ------ Painting

void SoundBrowser::paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool selected)
{
    if (row < 0 || row >= getNumRows())
        return;
    const int index = rows[static_cast<size_t>(row)];
    // Both the row and the entry index are checked, since rows can hold indexes past entries until
    // the next rebuild.
    if (index < 0 || index >= static_cast<int>(entries.size()))
        return;
    const Entry& e = entries[static_cast<size_t>(index)];
    const auto& p = pal();
    if (selected) {
        g.setColour(p.accent.withAlpha(0.16f));
        g.fillRoundedRectangle(1.0f, 1.0f, static_cast<float>(width - 2), static_cast<float>(height - 2), 5.0f);
    }
    g.setColour(selected ? p.ink : p.label);
    g.setFont(labelFont(12, selected));
    // The name keeps clear of the last 72 px, where the tag is drawn. One line only, squeezed down
    // to 0.8 of its width before it is cut.
    g.drawFittedText(e.name + (selected && edited ? " *" : ""), 8, 0, width - 72, height,
                     juce::Justification::centredLeft, 1, 0.8f);
    g.setColour(p.inkSoft);
    g.setFont(labelFont(8, true));
    g.drawText(e.user ? "USER" : "FACTORY", width - 64, 0, 58, height, juce::Justification::centredRight, true);
}

void SoundBrowser::paint(juce::Graphics& g)
{
    Section::paint(g);
    g.setColour(pal().inkSoft);
    g.setFont(labelFont(9, true));
    g.drawText(browserHeader(getNumRows(), role, userOnly), kHeader, juce::Justification::centredLeft, true);
    // The empty-list hint is shown only in USER mode.
    if (rows.empty() && userOnly) {
        const auto box = list.getBounds();
        const juce::Rectangle<int> r(box.getX() + 12, box.getY() + 12, std::max(0, box.getWidth() - 24),
                                     std::max(0, box.getHeight() - 24));
        g.setFont(labelFont(10, false));
        g.drawFittedText("No sounds of your own here yet.\nIMPORT one (a preset file from the Orvik).", r,
                         juce::Justification::centred, 3);
    }
    // travel is how far the list can scroll. For example, 10 rows of 22 px is 220, minus the 137
    // px box gives 83. Scrolled to 41.5 px, f is 0.5 and the thumb sits at 71 + 59.25.
    const int travel = getNumRows() * kRowHeight - list.getHeight();
    const float f = travel > 0 ? static_cast<float>(list.getViewport()->getViewPositionY()) / static_cast<float>(travel) : 0.0f;
    // A list longer than its box lays the thumb on a track, the way the other sliders of the
    // page look: alone, the dot reads as a mark on the selected row, not as "more below".
    if (travel > 0) {
        g.setColour(pal().stoneLine);
        g.fillRoundedRectangle(kThumbX - kTrackWidth / 2, kThumbTop - kThumbSize / 2, kTrackWidth,
                               kThumbTravel + kThumbSize, kTrackWidth / 2);
    }
    drawFigmaThumb(g, {kThumbX, kThumbTop + kThumbTravel * f}, kThumbSize);
}

// ------ IMPORT and EXPORT

void SoundBrowser::importSounds()
{
    // The chooser is held in a member so it outlives the asynchronous launch. A cancel hands
    // importFiles an empty array, which does nothing.
    chooser = std::make_unique<juce::FileChooser>("Import a preset", juce::File(), "*.json", true);
    chooser->launchAsync(juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles |
                             juce::FileBrowserComponent::canSelectMultipleItems,
                         [this](const juce::FileChooser& fc) { importFiles(fc.getResults()); });
    dressOpenChooser(false);
}

void SoundBrowser::importFiles(const juce::Array<juce::File>& files)
{
    juce::StringArray refused;
    for (const auto& f : files) {
        // Paths that are not existing files are skipped silently; only files the hub rejects are
        // reported.
        if (!f.existsAsFile())
            continue;
        const std::string text = f.loadFileAsString().toStdString();
        bool ok = false;
        // Each file is a separate hub operation, so one bad file does not stop the others from
        // being imported.
        ctx.act([&](app::Tavrin& hub) { ok = hub.slotSounds().soundImportText(text).ok; });
        if (!ok)
            refused.add(f.getFileName());
    }
    if (!refused.isEmpty() && warn)
        warn("Import", "Not a Tavrin 8 preset: " + refused.joinIntoString(", "));
}

void SoundBrowser::exportSound()
{
    const std::string fileName = ctx.read([](app::Tavrin& hub) {
        const int a = hub.activeSlot;
        // With no valid active slot the name is empty.
        return a >= 0 && a < 4 ? synths::safeSoundFileName(hub.slots[static_cast<size_t>(a)].sound) : std::string();
    });
    const juce::File start =
        juce::File::getSpecialLocation(juce::File::userDocumentsDirectory).getChildFile(juce::String::fromUTF8(fileName.c_str()));
    chooser = std::make_unique<juce::FileChooser>("Export this slot's sound (a Tavrin 8 preset)", start, "*.json", true);
    chooser->launchAsync(juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles |
                             juce::FileBrowserComponent::warnAboutOverwriting,
                         [this](const juce::FileChooser& fc) {
                             const juce::File f = fc.getResult();
                             // A cancelled save yields a default File, which is not exported.
                             if (f != juce::File())
                                 exportTo(f);
                         });
    dressOpenChooser(true);
}

void SoundBrowser::exportTo(const juce::File& chosen)
{
    if (chosen == juce::File())
        return;
    // The preset text is taken under the hub's lock, with CRLF line ends.
    const std::string text = ctx.read([](app::Tavrin& hub) { return model::withCrLf(hub.slotSounds().soundExportText()); });
    // withFileExtension replaces or adds the extension, so "bass.txt" becomes "bass.json".
    const juce::File target = chosen.withFileExtension("json");
    // Through a temporary file that then replaces the target: a failed or short write (a full
    // disk) never leaves half a preset where a good one was.
    auto write = [this, target, text] {
        const bool ok = model::writeFileSafely(target.getFullPathName().toStdString(), text);
        if (!ok && warn)
            warn("Export", "The preset could not be written.");
    };
    // The chooser asked about the name as typed; a changed extension may name another file.
    if (target != chosen && target.exists() && ask) {
        // The SafePointer keeps a late answer from writing after the browser has been deleted.
        juce::Component::SafePointer<SoundBrowser> self(this);
        ask("\"" + target.getFileName() + "\" already exists. Replace it?", [self, write](bool yes) {
            if (yes && self != nullptr)
                write();
        });
        return;
    }
    write();
}

// ------ CLEAR

void SoundBrowser::clearSound()
{
    // Uses the library index of the sound the active slot plays; anything below the factory count
    // is left alone.
    const int a = ctx.read([](app::Tavrin& hub) { return hub.slotSounds().librarySoundOf(hub.activeSlot); });
    if (a < synths::soundFactoryCount())
        return;
    // A second press within the wait, on the same sound, disarms first and then forgets the sound.
    // If a different sound was armed, this press arms the current one instead.
    if (clearArmed != 0 && clearArmedIndex == a) {
        stopTimer();
        timerCallback();
        ctx.act([a](app::Tavrin& hub) { hub.slotSounds().forgetUserSound(a); });
        return;
    }
    // The first press arms: the button shows SURE? as a toggled state, and the timer will disarm
    // it unless pressed again.
    clearArmed = 1;
    clearArmedIndex = a;
    clearBtn.setButtonText("SURE?");
    clearBtn.setToggleState(true, juce::dontSendNotification);
    clearBtn.repaint();
    startTimer(kClearWaitMs);
}

void SoundBrowser::timerCallback()
{
    // Called both by the timer and directly by clearSound and refresh, so it stops the timer
    // itself.
    stopTimer();
    clearArmed = 0;
    clearBtn.setButtonText({});
    clearBtn.setToggleState(false, juce::dontSendNotification);
    clearBtn.repaint();
}

} // namespace tv8::gui
