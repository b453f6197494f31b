#pragma once
// Files: the session document, clearing and resets, project capture and apply, MIDI import
// and export, and the state snapshot; with the project meta and the members of the last
// project put in place that the hub does not read, carried into the next save, and the
// session's hand-over to the runtime's writer. Everything else it reads and writes belongs to
// the other features and the slots, reached through the hub. Owned by the hub
// (Tavrin::files()); every call runs with the hub's lock held, except midiRender.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "midi/ExportRecords.h"
#include "model/Json.h"
#include "project/Meta.h"

namespace tv8::project {
struct Project;
struct Report;
namespace session {
struct Record;
}
} // namespace tv8::project

namespace tv8::app {

class Tavrin;

class Files {
public:
    explicit Files(Tavrin& hub);
    Files(const Files&) = delete;
    Files& operator=(const Files&) = delete;

    // ------ What the views, the runtime and the tests read
    // Project meta carried over from the last project put in place.
    const tv8::project::Meta& meta() const { return projectMeta; }
    const tv8::json::Value& projectExtensions() const { return carriedExtensions; }
    const tv8::json::Value& projectRandom() const { return carriedRandom; }
    // The runtime's hand-over to its writer thread; empty in private hubs.
    const std::function<void(tv8::json::Value)>& sessionWriter() const { return writer; }
    // Called under the hub's lock by whoever saves; an empty function saves into the store.
    void setSessionWriter(std::function<void(tv8::json::Value)> write) { writer = std::move(write); }
    // Only a project put in place sets the carried members; this puts them in place for a
    // caller that checks what a save or the factory record does with them.
    void setProjectExtensions(tv8::json::Value value) { carriedExtensions = std::move(value); }

    // ------ Session (src/app/files/FilesSession.cpp)
    static std::string sessionStoreKey();
    // The whole working state as one document; changes nothing.
    tv8::json::Value sessionToJson();
    // Nothing while applyingSounds; else to the writer, or to the store without one.
    void sessionSave();
    // False, nothing changed, unless an object with "v" >= 1 and four "slots". Members that
    // are missing or of the wrong kind keep the current value or take a stated default.
    // The whole document is read before anything is put in place.
    bool sessionFromJson(const tv8::json::Value& doc);
    // The reading half of sessionFromJson: fills out and changes nothing; false when refused.
    bool sessionRead(const tv8::json::Value& doc, tv8::project::session::Record& out);
    // The sound, voice, CHIP MODE and reverb of one slot object; slot outside 0..3: nothing.
    void slotSoundFromJson(int slot, const tv8::json::Value& element);
    bool sessionRestore();

    // ------ Clearing and resets (src/app/files/FilesClear.cpp)
    // The parts of the work a partial reset takes back to the factory set-up; the slot
    // parts apply to the active slot, or to all four with allSlots.
    struct ClearWhat {
        bool original = false;
        bool captured = false;
        bool build = false;
        bool automation = false;
        bool slotSound = false;
        bool drumPatterns = false;
        bool drumSound = false;
        bool allSlots = false;
    };
    void clearSome(const ClearWhat& what);
    // The whole work to the factory set-up, read from a throw-away hub; saves the session.
    void clearAll();
    // The kit's volume, voices, FM, chip and echo knobs from the source hub (read only).
    void clearDrumSoundFrom(Tavrin& source);
    // Drops the transient state of the work in hand: transport, recording, previews, sets,
    // the generator's state, clipboards, gestures and the stamp counter.
    void projectForget();

    // ------ MIDI import (src/app/files/FilesMidiImport.cpp)
    struct MidiImportInfo {
        bool ok = false;
        std::string error;              // why nothing was imported
        std::vector<std::string> lines; // what was placed, left out or changed
        int patterns = 0;               // the highest pattern filled, at least 1
        double tempo = 0;               // BPM after the import
    };
    // Replaces the music of the four slots and the drum patterns with the file's; sounds,
    // automation lanes, drum sounds and the mix stay. A file that cannot be read or holds
    // no notes changes nothing.
    MidiImportInfo midiImport(const std::string& bytes);

    // ------ Project capture and apply (src/app/files/FilesProject.cpp)
    // The live state as a project record; changes nothing.
    tv8::project::Project projectCapture();
    // Puts a record in place; the report says what was changed or left out.
    tv8::project::Report projectApply(const tv8::project::Project& project);
    // The default project: a capture of a fresh private hub, with the untitled meta.
    tv8::project::Project projectFactory();
    // Reads the text over the factory record and applies it; the reader's failures apply
    // nothing, and its warnings come before the apply's.
    tv8::project::Report projectOpen(const std::string& text);
    // Saving as the project `name` at time `now` (ISO text) by program `app`: the capture with
    // its meta stamped (created only once, the engine model versions current, no migration
    // source). The hub's own meta stays as it is until projectSaved hands it the stamped one
    // after the write: a save that fails changes nothing. The text of a record is
    // project::serialize's, made by the caller outside the hub lock.
    tv8::project::Project projectForSave(const std::string& name, const std::string& now, const std::string& app);
    void projectSaved(const tv8::project::Meta& stamped);

    // ------ MIDI export (src/app/files/FilesMidiExport.cpp)
    using MidiExportInfo = tv8::midi::MidiExportInfo;
    // One pass of the song, played on a private hub in virtual time, as the bytes of a
    // Standard MIDI File; empty bytes with info->error set when nothing could be played.
    // `info` may be null. Capture and render in one call.
    std::string midiExport(MidiExportInfo* info);
    // The render alone: a function of the captured record that touches no live hub and
    // takes no lock but its private hub's, so the caller holds the live lock only for the
    // capture. An empty `random` gives the private hub its default source.
    static std::string midiRender(const tv8::project::Project& project, MidiExportInfo* info,
                                  std::function<double()> random = {});

    // ------ State snapshot (src/app/files/FilesSnapshot.cpp)
    // One area of the state as JSON for inspection: "transport", "song", "song0".."song3",
    // "sets0".."sets3", "gen", "roll", "editor", "drums" or "storage"; null for any other.
    // Reading "roll" may switch the roll's pattern to its note list; nothing else changes.
    tv8::json::Value snapshot(const std::string& area);

private:
    Tavrin& hub;
    tv8::project::Meta projectMeta;
    tv8::json::Value carriedExtensions = tv8::json::objectValue();
    tv8::json::Value carriedRandom = tv8::json::objectValue();
    std::function<void(tv8::json::Value)> writer;
};

} // namespace tv8::app
