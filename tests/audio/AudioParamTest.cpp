/*
 * Checks the automation timeline of AudioParam: which setter calls it keeps or drops, and what
 * values it renders. Each case builds a Timeline, schedules events, moves the clock by writing
 * framesRendered, then reads a quantum. A read both renders values and removes past events, so the
 * order of these three steps decides what each check sees. Further cases connect a Param to a
 * Graph to check audio inputs and NaN. Others check what a read returns while another thread holds
 * the param's mutex, or once the timeline has settled.
 */
#include "audio/AudioParam.h"
#include "audio/Graph.h"
#include "audio/Param.h"
#include "GraphTestUtil.h"
#include "ReferenceData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

using tv8::AudioParam;
using Type = tv8::AudioParam::EventType;

namespace {

// At this rate 4800 frames are 0.1 s and 1024 frames are 1024 / 48000 s; the tests convert between
// frames and seconds with it.
constexpr double kRate = 48000.0;
// The tests read v[127] and step from frame 2048 to 2176 as one quantum, so they rely on a quantum
// of 128 frames.
constexpr int kQ = tv8::wa::kQuantum;
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// A render clock and an a-rate param driven by it, with intrinsic value 0.4 and range [-10, 10];
// values beyond the range are clamped when read.
struct Timeline {
    tv8::RenderClock clock{kRate};
    AudioParam param{clock, 0.4f, -10.0f, 10.0f, AudioParam::Rate::ARate};

    // Setting the clock directly lets a test jump to any frame without rendering the quanta before
    // it.
    void at(std::uint64_t frame) { clock.framesRendered = frame; }
    std::vector<float> quantum()
    {
        std::vector<float> v(kQ);
        // Renders one quantum from the clock's current frame; this read is also what removes past
        // events from the timeline.
        param.aValues(clock.currentFrame(), v.data(), kQ);
        return v;
    }
    std::vector<Type> types()
    {
        std::vector<Type> t;
        // Copies the event types in timeline order, so a whole schedule can be compared with one
        // EXPECT_EQ.
        for (const auto& e : param.events())
            t.push_back(e.type);
        return t;
    }
};

// Holds a mutex on another thread, as an editing thread inside a setter would.
class Holder {
public:
    // The constructor returns only once the thread owns the mutex, and the destructor releases it
    // by ending the thread.
    explicit Holder(std::mutex& m)
        : t([this, &m] {
              std::lock_guard<std::mutex> lock(m);
              held = true;
              // Keeps the lock until the destructor sets done.
              while (!done)
                  std::this_thread::yield();
          })
    {
        // Without this wait the test could read before the lock is taken and find the mutex free.
        while (!held)
            std::this_thread::yield();
    }
    ~Holder()
    {
        done = true;
        t.join();
    }

private:
    // Both flags pass between the two threads, so they are atomic.
    std::atomic<bool> held{false};
    std::atomic<bool> done{false};
    std::thread t;
};

} // namespace

// Every case starts a fresh timeline at frame 4800 (0.1 s) and lists the event types left behind.
// A time constant of 0 turns setTargetAtTime into a SetValue. A two-point curve adds a ValueCurve
// and its CurveEnd. A ramp with nothing before it also inserts a SetValue at the current time.
TEST(AudioParam, SettersDropInvalidCallsAndNeverScheduleInThePast)
{
    const std::vector<float> curve{0.0f, 1.0f};
    struct Case {
        const char* what;
        void (*call)(AudioParam&, const std::vector<float>&);
        std::vector<Type> expect;
    };
    const Case cases[] = {
        {"negative time", [](AudioParam& p, const auto&) { p.setValueAtTime(1, -1); }, {}},
        {"NaN time", [](AudioParam& p, const auto&) { p.setValueAtTime(1, kNaN); }, {}},
        {"NaN ramp time", [](AudioParam& p, const auto&) { p.linearRampToValueAtTime(1, kNaN); }, {}},
        {"exponential ramp to 0", [](AudioParam& p, const auto&) { p.exponentialRampToValueAtTime(0, 1); }, {}},
        {"negative time constant", [](AudioParam& p, const auto&) { p.setTargetAtTime(1, 1, -0.1); }, {}},
        {"time constant 0 sets the value", [](AudioParam& p, const auto&) { p.setTargetAtTime(1, 1, 0); },
         {Type::SetValue}},
        {"curve of one point", [](AudioParam& p, const auto&) { p.setValueCurveAtTime({1.0f}, 1, 1); }, {}},
        {"curve of zero duration", [](AudioParam& p, const auto& c) { p.setValueCurveAtTime(c, 1, 0); }, {}},
        {"curve", [](AudioParam& p, const auto& c) { p.setValueCurveAtTime(c, 1, 1); },
         {Type::ValueCurve, Type::CurveEnd}},
        {"ramp on an empty timeline starts now",
         [](AudioParam& p, const auto&) { p.linearRampToValueAtTime(1, 1); }, {Type::SetValue, Type::LinearRamp}},
        {"cancel at NaN", [](AudioParam& p, const auto&) { p.setValueAtTime(1, 1); p.cancelScheduledValues(kNaN); },
         {Type::SetValue}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Timeline t;
        // 4800 frames is 0.1 s, so a time such as 0.01 already lies in the past.
        t.at(4800);
        c.call(t.param, curve);
        EXPECT_EQ(t.types(), c.expect);
    }

    Timeline t;
    t.at(4800);
    // 0.01 s is before the current 0.1 s, so the event is stored at 4800 / 48000, which equals the
    // literal 0.1 exactly.
    t.param.setValueAtTime(0.9f, 0.01); // in the past: takes effect now
    ASSERT_EQ(t.param.events().size(), 1u);
    EXPECT_EQ(t.param.events()[0].time, 0.1);
    EXPECT_EQ(t.quantum()[0], 0.9f);
}

// The ramp runs from frame 256 to 512 and starts from the intrinsic 0.4. Frame i of the quantum is
// 0.4 + 0.6 * i / 256, so i = 128 gives 0.7.
TEST(AudioParam, LinearRampOnAnEmptyTimelineStartsFromTheIntrinsicValueNow)
{
    Timeline t;
    t.at(256);
    t.param.linearRampToValueAtTime(1.0f, 512 / kRate);
    const auto v = t.quantum();
    for (int i = 0; i < kQ; ++i)
        EXPECT_NEAR(v[static_cast<std::size_t>(i)], 0.4 + 0.6 * i / 256.0, 1e-6) << i;
}

// Both events fall on frame 64, and the one added second decides the value. Frame 63 still shows
// the intrinsic 0.4.
TEST(AudioParam, LaterSetValueAtTheSameTimeWins)
{
    Timeline t;
    t.param.setValueAtTime(0.1f, 64 / kRate);
    t.param.setValueAtTime(0.2f, 64 / kRate);
    const auto v = t.quantum();
    EXPECT_EQ(v[63], 0.4f);
    EXPECT_EQ(v[64], 0.2f);
    EXPECT_EQ(v[127], 0.2f);
}

// A fresh curve over [1, 2) precedes each call. Events on the curve's start, inside it, or in a
// curve that overlaps it are refused. A ramp at its end, a curve starting at its end and an event
// before it are kept in time order.
TEST(AudioParam, EventsCollidingWithValueCurvesAreDropped)
{
    const std::vector<float> curve{0.0f, 1.0f, 0.0f};
    struct Case {
        const char* what;
        void (*call)(AudioParam&, const std::vector<float>&);
        std::vector<Type> expect;
    };
    // The timeline holds a curve over [1, 2) and its end event at 2.
    const Case cases[] = {
        {"set value inside", [](AudioParam& p, const auto&) { p.setValueAtTime(5, 1.5); },
         {Type::ValueCurve, Type::CurveEnd}},
        {"set value at the curve's start", [](AudioParam& p, const auto&) { p.setValueAtTime(5, 1.0); },
         {Type::ValueCurve, Type::CurveEnd}},
        {"ramp at the curve's end", [](AudioParam& p, const auto&) { p.linearRampToValueAtTime(5, 2.0); },
         {Type::ValueCurve, Type::CurveEnd, Type::LinearRamp}},
        {"overlapping curve", [](AudioParam& p, const auto& c) { p.setValueCurveAtTime(c, 1.5, 1); },
         {Type::ValueCurve, Type::CurveEnd}},
        {"curve ending inside", [](AudioParam& p, const auto& c) { p.setValueCurveAtTime(c, 0.5, 1); },
         {Type::ValueCurve, Type::CurveEnd}},
        {"adjacent curve", [](AudioParam& p, const auto& c) { p.setValueCurveAtTime(c, 2.0, 1); },
         {Type::ValueCurve, Type::CurveEnd, Type::ValueCurve, Type::CurveEnd}},
        {"event before", [](AudioParam& p, const auto&) { p.setValueAtTime(5, 0.5); },
         {Type::SetValue, Type::ValueCurve, Type::CurveEnd}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Timeline t;
        t.param.setValueCurveAtTime(curve, 1.0, 1.0);
        c.call(t.param, curve);
        EXPECT_EQ(t.types(), c.expect);
    }
    Timeline t;
    // Here the event comes first, and the curve's span [1, 2) covers 1.5.
    t.param.setValueAtTime(5, 1.5);
    t.param.setValueCurveAtTime(curve, 1.0, 1.0); // covers an event: neither curve nor end
    EXPECT_EQ(t.types(), std::vector<Type>{Type::SetValue});
}

// A time constant of 0.002 s is 96 frames. Once more than 960 frames have passed, every sample
// must equal the target exactly, and a quantum that reached it must never leave it.
TEST(AudioParam, TargetApproachArrivesExactly)
{
    for (float target : {0.5f, 0.0f}) {
        SCOPED_TRACE(target);
        Timeline t;
        t.param.setValue(1.0f);
        const double tc = 0.002; // 10 time constants = 960 frames
        t.param.setTargetAtTime(target, 0.0, tc);
        bool arrived = false;
        for (std::uint64_t f = 0; f < 4096; f += kQ) {
            t.at(f);
            const auto v = t.quantum();
            const bool exact = std::all_of(v.begin(), v.end(), [&](float x) { return x == target; });
            // f / 48000 > 0.02 holds from frame 1024 on, the first quantum start past 960.
            if (static_cast<double>(f) / kRate > 10 * tc) {
                EXPECT_TRUE(exact) << f;
            }
            if (f == 0) {
                EXPECT_FALSE(exact);
            }
            if (arrived) {
                EXPECT_TRUE(exact) << "left the target at " << f;
            }
            // Once an exact quantum has been seen, every later quantum is held to it.
            arrived = arrived || exact;
        }
        // All events are in the past: one remains.
        EXPECT_EQ(t.param.events().size(), 1u);
    }
}

// Eight SetValues at frames 0, 64, ..., 448 and a ramp ending at frame 1024. After rendering to
// 2048, only the ramp is left, and its end value holds.
TEST(AudioParam, PastEventsAreRemovedKeepingTheLast)
{
    Timeline t;
    for (int i = 0; i < 8; ++i)
        t.param.setValueAtTime(static_cast<float>(i), i * 64 / kRate);
    t.param.linearRampToValueAtTime(2.0f, 1024 / kRate);
    for (std::uint64_t f = 0; f < 2048; f += kQ) {
        t.at(f);
        t.quantum();
    }
    ASSERT_EQ(t.param.events().size(), 1u);
    EXPECT_EQ(t.param.events()[0].type, Type::LinearRamp);
    EXPECT_EQ(t.quantum()[0], 2.0f);
}

// While another thread holds the mutex, a read must repeat the last value it rendered instead of
// waiting. Afterwards the ramp resumes and ends clamped to the maximum.
TEST(AudioParam, BusyMutexKeepsThePreviousValue)
{
    Timeline t;
    t.param.setValueAtTime(0.25f, 0);
    t.param.linearRampToValueAtTime(20.0f, 0.1); // beyond the maximum: clamped when read
    t.at(2048);
    // The last sample of the quantum at frame 2048 is what the blocked read must repeat.
    const float before = t.quantum().back();
    t.at(2176);
    {
        Holder h(t.param.mutex());
        EXPECT_TRUE(t.param.hasSampleAccurateValues(2176, kQ));
        const auto v = t.quantum();
        for (float x : v)
            ASSERT_EQ(x, before);
        EXPECT_EQ(t.param.kValue(2176), before);
    }
    // With the lock released, the read sees the rising ramp again.
    EXPECT_GT(t.quantum()[0], before);
    // Rendering up to frame 4864 passes the ramp's end at 4800 (0.1 s), so the ramp's 20 reads as
    // the maximum, 10.
    for (std::uint64_t f = 2304; f <= 4864; f += kQ) {
        t.at(f);
        t.quantum();
    }
    EXPECT_EQ(t.quantum()[0], 10.0f);
}

// Two params with default 3 get the same NaN at time 0. Only the one with an audio input connected
// reads its default.
TEST(AudioParam, NaNPassesTheTimelineAndBecomesTheDefaultWithInputs)
{
    tv8::wa::Graph g(kRate);
    tv8::wa::Param* withInput;
    tv8::wa::Param* plain;
    struct Holder2 : tv8::wa::Node {
        Holder2(tv8::wa::Graph& gr) : Node(gr, 0, 0, 1), a(gr, 3, -5, 5, AudioParam::Rate::ARate),
                                                   b(gr, 3, -5, 5, AudioParam::Rate::ARate) {}
        void process() override {}
        tv8::wa::Param a, b;
    };
    {
        // Nodes, connections and events are set up under the graph's mutex.
        std::lock_guard<std::mutex> lock(g.mutex());
        auto* h = g.add<Holder2>();
        auto* src = g.add<tv8test::ScriptedSource>(1, [](int, std::uint64_t) { return 0.0f; });
        withInput = &h->a;
        plain = &h->b;
        g.connect(src, *withInput);
        withInput->timeline.setValueAtTime(std::numeric_limits<float>::quiet_NaN(), 0);
        plain->timeline.setValueAtTime(std::numeric_limits<float>::quiet_NaN(), 0);
    }
    // beginQuantum comes before the params compute their values for the quantum.
    g.beginQuantum();
    float a[kQ], b[kQ];
    withInput->calculateSampleAccurateValues(a, kQ);
    plain->calculateSampleAccurateValues(b, kQ);
    EXPECT_EQ(a[0], 3.0f);
    EXPECT_TRUE(std::isnan(b[0]));
}

// k-rate takes the input's first frame plus the timeline for the quantum;
// a-rate adds frame by frame; a stereo input counts half of each channel.
TEST(AudioParam, AudioInputsAddToTheTimeline)
{
    // Runs every pairing of rate and channel count.
    for (auto rate : {AudioParam::Rate::KRate, AudioParam::Rate::ARate})
        for (int channels : {1, 2}) {
            SCOPED_TRACE(std::to_string(static_cast<int>(rate)) + " / " + std::to_string(channels));
            tv8::wa::Graph g(kRate);
            struct Owner : tv8::wa::Node {
                Owner(tv8::wa::Graph& gr, AudioParam::Rate r) : Node(gr, 0, 0, 1), p(gr, 1, -1000, 1000, r) {}
                void process() override {}
                tv8::wa::Param p;
            };
            Owner* owner;
            {
                std::lock_guard<std::mutex> lock(g.mutex());
                owner = g.add<Owner>(rate);
                auto* src = g.add<tv8test::ScriptedSource>(
                    channels, [](int c, std::uint64_t f) { return static_cast<float>(f) + (c ? 10.0f : 0.0f); });
                g.connect(src, owner->p);
                owner->p.timeline.setValue(2.0f);
            }
            g.beginQuantum();
            float v[kQ];
            // With an input connected, both rates are expected to report sample-accurate values.
            ASSERT_TRUE(owner->p.hasSampleAccurateValues());
            owner->p.calculateSampleAccurateValues(v, kQ);
            for (int i = 0; i < kQ; ++i) {
                // At k-rate every frame gets the input's frame 0.
                const float fi = rate == AudioParam::Rate::KRate ? 0.0f : static_cast<float>(i);
                const float in = channels == 1 ? fi : 0.5f * fi + 0.5f * (fi + 10.0f);
                ASSERT_EQ(v[i], 2.0f + in) << i;
            }
        }
}

// The first value of each quantum of an exponential ramp is computed afresh in
// double precision; the ratio 1 / 0.01f is not a float, so taking it in single
// precision moves some of those values by a step from the standard render.
TEST(AudioParam, ExponentialRampStartsEachQuantumFromTheDoubleRatio)
{
    // The reference holds 4096 samples of the same schedule.
    const std::vector<float> ref =
        tv8test::readFloats(std::string(TV8_TEST_DATA_DIR) + "/webaudio/gain-exponential.f32");
    ASSERT_EQ(ref.size(), 4096u);
    tv8::RenderClock clock{kRate};
    AudioParam p{clock, 1.0f, -10.0f, 10.0f, AudioParam::Rate::ARate};
    // 0.015625 s is frame 750 and 0.0625 s is frame 3000, so the ramp covers frames 750 to 3000.
    p.setValueAtTime(0.01f, 0.015625);
    p.exponentialRampToValueAtTime(1.0f, 0.0625);
    for (std::uint64_t f = 0; f < 3000; f += kQ) {
        float v[kQ];
        p.aValues(f, v, kQ);
        // Only the first ramp frame of each quantum is compared: frame 750 in the quantum holding
        // it, then each quantum's first frame.
        const std::uint64_t first = std::max<std::uint64_t>(f, 750); // the ramp's first frame
        if (first < f + kQ) {
            EXPECT_EQ(v[first - f], ref[first]) << "frame " << first;
        }
    }
}

// A ramp scheduled while a target approach runs starts from the approach's
// next step, taken with the event's own time constant (0.01 is not a float,
// and its float gives another step).
TEST(AudioParam, RampAfterARunningTargetStartsFromItsNextStep)
{
    // A time constant of 0.01 s is 480 frames, so the approach is still far from -0.84 after one
    // quantum.
    Timeline t;
    const double tc = 0.01;
    const float target = -0.84f;
    t.param.setTargetAtTime(target, 0.0, tc);
    const float last = t.quantum().back();
    t.at(kQ);
    t.param.linearRampToValueAtTime(1.0f, 0.0625);
    const auto v = t.quantum();
    // The step factor is taken in double and only then made a float, the same order the expected
    // start value needs.
    const float d = static_cast<float>(1.0 - std::exp(-1.0 / (tc * kRate)));
    EXPECT_EQ(v[0], last + (target - last) * d);
    ASSERT_FALSE(t.param.events().empty());
    // After the read, the first remaining event is a SetValue, the point the ramp runs from.
    EXPECT_EQ(t.param.events()[0].type, Type::SetValue);
}

// A timeline that has settled (empty, or one event in the past) answers its
// intrinsic value without the mutex; every later edit must still show at once.
TEST(AudioParam, ASettledTimelineSeesEveryLaterEdit)
{
    // Each case edits a timeline at frame 1024, once while it is empty and once while it holds one
    // past SetValue. The edit must show in the very next read, and the value must settle 8192
    // frames later.
    constexpr std::uint64_t kN = 1024;
    const double now = kN / kRate;
    struct Case {
        const char* name;
        std::function<void(AudioParam&)> edit;
        bool sampleAccurate; // what hasSampleAccurateValues says right after the edit
        std::function<void(const std::vector<float>&, float base)> check;
        float settlesAt; // NaN: the value before the edit
        bool staysAccurate = false; // an approach keeps saying so once arrived
    };
    // Used as settlesAt to mean the value stays at the base.
    const float same = std::numeric_limits<float>::quiet_NaN();
    const std::vector<Case> cases = {
        {"set value inside the quantum", [&](AudioParam& p) { p.setValueAtTime(2.0f, now + 64 / kRate); }, true,
         [](const std::vector<float>& v, float base) {
             EXPECT_EQ(v[63], base);
             EXPECT_EQ(v[64], 2.0f);
         },
         2.0f},
        {"linear ramp", [&](AudioParam& p) { p.linearRampToValueAtTime(1.5f, now + 256 / kRate); }, true,
         [](const std::vector<float>& v, float) {
             for (int i = 1; i < kQ; ++i)
                 ASSERT_GT(v[static_cast<std::size_t>(i)], v[static_cast<std::size_t>(i - 1)]) << i;
         },
         1.5f},
        {"target approach", [&](AudioParam& p) { p.setTargetAtTime(-1.0f, now, 0.01); }, true,
         [](const std::vector<float>& v, float base) {
             EXPECT_LT(v[127], v[1]);
             EXPECT_LT(v[1], base);
         },
         -1.0f, true},
        {"value curve", [&](AudioParam& p) { p.setValueCurveAtTime({0.0f, 1.0f, 2.0f}, now, 0.01); }, true,
         [](const std::vector<float>& v, float) {
             EXPECT_EQ(v[0], 0.0f);
             EXPECT_GT(v[127], 0.0f);
         },
         2.0f},
        {"new intrinsic value", [](AudioParam& p) { p.setIntrinsic(3.0f); }, false,
         [](const std::vector<float>& v, float) { EXPECT_EQ(v[0], 3.0f); }, 3.0f},
        {"set value beyond the maximum", [](AudioParam& p) { p.setValue(20.0f); }, true,
         [](const std::vector<float>& v, float) { EXPECT_EQ(v[0], 10.0f); }, 10.0f},
        {"cancel, then a new intrinsic value",
         [](AudioParam& p) {
             p.cancelScheduledValues(0.0);
             p.setIntrinsic(-2.0f);
         },
         false, [](const std::vector<float>& v, float) { EXPECT_EQ(v[0], -2.0f); }, -2.0f},
        {"cancel and hold", [](AudioParam& p) { p.cancelAndHoldAtTime(0.0); }, false,
         [](const std::vector<float>& v, float base) { EXPECT_EQ(v[0], base); }, same},
    };
    for (const bool empty : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (empty ? ", empty timeline" : ", one past event"));
            Timeline t;
            if (!empty)
                t.param.setValue(0.7f);
            const float base = empty ? 0.4f : 0.7f;
            // The sample-accuracy flag and the k-rate value are read before the quantum, whose
            // read may remove events.
            auto read = [&t](std::uint64_t f) {
                t.at(f);
                const bool accurate = t.param.hasSampleAccurateValues(f, kQ);
                const float k = t.param.kValue(f);
                const auto v = t.quantum();
                return std::make_tuple(accurate, k, v);
            };
            for (std::uint64_t f = 0; f < kN; f += kQ) {
                const auto [accurate, k, v] = read(f);
                // By frame 256 the timeline must count as settled; only the first quanta may still
                // report sample-accurate values.
                ASSERT_FALSE(accurate && f >= 256);
                ASSERT_EQ(v[0], base);
            }
            t.at(kN);
            c.edit(t.param);
            const auto [accurate, k, v] = read(kN);
            EXPECT_EQ(accurate, c.sampleAccurate);
            c.check(v, base);
            if (!c.sampleAccurate) {
                // A timeline that is not sample-accurate must give the same k-rate value as its
                // first a-rate sample.
                EXPECT_EQ(k, v[0]);
            }
            // 8192 frames is about 0.17 s. This outlasts the 256-frame ramp, the 480-frame curve
            // and 17 time constants of the approach.
            for (std::uint64_t f = kN + kQ; f < kN + 8192; f += kQ)
                read(f);
            const float settled = std::isnan(c.settlesAt) ? base : c.settlesAt;
            const auto [lateAccurate, lateK, late] = read(kN + 8192);
            // An arrived target approach still reports sample-accurate values; the other edits
            // settle back.
            EXPECT_EQ(lateAccurate, c.staysAccurate);
            EXPECT_EQ(lateK, settled);
            for (float x : late)
                ASSERT_EQ(x, settled);
        }
    }
}
