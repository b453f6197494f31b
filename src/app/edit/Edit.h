#pragma once
// The editors: steps and notes of a pattern, the pattern fields and the KEY, the piano roll
// and VEL strip with SCALE TO GRID, baking DIV into every slot, and the clipboards. Owns the
// KEY, the clipboards, the roll's selected note, gestures and UNDO SCALE record, and the last
// bake report; the patterns themselves, the shown list and the selection are reached through
// the hub. Owned by the hub (Tavrin::edit()); every call runs with the hub's lock held.
// What other features share with the editors sits below them: the note primitives in
// app/base/PatternNotes.h, the bakes and the overlap cleaner in app/base/Bake.h, and the
// harmonic context a pattern is varied against on the hub (Hub::chContextOf).
#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "model/Json.h"
#include "model/Pattern.h"

namespace tv8::app {

class Hub;
class Input;
class Selection;
class Transport;

class Edit {
public:
    // A copy of one pattern's music and settings.
    struct PatternClip {
        std::array<double, 16> steps{};
        std::array<double, 16> velocities{};
        std::array<bool, 16> accents{};
        std::array<bool, 16> slides{};
        std::vector<std::shared_ptr<tv8::model::Note>> notes;
        tv8::json::Value settings;
        std::vector<std::pair<std::string, tv8::model::AutoLaneData>> automation;
    };
    // The roll gesture in progress (the piano roll fills it); while present, the shown
    // pattern stays the one the gesture started on.
    struct RollGesture {
        double num = 1;
        std::string mode;
        std::shared_ptr<tv8::model::Note> note;
        double s0 = 0;
        double p0 = 0;
    };
    // One note as the roll draws it: a copy of what the lens plays and the written note
    // it comes from.
    struct RollNote {
        tv8::model::Note note;
        std::shared_ptr<tv8::model::Note> source;
        bool muted = false; // DENSITY leaves it out
    };
    // What UNDO SCALE needs; the pattern is held weakly so a replaced one is not kept alive.
    struct FitUndo {
        std::weak_ptr<tv8::model::Pattern> pattern;
        std::vector<tv8::model::Note> before;
        std::vector<tv8::model::Note> after;
    };
    // A drag on the VEL strip.
    struct VelGesture {
        std::shared_ptr<tv8::model::Pattern> pattern;
        bool active = false;
    };

    Edit(Hub& hub, Transport& transport, Selection& selection, Input& input);
    Edit(const Edit&) = delete;
    Edit& operator=(const Edit&) = delete;

    // ------ What the views and the files read
    double keyRoot() const { return keyRootPc; }
    double keyScale() const { return keyScaleIndex; }
    const std::optional<PatternClip>& clipboard() const { return patternClip; }
    const std::optional<RollGesture>& rollGesture() const { return gesture; }
    // The roll's selected note; may be empty.
    const std::shared_ptr<tv8::model::Note>& rollNote() const { return selectedNote; }
    // Steps; a value that is not above 0 draws 1.
    double newNoteLen() const { return noteLen; }
    const std::optional<VelGesture>& velGesture() const { return velDrag; }
    const std::optional<FitUndo>& fitUndo() const { return fitRecord; }
    // One line per pattern tv8BakeDivAll changed.
    const std::vector<std::string>& bakeReport() const { return bakeLines; }

    // ------ Putting state in place where no command does: the KEY as a session or project
    // holds it (no check, no redraw), the selected note (null selects none, as an edit that
    // replaces the notes must), a gesture or clipboard as a caller left it, and the work in
    // hand forgotten.
    void putKey(double root, double scale);
    void setRollNote(std::shared_ptr<tv8::model::Note> note) { selectedNote = std::move(note); }
    void putRollGesture(RollGesture g) { gesture = std::move(g); }
    void putClipboard(PatternClip clip) { patternClip = std::move(clip); }
    void forgetClipboards();
    // The roll's selected note and its and the VEL strip's gestures.
    void forgetGestures();

    // ------ Steps and notes of a pattern (src/app/edit/EditSteps.cpp; the note primitives
    // patNotes, tv8PutNote and tv8ReplaceStep are free functions in app/base/PatternNotes.h)
    void tv8NotesFromSteps(tv8::model::Pattern& pattern);
    void tv8ConvertAllSteps();
    void putNote(int slot, int patternNumber, const tv8::model::Note& note);

    // ------ Pattern field editing and the KEY (src/app/edit/EditFields.cpp)
    // The edited pattern is the selected pattern of the selected slot's shown list; when
    // the selected pattern or step names none, the edits do nothing.
    // Field name -> {low, high} of stepping.
    static const std::map<std::string, std::pair<double, double>>& BOUNDS();
    static double getFieldValue(const tv8::model::Pattern& pattern, const std::string& name);
    static void setFieldValue(tv8::model::Pattern& pattern, const std::string& name, double value);
    void bumpField(const std::string& name, double delta);
    bool keyOn() const;
    std::vector<double> keyPcsOf(const tv8::model::Pattern& pattern) const;
    double inKey(const tv8::model::Pattern& pattern, double pitch) const;
    void setKey(double root, double scale);
    void setScale(double scale);
    void setSelectedStepValue(double value);

    // ------ Piano roll and VEL strip (src/app/edit/EditRoll.cpp); roll view and SCALE TO GRID
    // (src/app/edit/EditRollFit.cpp). All act on the shown pattern (rollSeqPtr).
    void setNewNoteLen(double steps);
    // 2: draw, move and stretch; 1: only move existing notes (ORIGINAL shown, REC off).
    int rollMouseMay();
    bool rollDivOn();
    double rollGrid(const tv8::model::Note* note);
    double rollSnapIn(const tv8::model::Pattern& pattern, double pitch, int direction);
    // A press while a gesture runs ends that gesture first. A NaN time or pitch on empty
    // space draws nothing.
    void rollPress(double time, double pitch, std::shared_ptr<tv8::model::Note> note, bool stretch);
    void rollMoveBy(double dt, double dp);
    void rollSizeTo(double time);
    void rollRelease();
    void rollDeleteNote(const std::shared_ptr<tv8::model::Note>& note);
    void rollClear();
    // A pitch that is not finite or lies outside 0..127 after the offset plays nothing.
    void rollAudition(double pitch);
    void setEntryStep(double step);
    void velBegin();
    void velPaint(double step, double value);
    void velEnd();
    // Also shifts the pitches the pattern's lens and TWIST IT records hold, so that an undo
    // or recall after it does not sound transposed.
    void applyNoteOffset();
    void rollEdited();
    void setVoicing(bool single);
    std::shared_ptr<tv8::model::Note> rollAddNote(double time, double pitch, double grid);
    void rollRemoveNote(const std::shared_ptr<tv8::model::Note>& note);
    std::vector<RollNote> rollShown();
    int rollOffKey();
    void rollFitKey();
    bool rollFitUndoable();
    void rollFitUndo();

    // ------ Baking DIV into every pattern of every slot (src/app/edit/EditBake.cpp; the
    // bakes of one pattern are free functions in app/base/Bake.h)
    void tv8BakeDivAll();

    // ------ Clipboards (src/app/edit/EditClipboard.cpp)
    // The edited pattern is pattern editingSeq of the shown list; when that names none, the
    // operations on it do nothing.
    PatternClip clipOf(tv8::model::Pattern& pattern);
    // One lens undo step, then the clip's automation; direction forward and PROB 100.
    void pasteClipInto(const PatternClip& clip, tv8::model::Pattern& pattern);
    // Pattern numbers outside 1..16 of the shown list do nothing.
    void pasteClipInto(const PatternClip& clip, double patternNumber);
    void seqCopy();
    // Into every pattern 1..16 of the selection; nothing while CAPTURED is shown.
    void seqPaste();
    // False when there is no edited pattern.
    bool copyPatternToAll();
    void tfInvert();
    void tfRetro();
    void tfRandomize();
    // Empties the present drum lanes of the edited pattern number in slot 1's ORIGINAL.
    void tfClearDrums();

private:
    Hub& hub;
    Transport& transport;
    Selection& selection;
    Input& input;
    double keyRootPc = 0;     // the KEY's root, a pitch class 0..11
    double keyScaleIndex = 0; // the KEY's scale; 0 or any other number off the table: no KEY
    std::optional<PatternClip> patternClip;
    std::optional<RollGesture> gesture;
    std::shared_ptr<tv8::model::Note> selectedNote;
    double noteLen = 1;
    std::optional<VelGesture> velDrag;
    std::optional<FitUndo> fitRecord;
    std::vector<std::string> bakeLines;
};

} // namespace tv8::app
