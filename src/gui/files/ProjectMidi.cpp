// MIDI file commands and drag-out: Export MIDI... and Import MIDI... with their choosers and
// reports, and the one-track part file a pill drag carries out of the window. The song is
// captured under the hub lock and rendered after it is released, so the run thread and MIDI
// input never wait for an offline render. Message thread.
#include "app/files/Files.h"
#include "gui/files/ProjectFiles.h"

#include <cstdio>

#include "gui/files/PrivateFolder.h"
#include "midi/MidiFile.h"
#include "model/SafeWrite.h"

namespace tv8::gui {

namespace {

// Builds the text from the byte count rather than from a terminator, so a std::string from the
// hub's reports (errors, track names, automation lines) converts in full even if it holds a zero
// byte.
juce::String fromUtf8(const std::string& s)
{
    return juce::String::fromUTF8(s.data(), static_cast<int>(s.size()));
}

// Part 0 gives "SLOT 1" and part 3 gives "SLOT 4"; any other value reads as a slot, so callers
// check the range first. The label also serves as the prefix that picks the track out of the
// rendered song.
juce::String partLabel(int part)
{
    return part == 4 ? juce::String("DRUMS") : "SLOT " + juce::String(part + 1);
}

// Every write checked: on a full disk the stream's buffered write fails unseen.
bool writeBytesDirectly(const juce::File& target, const std::string& bytes)
{
    return model::writeFileDirectly(target.getFullPathName().toStdString(), bytes);
}

// True when the parent already is a folder or could be made; JUCE's createDirectory also makes any
// missing folders above it.
bool makeParent(const juce::File& file)
{
    const juce::File folder = file.getParentDirectory();
    return folder.isDirectory() || folder.createDirectory().wasOk();
}

// Shown before every import, even when quiet is set.
const char* const kImportWarning =
    "The file replaces the music: ORIGINAL, CAPTURED and BUILD of all four slots and the drum patterns are "
    "cleared, then the file's parts go into ORIGINAL from P1. The sounds stay. Save the project first to keep "
    "what is there now.";

} // namespace

// Fixed to two decimals, then trailing zeros and a bare dot are dropped: 3.5 gives "3.50" then
// "3.5", 16.0 gives "16.00" then "16". The loop stops at the dot, so the zeros of "10.00" before
// the dot stay.
juce::String barsText(double bars)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", bars);
    std::string s(buf);
    if (s.find('.') != std::string::npos) {
        while (!s.empty() && s.back() == '0')
            s.pop_back();
        if (!s.empty() && s.back() == '.')
            s.pop_back();
    }
    return s;
}

// Always one decimal, trailing zero kept: 8 gives "8.0", 12.34 gives "12.3".
juce::String secondsText(double seconds)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.1f", seconds);
    return buf;
}

// Both callers take an empty result as failure and read the reason from info.error; on success
// info also carries the bar, second, note and hit counts used in their reports.
std::string ProjectFiles::renderSong(midi::MidiExportInfo& info)
{
    const project::Project record = ctx.read([](app::Tavrin& hub) { return hub.files().projectCapture(); });
    return app::Files::midiRender(record, &info);
}

// ------ Export

void ProjectFiles::exportMidiDialog()
{
    // Suggests "<project name>.mid" in the current file's folder, or in documents for untitled
    // work.
    choose("Export MIDI", startFolder().getChildFile(name() + ".mid"), "*.mid;*.midi",
           juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
               | juce::FileBrowserComponent::warnAboutOverwriting,
           [this](const juce::File& chosen) {
               // A name typed without a MIDI extension gets ".mid": "song" becomes "song.mid",
               // while "song.midi" is kept as it is.
               const juce::File file = chosen.hasFileExtension("mid;midi") ? chosen : chosen.withFileExtension("mid");
               // The chooser's overwrite warning only saw the name as typed.
               if (file != chosen && file.exists()) {
                   // The export runs only after "Replace"; "Cancel" drops it with nothing written.
                   ask(juce::MessageBoxIconType::QuestionIcon, "Replace " + file.getFileName() + "?",
                       file.getFullPathName() + " is there already. Replacing it loses what it holds.", "Replace",
                       "Cancel", [this, file] { exportMidi(file); });
                   return;
               }
               exportMidi(file);
           });
}

// Sets status on every path and shows a box unless quiet. Returns false when the render is empty
// or the write fails, and in both cases nothing is written.
bool ProjectFiles::exportMidi(const juce::File& file)
{
    app::Files::MidiExportInfo info;
    const std::string bytes = renderSong(info);
    if (bytes.empty()) {
        status = "MIDI not exported: " + fromUtf8(info.error);
        if (!quiet)
            showBox(juce::MessageBoxIconType::WarningIcon, "MIDI not exported", fromUtf8(info.error));
        return false;
    }
    // The parent is made first, so a path into a folder that does not exist yet can still be
    // written.
    if (!makeParent(file) || !writeBytesDirectly(file, bytes)) {
        status = "could not write " + file.getFullPathName();
        if (!quiet)
            showBox(juce::MessageBoxIconType::WarningIcon, "MIDI not exported",
                    "Could not write " + file.getFullPathName());
        return false;
    }

    juce::String message;
    // For example "song.mid: 16 bars, 32.0 s", then one line per slot and one for the drums.
    message << file.getFileName() << ": " << barsText(info.bars) << " bars, " << secondsText(info.seconds) << " s\n";
    for (int n = 0; n < 4; ++n)
        message << "SLOT " << (n + 1) << ": " << info.notes[static_cast<size_t>(n)] << " notes\n";
    message << "DRUMS: " << info.drumHits << " hits";
    // The CC section appears only when the render reported automation lines.
    if (!info.lines.empty()) {
        message << "\n\nAutomation as MIDI CC (" << info.ccEvents << " events) - give these to MIDI Learn:\n";
        for (const auto& line : info.lines)
            message << fromUtf8(line) << "\n";
    }
    // The status keeps the whole multi-line report behind "exported ".
    status = "exported " + message;
    if (!quiet)
        showBox(juce::MessageBoxIconType::InfoIcon, "MIDI exported", message);
    return true;
}

// ------ Part files and the drag

juce::File ProjectFiles::midiPartFile(int part)
{
    // Out-of-range parts give the empty file, so dragMidi starts no drag.
    if (part < 0 || part > 4)
        return {};
    app::Files::MidiExportInfo info;
    // The whole song is rendered and one track is taken out of it, so the part file shares the
    // full export's tempos, time signature and division.
    const std::string bytes = renderSong(info);
    if (bytes.empty()) {
        status = "MIDI not made: " + fromUtf8(info.error);
        return {};
    }
    const juce::String label = partLabel(part);
    const int count = part == 4 ? info.drumHits : info.notes[static_cast<size_t>(part)];
    // A slot with no notes, or drums with no hits, gives no file, and the status says so.
    if (count < 1) {
        status = label + " plays nothing";
        return {};
    }

    midi::File song;
    std::string error;
    // The rendered bytes are parsed back so that a single track can be copied out.
    if (!midi::read(bytes, song, error)) {
        status = "MIDI not made: " + fromUtf8(error);
        return {};
    }
    midi::File one;
    one.division = song.division;
    one.tempos = song.tempos;
    one.timeSigNum = song.timeSigNum;
    one.timeSigDen = song.timeSigDen;
    // Format 0 holds a single track, which is what the loop below copies in.
    one.format = 0;
    const std::string prefix = label.toStdString();
    // rfind with position 0 tests for a prefix; the first track named from "SLOT 2", say, is
    // taken.
    for (const auto& t : song.tracks)
        if (t.name.rfind(prefix, 0) == 0) {
            one.tracks.push_back(t);
            break;
        }
    if (one.tracks.empty()) {
        status = "MIDI not made: no " + label + " track";
        return {};
    }

    // The name comes from the project and the track, so dragging the same part again rewrites the
    // same file.
    const juce::File folder = juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("Tavrin 8 MIDI");
    const juce::File file =
        folder.getChildFile(juce::File::createLegalFileName(name() + " - " + fromUtf8(one.tracks[0].name)) + ".mid");
    // The folder has a known name in the shared temporary folder: it must be ours alone, or
    // a link planted there by someone else would steer the write.
    if (!makePrivateFolder(folder) || !writeBytesDirectly(file, midi::write(one))) {
        status = "could not write " + file.getFullPathName();
        return {};
    }
    // For example "drag Song - SLOT 1.mid: 42 notes".
    status = "drag " + file.getFileName() + ": " + juce::String(count) + (part == 4 ? " hits" : " notes");
    return file;
}

void ProjectFiles::dragMidi(int part, juce::Component& source)
{
    const juce::File file = midiPartFile(part);
    // An empty file means no part file was made, and midiPartFile has already put the reason in
    // status.
    if (file != juce::File())
        startDrag(file, source);
}

// ------ Import

void ProjectFiles::importMidiDialog()
{
    // Starts in documents instead of the project's folder and accepts four extensions.
    choose("Import MIDI", juce::File::getSpecialLocation(juce::File::userDocumentsDirectory),
           "*.mid;*.midi;*.smf;*.kar", juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
           [this](const juce::File& file) {
               // Asked whatever quiet says: it replaces the music.
               ask(juce::MessageBoxIconType::QuestionIcon, "Import MIDI", kImportWarning, "Import", "Cancel",
                   [this, file] { importMidi(file); });
           });
}

bool ProjectFiles::importMidi(const juce::File& file)
{
    juce::MemoryBlock data;
    // The file is read whole before the hub lock is taken, so the lock is not held during the disk
    // read.
    if (!file.existsAsFile() || !file.loadFileAsData(data)) {
        status = "not found: " + file.getFullPathName();
        if (!quiet)
            showBox(juce::MessageBoxIconType::WarningIcon, "MIDI not imported", "Could not read " + file.getFullPathName());
        return false;
    }
    const app::Files::MidiImportInfo info = ctx.act([&data](app::Tavrin& hub) {
        return hub.files().midiImport(std::string(static_cast<const char*>(data.getData()), data.getSize()));
    });
    // The import replaces the music, so the window title's changed mark is checked again.
    updateTitle();

    juce::String message;
    if (info.ok) {
        // "1 pattern" versus "3 patterns", followed by the tempo the file gave.
        message << file.getFileName() << ": " << info.patterns << (info.patterns == 1 ? " pattern" : " patterns") << ", "
                << juce::String(info.tempo) << " BPM\n";
        for (const auto& line : info.lines)
            message << "- " << fromUtf8(line) << "\n";
    } else {
        message = fromUtf8(info.error);
    }
    status = (info.ok ? "imported " : "MIDI not imported: ") + message;
    if (!quiet)
        showBox(info.ok ? juce::MessageBoxIconType::InfoIcon : juce::MessageBoxIconType::WarningIcon,
                info.ok ? "MIDI imported" : "MIDI not imported", message);
    return info.ok;
}

} // namespace tv8::gui
