#pragma once

// The one interface through which the system plays and configures a synth
// engine. Parameters live outside the engine as normalised doubles keyed by
// string id; control threads store them lock-free and the audio side picks
// up what changed at the start of each render.

#include <atomic>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tv8::synths {

enum class ParamKind : int { Continuous = 0, Toggle = 1, Choice = 2 };

struct ParamDesc {
    std::string id;
    std::string group;
    std::string label;
    ParamKind kind = ParamKind::Continuous;
    double defaultValue = 0.0;
    std::vector<std::string> choiceLabels;
    std::vector<double> choiceValues;
    int engineParam = 0;
};

// The value a row would store: the nearest choice (ties to the earlier one,
// NaN to the first) for toggles and choices, otherwise clamped to 0..1.
double snap(const ParamDesc& row, double value);

// Index of the choice value nearest to value, ties to the lower index; 0 when
// the row has fewer than two choice values. Ignores the row's kind.
int choiceIndex(const ParamDesc& row, double value);

// Row builders for the adapters' tables. Defaults are stored as given; init
// snaps them. The trailing doubles of toggle do not change the row.
inline ParamDesc choice(const char* id, const char* group, const char* label, int engineParam,
                        double defaultValue, std::vector<std::string> labels,
                        std::vector<double> values)
{
    ParamDesc d;
    d.id = id;
    d.group = group;
    d.label = label;
    d.kind = ParamKind::Choice;
    d.defaultValue = defaultValue;
    d.choiceLabels = std::move(labels);
    d.choiceValues = std::move(values);
    d.engineParam = engineParam;
    return d;
}

inline ParamDesc toggle(const char* id, const char* group, const char* label, int engineParam,
                        double defaultValue, double = 0.0, double = 1.0)
{
    ParamDesc d;
    d.id = id;
    d.group = group;
    d.label = label;
    d.kind = ParamKind::Toggle;
    d.defaultValue = defaultValue;
    d.choiceLabels = {"Off", "On"};
    d.choiceValues = {0.0, 1.0};
    d.engineParam = engineParam;
    return d;
}

// engineParam of the trim row that init appends to every table.
constexpr int kTrimEngineParam = -900;

class SynthEngine {
public:
    SynthEngine() = default;
    virtual ~SynthEngine();
    SynthEngine(const SynthEngine&) = delete;
    SynthEngine& operator=(const SynthEngine&) = delete;

    virtual const char* id() const = 0;
    virtual const char* name() const = 0;
    // Brings the engine to its fresh state for the rate. Again at the same rate
    // with a block not above the last one, it gives that same state in the
    // storage it already has and allocates nothing: the slot host's output
    // guard calls it on the rendering thread.
    virtual void prepare(double sampleRate, int maxBlock) = 0;
    virtual void noteOn(int note, int velocity) = 0;
    virtual void noteOff(int note) = 0;
    virtual void pitchBend(int value) = 0;
    virtual void allNotesOff() = 0;
    virtual void setTempo(double bpm) = 0;
    // Hands the value of table row index to the wrapped engine (audio side).
    virtual void apply(int index, double value01) = 0;
    // Renders frames samples into both buffers, overwriting them.
    virtual void process(float* left, float* right, int frames) = 0;

    // Voices rendered apart, on several threads. An engine that can records a
    // quantum between beginParts and endParts: its renders keep the spans and
    // the voices' events in order instead of rendering. Each part (a group of
    // voices) then renders on any thread, once, and finishParts sums the
    // voices in a fixed order into the spans' buffers and runs what comes
    // after the sum: the samples are those of rendering as it goes.
    // Whether the engine would part a quantum starting now.
    virtual bool partsWanted() const { return false; }
    // Starts recording; false when the engine renders as it goes instead.
    virtual bool beginParts() { return false; }
    // Ends recording: the parts to render, 1..maxParts, or 0 when none.
    virtual int endParts(int maxParts)
    {
        (void)maxParts;
        return 0;
    }
    virtual void renderPart(int part) { (void)part; }
    virtual void finishParts() {}

    // Installs the table (appending the trim row) and resets the value storage.
    void init(std::vector<ParamDesc> table);

    int indexOf(const std::string& id) const;
    // Control side: store a value (snapped) and flag it for the next render.
    void set(const std::string& id, double value);
    void setIndex(int index, double value);
    double get(const std::string& id) const;
    void resetToDefaults();

    // Audio side.
    void applyAll();
    void take(int index, double value);
    void render(float* left, float* right, int frames);

    // Table in display order, trim row last; immutable after init.
    std::vector<ParamDesc> params;
    std::unique_ptr<std::atomic<double>[]> values;
    std::unique_ptr<std::atomic<bool>[]> dirty;
    std::atomic<bool> anyDirty{false};
    int trimIndex = -1;
    float trimGain = 1.0f;

    // The trim law: -24 dB at 0, unity at 0.5, +24 dB at 1.
    static float trimGainFor(double value01);

protected:
    // The shared push of one value: trim sets trimGain, other rows go to apply.
    void push(int index, double value);
    // The trim stage of render, also for spans an engine completes later.
    static void applyTrim(float* left, float* right, int frames, float gain);
    // Set by an engine while it records: render leaves the trim to it.
    bool recordingParts = false;
};

} // namespace tv8::synths
