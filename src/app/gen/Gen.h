#pragma once
// The idea generator: the preview overlay the transport plays while it is engaged, the
// generator's state (made on demand by genEnsure), the idea as last read, the panel's
// commands, CONVERT with its one level of undo, and the plain view model the panel draws
// from. Owned by the hub (Tavrin::gen()); every call runs with the hub's lock held.
#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/genmath/GenRecords.h"
#include "model/Json.h"
#include "model/Pattern.h"

namespace tv8::app {

class Hub;
class Input;
class Mix;
class Transport;

class Gen {
public:
    using GenVariation = gen::GenVariation;

    // The generator's preview overlay: while engaged the transport plays these lists.
    struct GenPreview {
        std::array<tv8::model::PatternRow, 4> songs;
        tv8::model::PatternRow drums;
        int bars = 1; // patterns 1..bars play, then it wraps
    };

    // The panel's view model (src/app/gen/GenView.cpp): a plain copy of what the
    // generator panel shows, built under the hub lock.
    struct GenView {
        struct Cat {
            std::string key;
            std::string label;
            bool has = false;      // the idea has this part
            bool ticked = false;
            bool enabled = false;  // the tick box can be used
            int slot = -1;         // -1 none; 0 for drums and perc
            int first = 0;         // 1-based bars, 0 none
            int last = 0;
            std::vector<int> slots;
        };
        struct Var {
            bool simKnown = false;
            double sim = -1;       // similarity to the idea, -1 when not known
            std::vector<std::string> words;
            bool flipped = false;
            bool minor = false;
        };
        bool open = false;
        bool nothing = false;
        bool canGo = false;
        bool undoable = false;
        std::string status;
        int bars = 0;
        int selected = -1;
        int playing = -1;
        std::vector<Cat> cats; // empty until the idea was read
        std::vector<Var> vars;
    };

    Gen(Hub& hub, Transport& transport, Mix& mix, Input& input);
    Gen(const Gen&) = delete;
    Gen& operator=(const Gen&) = delete;
    ~Gen();

    // ------ What the transport, the slots, the files and the tests read. Without a state
    // (before genEnsure) each reads as a fresh state would.
    bool hasState() const { return genState != nullptr; }
    // Which state is in place: a new one after the files forget the work. Null without one.
    const void* stateId() const { return genState.get(); }
    bool isOpen() const { return cur().open; }
    const std::string& status() const { return cur().status; }
    bool nothing() const { return cur().nothing; }
    // Part ticks; a missing key is unticked.
    const std::map<std::string, bool>& dev() const { return cur().dev; }
    const std::vector<gen::VarPick>& vars() const { return cur().vars; }
    int selected() const { return cur().selected; }
    // -1 nothing, -2 the idea itself, else a variation index.
    int playing() const { return cur().playing; }
    bool previewPlaying() const { return cur().previewPlaying; }
    bool hasUndo() const { return cur().undo.has_value(); }
    double val() const { return cur().val; } // mood valence -1..1
    double en() const { return cur().en; }   // mood energy -1..1
    double key() const { return cur().key; }
    bool minor() const { return cur().minor; }
    bool keyKnown() const { return cur().keyKnown; }
    // The idea as last read; null until read.
    const gen::Proj* proj() const { return genProj.get(); }
    // The preview overlay; empty while the slots play their own lists.
    const std::optional<GenPreview>& overlay() const { return genPreview; }
    // The overlay's list for slot k (0..3) and its drum list, for the transport to play and
    // the editors to write into; null without an overlay.
    tv8::model::PatternRow* overlaySong(std::size_t k)
    {
        return genPreview && k < genPreview->songs.size() ? &genPreview->songs[k] : nullptr;
    }
    tv8::model::PatternRow* overlayDrums() { return genPreview ? &genPreview->drums : nullptr; }

    // ------ Putting state in place as it stands, for the tests, benches and tools that set
    // up a generator; each makes the state first where it writes into it.
    void putOpen(bool open);
    void putStatus(std::string status);
    void putDev(std::map<std::string, bool> dev);
    void putVars(std::vector<gen::VarPick> vars);
    void putSelected(int index);
    void putPlaying(int index);
    void putVal(double val);
    void putEn(double en);
    void putProj(std::shared_ptr<const gen::Proj> proj) { genProj = std::move(proj); }
    void putOverlay(std::optional<GenPreview> overlay) { genPreview = std::move(overlay); }
    // Drops the overlay, the state and the idea as read, as a project put in place does.
    void forget();

    // ------ State and mood settings (src/app/gen/GenState.cpp)
    void genEnsure();
    // Slider values -100..100, taken only while the generator is open.
    void genSetVal(double value);
    void genSetEn(double value);
    // {"val","en"}; 0 and 0 without a state, and never makes one.
    tv8::json::Value genSettingsJson() const;
    // Numbers are clamped to -1..1; other members are ignored. Makes the state if missing.
    void genSettingsFromJson(const tv8::json::Value& settings);

    // ------ Reading the idea (src/app/gen/GenRead.cpp)
    // The slots as they play and the drums, as a new Proj; changes nothing.
    std::unique_ptr<gen::Proj> genReadImpl();

    // ------ Candidate search (src/app/gen/GenRun.cpp)
    // One run over genProj: eight picks into genState, the key with them. Needs both.
    void genAllImpl();

    // ------ Preview overlay and CONVERT (src/app/gen/GenPreview.cpp)
    // Plays the variation in place of the slots from pattern 1; `index` becomes `playing`.
    void genPlayPreview(std::shared_ptr<GenVariation> variation, int index);
    void genStopPreview();
    // The overlay takes another variation's lists without touching the transport.
    void genSwapPreview(const GenVariation& variation);
    bool genPaint(bool stopped);
    // The idea itself as a variation: clones of what each slot plays, the drums as read.
    std::shared_ptr<GenVariation> genSeedPreview();
    void genConvert(const GenVariation& variation);
    void genUndoConvert();

    // ------ Commands (src/app/gen/GenCommands.cpp)
    // Each makes the state first; the panel commands act only while the generator is open.
    // Reads the idea into genProj.
    void genSetProj();
    // OPEN: stops any preview, disarms REC, reads the idea and ticks the parts it lacks.
    void genOpen();
    // CLOSE: when open, stops any preview, marks the generator closed and redraws.
    void genClose();
    // Ticks one category; refused for a part with neither content nor slot, for an idea
    // without bars, and for a key that names no category.
    void genSetDev(const std::string& key, bool on);
    // GENERATE may run; never makes the state.
    bool genCanGo() const;
    // GENERATE: reads the idea again and keeps eight variations; a variation that was
    // previewing restarts on the selected one of the new list.
    void genGo();
    // PLAY SEED: the idea as last read plays through the overlay.
    void genSeed();
    // STOP: only while previewPlaying is set.
    void genStop();
    // A click on a variation: selects it, and takes over a running variation preview in place.
    void genSelect(int index);
    // A double-click: selects and plays the variation from the top.
    void genPlayVar(int index);
    void genPlay();
    // CONVERT of the selected variation, and its one level of undo.
    void genConvertClick();
    void genUndoClick();

    // ------ View model (src/app/gen/GenView.cpp)
    // Makes the state when missing; otherwise changes nothing.
    GenView genView();

    // ------ Snapshot (src/app/gen/GenSnapshot.cpp)
    // The kept variations with notes and drum steps; makes the state if missing.
    tv8::json::Value genSnapshot();

private:
    // The generator's state; made on demand by genEnsure.
    struct GenState {
        // What CONVERT leaves for UNDO CONVERT.
        struct Undo {
            std::array<tv8::model::PatternRow, 4> song; // JSON-level copies of ORIGINAL
            std::array<std::optional<std::pair<std::string, std::string>>, 4> sets; // source, view
        };
        std::map<std::string, bool> dev; // part ticks; a missing key is unticked
        std::vector<gen::VarPick> vars;
        int selected = -1;
        int playing = -1; // -1 nothing, -2 the idea itself, else a variation index
        std::optional<Undo> undo;
        double val = 0; // mood valence -1..1
        double en = 0;  // mood energy -1..1
        bool open = false;
        std::string status;
        bool nothing = false;
        double key = 0;
        bool minor = false;
        bool keyKnown = false;
        bool previewPlaying = false;
    };

    // The state, or a fresh one's values while there is none.
    const GenState& cur() const;

    Hub& hub;
    Transport& transport;
    Mix& mix;
    Input& input;
    // The generator's preview overlay (src/app/gen/GenPreview.cpp).
    std::optional<GenPreview> genPreview;
    std::unique_ptr<GenState> genState; // empty until genEnsure
    std::shared_ptr<const gen::Proj> genProj; // the idea as last read
};

} // namespace tv8::app
