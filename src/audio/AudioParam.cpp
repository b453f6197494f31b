/*
 * Keeps a parameter's automation as a time-sorted list of events and turns it into per-frame or
 * per-quantum values. The editing calls lock the mutex, validate and insert events through insert,
 * and bump the edit counter; each inserted event is flagged so the audio side can later pull its
 * time up to the render time. The audio-side reads (kValue, aValues, hasSampleAccurateValues) only
 * try the lock: when it is busy they answer from the intrinsic value, and when the timeline is
 * settled noteHeld records that, so later reads can answer through holds without locking.
 * valuesForFrameRangeImpl walks the events one segment at a time, fills the buffer and drops
 * events already passed.
 */
#include "audio/AudioParam.h"

#include "audio/GlibcMath.h"

#include <algorithm>
#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tv8 {

namespace {

// e^-10 in single precision: a target approach closer than this has arrived.
constexpr float kSetTargetThreshold = 4.539993e-05f;
// A linear ramp whose span is at or below this gets a slope factor of zero, so it writes its start
// value instead of dividing by a vanishing span.
constexpr double kSmallestNormalFloat = 1.1754943508222875e-38;

// Three ways an approach counts as arrived: more than ten time constants after its start (for
// example t1 = 1 s and tc = 0.1 s converge once x passes 2.0 s), a zero target with |v| under the
// threshold, or a nonzero target whose distance is under the threshold relative to |v|.
bool hasConverged(float v, float target, double x, double t1, double tc)
{
    if (x > t1 + 10.0 * tc)
        return true;
    if (target == 0.0f && std::fabs(v) < kSetTargetThreshold)
        return true;
    if (target != 0.0f && std::fabs(target - v) < std::fabs(v) * kSetTargetThreshold)
        return true;
    return false;
}

// The fraction of the remaining distance covered per control step, 1 - e^(-1/(tc*rate)). kValue
// passes sr/128, one step per quantum, and aValues passes sr, one step per frame; for tc = 0.01 s
// at 48000 the fraction is about 0.00208.
float discreteTimeConstant(double tc, double controlRate)
{
    return static_cast<float>(1.0 - tv8::glibc_exp(-1.0 / (tc * controlRate)));
}

// Writes v into [from, to); when to is at or below from it writes nothing.
void fill(float* values, int from, int to, float v)
{
    int i = from;
#if defined(__SSE2__)
    // Four copies per store: a settled parameter fills whole quanta.
    const __m128 four = _mm_set1_ps(v);
    for (; i + 4 <= to; i += 4)
        _mm_storeu_ps(values + i, four);
#endif
    for (; i < to; ++i)
        values[i] = v;
}

// Maps t to a position along the n - 1 intervals of the curve and interpolates linearly. Before
// the start the index clamps to 0, and past the end to n - 1 with the fraction capped at 1. For
// example n = 5, duration 2 s and t one second in give position 2, so the result is curve[2]. It
// needs n >= 2 and duration > 0, which setValueCurveAtTime enforces.
float curveValueAt(const AudioParam::Event& e, double t)
{
    const std::size_t n = e.curve.size();
    const double position = (t - e.time) * static_cast<double>(n - 1) / e.duration;
    std::size_t i0 = n - 1;
    if (position < static_cast<double>(n - 1))
        i0 = static_cast<std::size_t>(std::max(position, 0.0));
    const std::size_t i1 = std::min(i0 + 1, n - 1);
    const double fraction = std::min(1.0, position - static_cast<double>(i0));
    const float c0 = e.curve[i0];
    const float c1 = e.curve[i1];
    return static_cast<float>(c0 + (c1 - c0) * fraction);
}

bool isRamp(AudioParam::EventType t)
{
    return t == AudioParam::EventType::LinearRamp || t == AudioParam::EventType::ExponentialRamp;
}

} // namespace

// savedEvent is deep-copied so that each copy owns its own saved ramp.
AudioParam::Event::Event(const Event& o)
    : type(o.type), value(o.value), time(o.time), initialValue(o.initialValue), timeConstant(o.timeConstant),
      duration(o.duration), curve(o.curve), curvePointsPerSecond(o.curvePointsPerSecond),
      curveEndValue(o.curveEndValue), savedEvent(o.savedEvent ? std::make_unique<Event>(*o.savedEvent) : nullptr),
      hasCancelledValue(o.hasCancelledValue), needsTimeClamp(o.needsTimeClamp)
{
}

// Copy-and-move, so the deep copy of savedEvent is done by the copy constructor.
AudioParam::Event& AudioParam::Event::operator=(const Event& o)
{
    if (this != &o) {
        Event copy(o);
        *this = std::move(copy);
    }
    return *this;
}

AudioParam::AudioParam(const RenderClock& c, float defaultValue, float minValue, float maxValue, Rate rate)
    : clock(c), def(defaultValue), lo(minValue), hi(maxValue), rt(rate), intrinsic(defaultValue),
      lastComputed(defaultValue)
{
}

// ---------------------------------------------------------------- editing side

bool AudioParam::insert(Event e)
{
    // Every caller holds mtx. A ramp needs a start point, so into an empty list it first inserts a
    // SetValue at the current time carrying the ramp's initialValue. That inner call sees an empty
    // list, so it always succeeds.
    if (list.empty() && isRamp(e.type)) {
        // The ramp starts from the value the parameter had when it was scheduled.
        Event start;
        start.type = EventType::SetValue;
        start.value = e.initialValue;
        start.time = clock.currentTime();
        insert(std::move(start));
    }
    // pos lands after every event at or before e.time, so events with equal times keep the order
    // they were scheduled in.
    std::size_t pos = 0;
    while (pos < list.size() && list[pos].time <= e.time)
        ++pos;

    // Nothing may start inside a value curve, and a curve may not cover anything.
    if (!list.empty()) {
        const bool isCurve = e.type == EventType::ValueCurve;
        const double s = e.time;
        const double end = e.time + e.duration;
        // Scans backwards from pos (or from the last event) and stops after checking the first
        // event strictly earlier than e. CurveEnd and CancelValues markers are skipped, so a
        // curve's own end marker never blocks it.
        for (std::size_t j = std::min(pos, list.size() - 1) + 1; j-- > 0;) {
            const Event& o = list[j];
            if (o.type == EventType::CurveEnd || o.type == EventType::CancelValues)
                continue;
            if (!isCurve) {
                // Any other event is rejected when it starts within [start, start + duration) of a
                // curve. An event exactly at a curve's end is accepted, which is how the CurveEnd
                // marker goes in.
                if (o.type == EventType::ValueCurve && o.time <= e.time && e.time < o.time + o.duration)
                    return false;
            } else {
                // A new curve is rejected when it overlaps another curve's span, or when any other
                // event lies strictly inside its own span.
                if (o.type == EventType::ValueCurve && o.time + o.duration > s && end > o.time)
                    return false;
                if (s < o.time && o.time < end)
                    return false;
            }
            if (o.time < e.time)
                break;
        }
    }
    // Times were taken from the clock when the event was edited. The audio side pulls them up to
    // the render time in clampNewEvents, which newEvents triggers.
    e.needsTimeClamp = true;
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(pos), std::move(e));
    newEvents = true;
    edits.fetch_add(1, std::memory_order_release);
    return true;
}

// Moves the intrinsic value at once (clamped) and also schedules the jump at the current time, so
// the timeline agrees with it.
void AudioParam::setValue(float v)
{
    std::lock_guard<std::mutex> lock(mtx);
    const float c = clampValue(v);
    intrinsic.store(c, std::memory_order_relaxed);
    Event e;
    e.type = EventType::SetValue;
    e.value = c;
    e.time = clock.currentTime();
    insert(std::move(e));
}

// Changes only the value readers fall back on (an empty list, or frames before the first event),
// with no event scheduled.
void AudioParam::setIntrinsic(float v)
{
    std::lock_guard<std::mutex> lock(mtx);
    intrinsic.store(clampValue(v), std::memory_order_relaxed);
}

void AudioParam::setValueAtTime(float v, double t)
{
    // The negated test rejects negative times and NaN alike. Times earlier than now are raised to
    // now.
    if (!(t >= 0.0))
        return;
    std::lock_guard<std::mutex> lock(mtx);
    Event e;
    e.type = EventType::SetValue;
    e.value = v;
    e.time = std::max(clock.currentTime(), t);
    insert(std::move(e));
}

void AudioParam::linearRampToValueAtTime(float v, double t)
{
    if (!(t >= 0.0))
        return;
    std::lock_guard<std::mutex> lock(mtx);
    Event e;
    e.type = EventType::LinearRamp;
    e.value = v;
    e.time = std::max(clock.currentTime(), t);
    // initialValue matters only when the list is empty, where insert turns it into the ramp's
    // start point.
    e.initialValue = intrinsic.load(std::memory_order_relaxed);
    insert(std::move(e));
}

void AudioParam::exponentialRampToValueAtTime(float v, double t)
{
    // A zero target is rejected here, since an exponential curve can never reach it.
    if (!(t >= 0.0) || v == 0.0f)
        return;
    std::lock_guard<std::mutex> lock(mtx);
    Event e;
    e.type = EventType::ExponentialRamp;
    e.value = v;
    e.time = std::max(clock.currentTime(), t);
    e.initialValue = intrinsic.load(std::memory_order_relaxed);
    insert(std::move(e));
}

void AudioParam::setTargetAtTime(float target, double t, double timeConstant)
{
    if (!(t >= 0.0) || !(timeConstant >= 0.0))
        return;
    std::lock_guard<std::mutex> lock(mtx);
    Event e;
    // A zero time constant becomes a plain jump at t.
    e.type = timeConstant == 0.0 ? EventType::SetValue : EventType::SetTarget;
    e.value = target;
    e.time = std::max(clock.currentTime(), t);
    e.timeConstant = timeConstant;
    insert(std::move(e));
}

void AudioParam::setValueCurveAtTime(const std::vector<float>& curve, double t, double duration)
{
    // At least two points and a positive duration are needed. For example, five points over 2 s
    // give curvePointsPerSecond = 2.
    if (!(t >= 0.0) || !(duration > 0.0) || curve.size() < 2)
        return;
    std::lock_guard<std::mutex> lock(mtx);
    Event e;
    e.type = EventType::ValueCurve;
    e.time = std::max(clock.currentTime(), t);
    e.duration = duration;
    e.curve = curve;
    e.curvePointsPerSecond = static_cast<double>(curve.size() - 1) / duration;
    e.curveEndValue = curve.back();
    const double endTime = e.time + duration;
    // The end marker is added only if the curve itself was accepted, and it holds the last point
    // after the curve ends.
    if (insert(std::move(e))) {
        Event end;
        end.type = EventType::CurveEnd;
        end.value = curve.back();
        end.time = endTime;
        insert(std::move(end));
    }
}

void AudioParam::cancelScheduledValues(double t)
{
    if (!(t >= 0.0))
        return;
    std::lock_guard<std::mutex> lock(mtx);
    // The counter moves even when nothing is erased.
    edits.fetch_add(1, std::memory_order_release);
    const double c = std::max(clock.currentTime(), t);
    // Erases from the first event at or after c, or from a curve still running at c, through the
    // end of the list; earlier events stay.
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Event& e = list[i];
        const bool runningCurve = e.type == EventType::ValueCurve && e.time <= c && c < e.time + e.duration;
        if (e.time >= c || runningCurve) {
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i), list.end());
            break;
        }
    }
}

void AudioParam::cancelAndHoldAtTime(double t)
{
    if (!(t >= 0.0))
        return;
    std::lock_guard<std::mutex> lock(mtx);
    edits.fetch_add(1, std::memory_order_release);
    const double c = std::max(clock.currentTime(), t);
    if (list.empty())
        return;
    std::size_t i = 0;
    // i becomes the first event after c. q steps back one place when the event before it is a
    // target approach or a curve, which may still be running at c.
    while (i < list.size() && list[i].time <= c)
        ++i;
    auto running = [](EventType type) { return type == EventType::SetTarget || type == EventType::ValueCurve; };
    std::size_t q = i;
    if (i > 0 && running(list[i - 1].type))
        q = i - 1;
    // Nothing lies after c and nothing is still running, so there is nothing to cut.
    if (i == list.size() && q == i)
        return;

    // The replacement events are built in created before the erase, because held refers into the
    // list. Every case then erases from pos and re-inserts the replacements through insert.
    std::size_t pos = q;
    std::vector<Event> created;
    const Event& held = list[q];
    switch (held.type) {
    case EventType::LinearRamp:
    // A ramp ending after c is replaced by a CancelValues at c that keeps a copy of the ramp. The
    // renderer later works out the ramp's value at c from that copy.
    case EventType::ExponentialRamp: {
        Event cancel;
        cancel.type = EventType::CancelValues;
        cancel.time = c;
        cancel.savedEvent = std::make_unique<Event>(held);
        created.push_back(std::move(cancel));
        break;
    }
    // A started approach is kept, and a CancelValues at c after it holds whatever value the
    // approach has reached by then.
    case EventType::SetTarget:
        if (held.time <= c) {
            pos = q + 1;
            Event cancel;
            cancel.type = EventType::CancelValues;
            cancel.time = c;
            created.push_back(std::move(cancel));
        }
        break;
    case EventType::ValueCurve:
        if (held.time <= c) {
            // A curve already finished by c is kept whole. A running one is cut to end at c, with
            // the value at c held by a SetValue.
            if (c >= held.time + held.duration) {
                pos = q + 1;
            } else {
                Event cut(held);
                cut.duration = c - held.time;
                cut.curveEndValue = curveValueAt(held, c);
                Event hold;
                hold.type = EventType::SetValue;
                hold.value = cut.curveEndValue;
                hold.time = cut.time + cut.duration;
                created.push_back(std::move(cut));
                created.push_back(std::move(hold));
            }
        }
        break;
    default:
        break;
    }
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(pos), list.end());
    for (Event& e : created)
        insert(std::move(e));
}

// ---------------------------------------------------------------- audio side

void AudioParam::noteHeld(std::uint64_t frame)
{
    // Called after each locked read. It marks the timeline as held either when the list is empty,
    // or when one lone plain event lies more than 192 frames in the past with no unclamped edits.
    // For example, at 48000 Hz with the event at 1.0 s, that means from frame 48193 on.
    held = false;
    if (list.empty()) {
        heldEmpty = true;
    } else {
        // One event alone, all in the past: the settled reads below answer the
        // intrinsic value. A target approach answers its target, and a curve
        // (or approach) changes what hasSampleAccurateValues says, so neither holds.
        const Event& e = list[0];
        const double sr = clock.sampleRate;
        if (list.size() != 1 || newEvents || e.type == EventType::SetTarget || e.type == EventType::ValueCurve ||
            !(static_cast<double>(frame) / sr > e.time + 192.0 / sr))
            return;
        heldEmpty = false;
    }
    held = true;
    heldFrom = frame;
    // The frame and edit count are kept for holds(frame), which later reads ask before touching
    // the lock.
    heldEdits = edits.load(std::memory_order_relaxed);
}

bool AudioParam::hasSampleAccurateValues(std::uint64_t frame, int frames)
{
    if (holds(frame))
        return false;
    std::unique_lock<std::mutex> lock(mtx, std::try_to_lock);
    // A busy lock answers true, sending the caller to the per-frame path, which then fills the
    // intrinsic value.
    if (!lock.owns_lock())
        return true;
    if (list.empty())
        return false;
    const double sr = clock.sampleRate;
    const double start = static_cast<double>(frame) / sr;
    const double end = static_cast<double>(frame + static_cast<std::uint64_t>(frames)) / sr;
    const Event& first = list[0];
    // A set, approach or curve that starts after the block ends changes nothing inside it. A ramp
    // that starts later is excluded, because it is already ramping toward its time.
    if (first.time > end &&
        (first.type == EventType::SetValue || first.type == EventType::SetTarget || first.type == EventType::ValueCurve))
        return false;
    if (list.size() > 1)
        return true;
    // With a single event: an approach is per-frame once it has begun, a curve while it runs, and
    // anything else while its time has not yet passed at the block start.
    switch (first.type) {
    case EventType::SetTarget:
        return first.time <= end;
    case EventType::ValueCurve:
        return first.time <= start && start < first.time + first.duration;
    default:
        return start <= first.time;
    }
}

float AudioParam::kValue(std::uint64_t frame)
{
    float v = intrinsic.load(std::memory_order_relaxed);
    // Held: the answer is the intrinsic value, and lastComputed mirrors it just as the locked path
    // would.
    if (holds(frame)) {
        // What the locked read below gives for such a list.
        if (!heldEmpty)
            lastComputed = v;
    } else {
        std::unique_lock<std::mutex> lock(mtx, std::try_to_lock);
        if (lock.owns_lock()) {
            const double sr = clock.sampleRate;
            // Only once the first event has been reached is one frame computed, at the control
            // rate sr/128; its result is read back through lastComputed.
            if (!list.empty() && list[0].time <= static_cast<double>(frame) / sr) {
                float one;
                valuesForFrameRangeImpl(frame, frame + 1, v, &one, 1, sr / 128.0);
                v = lastComputed;
            }
            noteHeld(frame);
        }
    }
    // Clamps and stores the answer back, so the intrinsic value follows the automation from one
    // quantum to the next.
    v = clampValue(v);
    intrinsic.store(v, std::memory_order_relaxed);
    return v;
}

void AudioParam::aValues(std::uint64_t frame, float* values, int frames)
{
    if (holds(frame)) {
        // The locked read fills the intrinsic value and clamps each copy: clamp once.
        const float v = intrinsic.load(std::memory_order_relaxed);
        const float c = clampValue(v);
        fill(values, 0, frames, c);
        // lastComputed keeps the unclamped value, as the locked path would record it before
        // clamping.
        lastComputed = v;
        if (frames > 0)
            intrinsic.store(c, std::memory_order_relaxed);
        return;
    }
    std::unique_lock<std::mutex> lock(mtx, std::try_to_lock);
    // Busy lock: the intrinsic value is used for the whole block and no state changes.
    if (!lock.owns_lock()) {
        fill(values, 0, frames, clampValue(intrinsic.load(std::memory_order_relaxed)));
        return;
    }
    // The control rate is sr here, so approaches step once per frame. The last clamped value
    // becomes the new intrinsic.
    valuesForFrameRangeImpl(frame, frame + static_cast<std::uint64_t>(frames), intrinsic.load(std::memory_order_relaxed),
                            values, frames, clock.sampleRate);
    for (int i = 0; i < frames; ++i)
        values[i] = clampValue(values[i]);
    if (frames > 0)
        intrinsic.store(values[frames - 1], std::memory_order_relaxed);
    noteHeld(frame);
}

void AudioParam::clampNewEvents(double now)
{
    bool changed = false;
    // Each event is looked at once, on the first render after its insertion.
    for (Event& e : list) {
        if (!e.needsTimeClamp)
            continue;
        e.needsTimeClamp = false;
        if (e.time < now) {
            e.time = now;
            changed = true;
        }
    }
    // Pulling times up can break the order, so the list is re-sorted only when some time changed,
    // keeping equal times in schedule order.
    if (changed) {
        // Insertion sort: stable, and it needs no buffer on the audio side.
        for (std::size_t i = 1; i < list.size(); ++i) {
            std::size_t j = i;
            while (j > 0 && list[j - 1].time > list[j].time) {
                std::swap(list[j - 1], list[j]);
                --j;
            }
        }
    }
    newEvents = false;
}

// Event i governs frame f when it is the last event, or when its successor's time is not yet past
// at f. A SetValue or CurveEnd also governs the one frame its own time falls in, so a jump
// followed at once by another event is still written there. For example, at sr 48000 a SetValue at
// 99.5 frames still writes frame 100.
bool AudioParam::isCurrent(std::size_t i, std::uint64_t f, double sr) const
{
    if (i + 1 >= list.size())
        return true;
    const Event& e = list[i];
    const double frame = static_cast<double>(f);
    if (frame / sr <= list[i + 1].time)
        return true;
    if (e.type == EventType::SetValue || e.type == EventType::CurveEnd) {
        const double ef = e.time * sr;
        return ef <= frame && frame < ef + 1.0;
    }
    return false;
}

// Erases the first k events but always leaves at least one.
void AudioParam::removeOldEvents(std::size_t k)
{
    if (list.size() > 1)
        list.erase(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(std::min(k, list.size() - 1)));
}

void AudioParam::valuesForFrameRangeImpl(std::uint64_t startFrame, std::uint64_t endFrame, float defaultValue,
                                         float* values, int count, double controlRate)
{
    const double sr = clock.sampleRate;
    const double startD = static_cast<double>(startFrame);
    const double endD = static_cast<double>(endFrame);

    // This test runs before the times are clamped. No event before the range end means the whole
    // range is the default.
    if (list.empty() || list[0].time >= endD / sr) {
        fill(values, 0, count, defaultValue);
        lastComputed = defaultValue;
        return;
    }
    const double now = startD / sr;
    if (newEvents)
        clampNewEvents(now);

    // Every event in the past: hold what the timeline settled on.
    {
        const Event& last = list.back();
        // Settled: the last event lies more than 192 frames back. A target approach counts as
        // settled only once it has converged from the current value; then every event but the last
        // is dropped.
        if (now > last.time + 192.0 / sr) {
            bool settled = true;
            float value = defaultValue;
            if (last.type == EventType::SetTarget) {
                if (hasConverged(defaultValue, last.value, now, last.time, last.timeConstant))
                    value = last.value;
                else
                    settled = false;
            }
            if (settled) {
                fill(values, 0, count, value);
                removeOldEvents(list.size() - 1);
                lastComputed = value;
                return;
            }
        }
    }

    std::uint64_t f = startFrame;
    int w = 0;
    // Frames before the first event take the default, up to ceil of its frame time. For example,
    // an event at frame 10.2 leaves frames 0 to 10 at the default.
    if (list[0].time > now) {
        const double until = std::min(endD, std::ceil(list[0].time * sr)) - startD;
        const int n = static_cast<int>(std::max(0.0, std::min(static_cast<double>(count), until)));
        fill(values, 0, n, defaultValue);
        w = n;
        f = startFrame + static_cast<std::uint64_t>(n);
    }
    // v carries the running value from one segment into the next. lastSkipped records the latest
    // event found already past.
    float v = defaultValue;
    std::ptrdiff_t lastSkipped = -1;

    for (std::size_t i = 0; i < list.size() && w < count; ++i) {
        if (!isCurrent(i, f, sr)) {
            lastSkipped = static_cast<std::ptrdiff_t>(i);
            continue;
        }
        Event* e = &list[i];
        Event* next = i + 1 < list.size() ? &list[i + 1] : nullptr;
        const double frame = static_cast<double>(f);

        // A ramp after a target approach starts where the approach had got to.
        if (e->type == EventType::SetTarget && next && isRamp(next->type)) {
            // Unlike the approach itself, the hand-over uses the time
            // constant as scheduled, not rounded to single precision.
            const double tc = e->timeConstant;
            const double ef = e->time * sr;
            if (ef >= frame - 1.0 && ef <= frame)
                v = static_cast<float>(e->value + (v - e->value) * tv8::glibc_exp(-(frame / sr - e->time) / tc));
            else
                v = v + (e->value - v) * discreteTimeConstant(tc, controlRate);
            Event replacement;
            replacement.type = EventType::SetValue;
            replacement.value = v;
            replacement.time = frame / sr;
            *e = std::move(replacement);
        }

        const float y1 = e->value;
        const double t1 = e->time;
        float y2 = y1;
        // With no following event, the segment runs past the end of the range.
        double t2 = endD / sr + 1.0;
        EventType nextType = EventType::SetValue;
        bool hasNext = false;
        if (next) {
            y2 = next->value;
            t2 = next->time;
            nextType = next->type;
            hasNext = true;
        }

        // A cancel event that cut a ramp short ends that ramp at the cancel time.
        if (next && next->type == EventType::CancelValues && next->savedEvent &&
            (e->type == EventType::SetValue || isRamp(e->type) || e->type == EventType::CurveEnd ||
             e->type == EventType::CancelValues)) {
            const Event& saved = *next->savedEvent;
            nextType = saved.type;
            if (!next->hasCancelledValue) {
                if (saved.type == EventType::LinearRamp) {
                    y2 = static_cast<float>(y1 + static_cast<double>(saved.value - y1) * (t2 - t1) / (saved.time - t1));
                } else if (saved.type == EventType::ExponentialRamp) {
                    // Across a sign change or zero, the exponential value stays at y1.
                    const bool sameSign = (y1 > 0.0f && saved.value > 0.0f) || (y1 < 0.0f && saved.value < 0.0f);
                    if (sameSign)
                        y2 = static_cast<float>(y1 * tv8::glibc_pow(static_cast<double>(saved.value / y1),
                                                              (t2 - t1) / (saved.time - t1)));
                    else
                        y2 = y1;
                }
                next->value = y2;
                next->hasCancelledValue = true;
            } else {
                y2 = next->value;
            }
        }

        // The segment fills from w up to ceil of t2's frame, never before w and never past count.
        const double fillEnd = std::min(endD, std::ceil(t2 * sr)) - startD;
        const int limit = static_cast<int>(std::clamp(fillEnd, static_cast<double>(w), static_cast<double>(count)));

        if (hasNext && nextType == EventType::LinearRamp) {
            const double dt = t2 - t1;
            const float k = dt > kSmallestNormalFloat ? static_cast<float>(1.0 / dt) : 0.0f;
            const float delta = y2 - y1;
            const int w0 = w;
            if (x86Paths) {
                // Four lanes are seeded from per-lane times, and each lane then advances by one
                // increment per four frames. The leftover frames use the double-precision time
                // below.
                const int blocksEnd = w + ((limit - w) / 4) * 4;
                if (blocksEnd > w) {
                    const float step = static_cast<float>(1.0 / sr);
                    const float base = static_cast<float>(static_cast<double>(f) / sr - t1);
                    const float slope = delta * k;
                    // The step between blocks is taken in double and rounded once.
                    const float inc = static_cast<float>(static_cast<double>(delta) * k * 4 / sr);
                    float lane[4];
                    for (int j = 0; j < 4; ++j)
                        lane[j] = y1 + slope * (base + static_cast<float>(j) * step);
                    f += static_cast<std::uint64_t>(blocksEnd - w);
                    for (; w < blocksEnd; w += 4)
                        for (int j = 0; j < 4; ++j) {
                            values[w + j] = lane[j];
                            lane[j] = lane[j] + inc;
                        }
                }
            }
            for (; w < limit; ++w, ++f) {
                const float x = static_cast<float>((static_cast<double>(f) / sr - t1) * k);
                values[w] = x * delta + y1;
            }
            if (w > w0)
                v = values[w - 1];
        } else if (hasNext && nextType == EventType::ExponentialRamp) {
            // A zero or sign-changing pair, or a span that does not move forward, holds y1 for the
            // segment.
            if (y1 * y2 <= 0.0f || t2 <= t1) {
                v = y1;
                fill(values, w, limit, v);
                f += static_cast<std::uint64_t>(limit - w);
                w = limit;
            } else {
                // The per-frame multiplier takes the ratio in single precision; the first
                // value is computed in double and rounded to single, and the running product
                // then continues in double from that rounded value.
                const float ratio = y2 / y1;
                const double m = tv8::glibc_pow(static_cast<double>(ratio), 1.0 / (sr * (t2 - t1)));
                double value = static_cast<float>(
                    y1 * tv8::glibc_pow(static_cast<double>(y2) / static_cast<double>(y1),
                                  (static_cast<double>(f) / sr - t1) / (t2 - t1)));
                const int w0 = w;
                for (; w < limit; ++w, ++f) {
                    values[w] = static_cast<float>(value);
                    value *= m;
                }
                // Within half a frame of the ramp's end, the carried value snaps to exactly y2.
                if (static_cast<double>(f) > t2 * sr - 0.5)
                    v = y2;
                else if (w > w0)
                    v = values[w - 1];
            }
        } else {
            switch (e->type) {
            case EventType::SetValue:
            case EventType::LinearRamp:
            case EventType::ExponentialRamp:
            case EventType::CurveEnd:
                v = e->value;
                fill(values, w, limit, v);
                break;
            case EventType::SetTarget: {
                const float target = e->value;
                // The time constant is rounded to single precision here. The first value is exact
                // when the event lands in this frame, otherwise one discrete step from the carried
                // value.
                const float tc = static_cast<float>(e->timeConstant);
                const float d = discreteTimeConstant(tc, controlRate);
                const double ef = t1 * sr;
                if (ef <= frame && frame < ef + 1.0)
                    v = static_cast<float>(target + (v - target) * tv8::glibc_exp(-(frame / sr - t1) / tc));
                else
                    v = v + (target - v) * d;
                if (hasConverged(v, target, frame / sr, t1, tc)) {
                    fill(values, w, limit, target);
                } else {
                    const int w0 = w;
                    if (x86Paths) {
                        const float c0 = d;
                        // c1, c2 and c3 equal 1-(1-d)^2, 1-(1-d)^3 and 1-(1-d)^4, so each block
                        // writes four successive steps from one base value and jumps four steps
                        // ahead.
                        const float c1 = c0 * (2.0f - c0);
                        const float c2 = c0 * ((c0 - 3.0f) * c0 + 3.0f);
                        const float c3 = c0 * (c0 * ((4.0f - c0) * c0 - 6.0f) + 4.0f);
                        const int blocksEnd = w + ((limit - w) / 4) * 4;
                        for (; w < blocksEnd; w += 4) {
                            const float dv = target - v;
                            values[w] = v + dv * 0.0f;
                            values[w + 1] = v + dv * c0;
                            values[w + 2] = v + dv * c1;
                            values[w + 3] = v + dv * c2;
                            v = v + dv * c3;
                        }
                    }
                    for (; w < limit; ++w) {
                        values[w] = v;
                        v = v + (target - v) * d;
                    }
                    // v becomes the last value written rather than the next step, so the following
                    // call steps again from there.
                    if (w > w0)
                        v = values[w - 1];
                }
                break;
            }
            case EventType::ValueCurve: {
                const std::size_t n = e->curve.size();
                if (n == 0 || e->duration <= 0.0 || sr <= 0.0) {
                    fill(values, w, limit, v);
                    break;
                }
                // Curve points advance perFrame per frame, and curveLimit ends the curve's frames
                // within the segment. index0 is the position at this frame for a curve begun
                // earlier: for five points over 2 s at 48000, one second in gives index 2.
                const double perFrame = e->curvePointsPerSecond / sr;
                const double curveEnd = std::min(endD, std::ceil((t1 + e->duration) * sr)) - startD;
                const int curveLimit = std::clamp(
                    static_cast<int>(std::min(static_cast<double>(count), std::max(0.0, curveEnd))), w, limit);
                const double index0 = t1 < frame / sr ? (frame - t1 * sr) * perFrame : 0.0;
                const float* c = e->curve.data();
                const std::size_t last = n - 1;
                const int w0 = w;
                int k = 0;
                if (x86Paths) {
                    const int blocksEnd = w + ((curveLimit - w) / 4) * 4;
                    const float fIndex0 = static_cast<float>(index0);
                    const float fPerFrame = static_cast<float>(perFrame);
                    const float fLast = static_cast<float>(last);
                    // In single precision this path covers only the frames up to the last multiple
                    // of four; the remainder is computed in double.
                    for (; w < blocksEnd; ++w, ++k) {
                        const float index = fIndex0 + static_cast<float>(k) * fPerFrame;
                        const std::size_t i0 = static_cast<std::size_t>(std::min(index, fLast));
                        const std::size_t i1 = std::min(i0 + 1, last);
                        const float frac = std::min(index - static_cast<float>(i0), 1.0f);
                        values[w] = c[i0] + (c[i1] - c[i0]) * frac;
                    }
                }
                for (; w < curveLimit; ++w, ++k) {
                    const double index = index0 + k * perFrame;
                    const std::size_t i0 =
                        index < static_cast<double>(last) ? static_cast<std::size_t>(index) : last;
                    const std::size_t i1 = std::min(i0 + 1, last);
                    const double frac = std::min(index - static_cast<double>(i0), 1.0);
                    values[w] = static_cast<float>(c[i0] + (c[i1] - c[i0]) * frac);
                }
                // After the curve's last frame, the rest of the segment holds the curve's end
                // value.
                if (w < limit) {
                    v = e->curveEndValue;
                    fill(values, w, limit, v);
                } else if (w > w0) {
                    v = values[w - 1];
                } else {
                    v = e->curveEndValue;
                }
                break;
            }
            case EventType::CancelValues: {
                if (e->hasCancelledValue) {
                    v = e->value;
                } else if (i > 0 && list[i - 1].type == EventType::SetTarget) {
                    const double ef = e->time * sr;
                    if (ef <= frame && frame < ef + 1.0) {
                        const Event& before = list[i - 1];
                        const float d = discreteTimeConstant(static_cast<float>(before.timeConstant), controlRate);
                        v = v + (before.value - v) * d;
                    }
                }
                fill(values, w, limit, v);
                break;
            }
            }
            // Moves past the segment even when nothing was written.
            w = std::max(w, limit);
            f = startFrame + static_cast<std::uint64_t>(limit);
        }
    }

    // Events before the one preceding the last skipped event are dropped; the two kept give the
    // current segment its start.
    if (lastSkipped > 0)
        removeOldEvents(static_cast<std::size_t>(lastSkipped - 1));
    fill(values, w, count, v);
    // This reads values[count - 1], so count must be at least one.
    lastComputed = values[count - 1];
}

} // namespace tv8
