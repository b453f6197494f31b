#pragma once
// An automation timeline on the AudioParam model: set-value events, linear and
// exponential ramps, target approaches, value curves and cancellation, read per
// frame (a-rate) or once per quantum (k-rate). The editing side schedules under
// the timeline's mutex; the audio side only tries that mutex and, when it is
// busy, keeps the previous value for the quantum.
#include "audio/RenderClock.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace tv8 {

class AudioParam {
public:
    enum class Rate : int { KRate = 0, ARate = 1 };

    enum class EventType : int {
        SetValue = 0,
        LinearRamp = 1,
        ExponentialRamp = 2,
        SetTarget = 3,
        ValueCurve = 4,
        CurveEnd = 5,
        CancelValues = 6,
    };

    struct Event {
        EventType type = EventType::SetValue;
        float value = 0.0f;
        double time = 0.0;
        float initialValue = 0.0f;
        double timeConstant = 0.0;
        double duration = 0.0;
        std::vector<float> curve;
        double curvePointsPerSecond = 0.0;
        float curveEndValue = 0.0f;
        std::unique_ptr<Event> savedEvent;
        bool hasCancelledValue = false;
        bool needsTimeClamp = false;

        Event() = default;
        Event(const Event& o);
        Event& operator=(const Event& o);
        Event(Event&&) noexcept = default;
        Event& operator=(Event&&) noexcept = default;
    };

    // Selects the four-frame block forms of ramps, approaches and curves.
    static constexpr bool x86Paths = true;

    AudioParam(const RenderClock& clock, float defaultValue, float minValue, float maxValue, Rate rate);

    // Editing side.
    void setValue(float v);
    void setValueAtTime(float v, double t);
    void linearRampToValueAtTime(float v, double t);
    void exponentialRampToValueAtTime(float v, double t);
    void setTargetAtTime(float target, double t, double timeConstant);
    void setValueCurveAtTime(const std::vector<float>& curve, double t, double duration);
    void cancelScheduledValues(double t);
    void cancelAndHoldAtTime(double t);
    void setIntrinsic(float v);

    // Audio side, given the frame at which the quantum starts.
    bool hasSampleAccurateValues(std::uint64_t frame, int frames);
    float kValue(std::uint64_t frame);
    void aValues(std::uint64_t frame, float* values, int frames);
    // The engine of both reads; the caller holds the mutex.
    void valuesForFrameRangeImpl(std::uint64_t startFrame, std::uint64_t endFrame, float defaultValue,
                                 float* values, int count, double controlRate);

    float defaultValue() const { return def; }
    float minValue() const { return lo; }
    float maxValue() const { return hi; }
    Rate rate() const { return rt; }
    float intrinsicValue() const { return intrinsic.load(std::memory_order_relaxed); }
    float lastComputedValue() const { return lastComputed; }
    std::mutex& mutex() { return mtx; }
    // The event list, for tests and diagnostics; the caller holds the mutex.
    const std::vector<Event>& events() const { return list; }

private:
    float clampValue(float v) const { return v < lo ? lo : (hi < v ? hi : v); }
    bool insert(Event e);
    void clampNewEvents(double now);
    bool isCurrent(std::size_t i, std::uint64_t f, double sr) const;
    void removeOldEvents(std::size_t k);
    // Under the mutex, after a read at frame: notes whether every later read
    // gives the intrinsic value until the editing side changes the list.
    void noteHeld(std::uint64_t frame);
    // True when the list is unchanged since noteHeld found it holding.
    bool holds(std::uint64_t frame) const
    {
        return held && frame >= heldFrom && edits.load(std::memory_order_acquire) == heldEdits;
    }

    const RenderClock& clock;
    float def;
    float lo;
    float hi;
    Rate rt;
    // Written by both sides; the audio side may write it without the mutex.
    std::atomic<float> intrinsic;
    std::vector<Event> list;
    bool newEvents = false;
    float lastComputed;
    // Bumped by the editing side, under the mutex, whenever it changes the list.
    std::atomic<std::uint64_t> edits{0};
    // Audio side only: the list was empty (heldEmpty) or held one settled
    // event at frame heldFrom, when edits read heldEdits. Time only moves on,
    // so such a list keeps answering the intrinsic value: reads skip the lock.
    bool held = false;
    bool heldEmpty = false;
    std::uint64_t heldFrom = 0;
    std::uint64_t heldEdits = 0;
    std::mutex mtx;
};

} // namespace tv8
