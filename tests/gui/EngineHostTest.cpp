// The device host driven by hand on the test thread: the quantum stream for any buffer
// size, the channel rules, device restarts and engine hand-over, the MIDI filter, chain
// threads, and a MIDI note reaching the output.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include <dlfcn.h>
#include <pthread.h>
#include <sched.h>

#include "app/InitSoundsTestUtil.h"
#include "app/core/EngineBridge.h"
#include "app/core/Runtime.h"
#include "app/input/Input.h"
#include "gui/ShellTestUtil.h"
#include "gui/shell/EngineHost.h"
#include "synths/SlotSynth.h"

// Mutex locks the calling thread takes while it counts (-1: not counting). Interposed here,
// so that the standard library's locks (its atomic shared_ptr access takes one) count too.
namespace {
// Counts pthread_mutex_lock calls per thread, so locks taken by other threads, such as chain
// threads or the message thread, never reach the count of the thread under test. A thread opts in
// by setting it to 0 and reads it before setting it back to -1.
thread_local int mutexLocks = -1;
}

// An executable's own definition of this C symbol is found before the C library's by the dynamic
// linker, so every caller in the process, the standard library included, lands here first.
extern "C" int pthread_mutex_lock(pthread_mutex_t* m)
{
    using Lock = int (*)(pthread_mutex_t*);
    // RTLD_NEXT skips this definition and finds the next one in search order, the C library's. The
    // function-local static resolves it once, on the first lock.
    static const Lock real = reinterpret_cast<Lock>(dlsym(RTLD_NEXT, "pthread_mutex_lock"));
    // While the count is -1 the call only forwards, so threads that never opted in pay one
    // comparison.
    if (mutexLocks >= 0)
        ++mutexLocks;
    return real(m);
}

using tv8::gui::EngineHost;
using tv8::mix::AudioEngine;
using tv8test::FakeDevice;

namespace {

constexpr int kQ = EngineHost::kQuantum;

// The same drum hits on any engine: a stream with sound in it from the first quantum on.
void script(AudioEngine& e)
{
    // The hits are queued while holding the graph's mutex. script() runs before
    // CallbacksTakeNoMutex starts counting, so this lock is never counted against the callbacks.
    std::lock_guard lock(e.graph.mutex());
    // Eleven drums, d = 0 to 10. The first argument grows by 0.004 per drum and the last from 0.4
    // to 0.9, so d = 10 gives (10, 0.04, 0.9).
    for (int d = 0; d < 11; ++d)
        e.kit->trigger(d, 0.004 * d, 0.4 + 0.05 * d);
}

// n frames of the stream that consecutive renderQuantum calls give.
std::vector<float> reference(int frames, std::vector<float>* right = nullptr)
{
    // A fresh engine at 48000 is the baseline the host's own engine must match bit for bit, which
    // holds only while the host's engine also runs at 48000.
    AudioEngine e(48000.0, 120.0);
    script(e);
    std::vector<float> l, r;
    float ql[kQ], qr[kQ];
    // Whole quanta are rendered and then trimmed, so a frame count that is not a multiple of kQ
    // still ends on a quantum boundary inside the engine.
    while (static_cast<int>(l.size()) < frames) {
        e.renderQuantum(ql, qr, nullptr);
        l.insert(l.end(), ql, ql + kQ);
        r.insert(r.end(), qr, qr + kQ);
    }
    l.resize(static_cast<size_t>(frames));
    // The right channel is copied out only when the caller asks for it. A call without a pointer
    // skips that work.
    if (right != nullptr) {
        r.resize(static_cast<size_t>(frames));
        *right = r;
    }
    return l;
}

// Drives the host with buffers of `block` frames until `frames` are out.
struct Driven {
    std::vector<std::vector<float>> channels;
};

// Plays the device thread. Each call asks the host for `block` frames with no inputs, so the host
// alone decides how quanta are cut into blocks.
Driven drive(EngineHost& host, int frames, int block, int outputs)
{
    Driven d;
    d.channels.assign(static_cast<size_t>(outputs), {});
    // One buffer per output channel is reused for every call, and its contents are appended to
    // that channel's stream after each call.
    std::vector<std::vector<float>> buffers(static_cast<size_t>(outputs), std::vector<float>(static_cast<size_t>(block)));
    std::vector<float*> ptrs;
    for (auto& b : buffers)
        ptrs.push_back(b.data());
    const juce::AudioIODeviceCallbackContext context{};
    // The last call may run past `frames`. With frames 300 and block 200 there are two calls
    // giving 400 frames, and the excess is trimmed below.
    for (int done = 0; done < frames; done += block) {
        for (auto& b : buffers)
            std::fill(b.begin(), b.end(), 7.0f); // anything not written shows
        host.audioDeviceIOCallbackWithContext(nullptr, 0, ptrs.data(), outputs, block, context);
        for (int c = 0; c < outputs; ++c)
            d.channels[static_cast<size_t>(c)].insert(d.channels[static_cast<size_t>(c)].end(),
                                                      buffers[static_cast<size_t>(c)].begin(),
                                                      buffers[static_cast<size_t>(c)].end());
    }
    for (auto& c : d.channels)
        c.resize(static_cast<size_t>(frames));
    return d;
}

// Compares bit patterns instead of using ==. This makes -0.0f and 0.0f differ, so any change in
// arithmetic order shows up.
bool sameBits(const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

float absMax(const std::vector<float>& v)
{
    // Starts at 0, so an empty vector reports 0.
    float m = 0;
    for (float x : v)
        m = std::max(m, std::abs(x));
    return m;
}

} // namespace

// Odd sizes (1, 200, 333) and one larger than a quantum must all give the same stream. This only
// works if the host keeps the unplayed tail of a quantum across callbacks.
TEST(EngineHost, AnyBufferSizeGivesTheStreamOfConsecutiveQuanta)
{
    constexpr int frames = 40 * kQ;
    std::vector<float> refRight;
    const auto refLeft = reference(frames, &refRight);
    // A silent reference would make every bitwise comparison below pass trivially.
    ASSERT_GT(absMax(refLeft), 0.01f);
    for (int block : {64, 200, 1, 333, 4096}) {
        SCOPED_TRACE(block);
        EngineHost host;
        FakeDevice device(48000.0, block);
        host.audioDeviceAboutToStart(&device);
        // The hits go to whatever engine is current after the start, the one the callbacks will
        // render.
        script(*host.currentEngine());
        const auto out = drive(host, frames, block, 2);
        EXPECT_TRUE(sameBits(out.channels[0], refLeft));
        EXPECT_TRUE(sameBits(out.channels[1], refRight));
        // blockSize records the frame count of the latest callback.
        EXPECT_EQ(host.blockSize.load(), block);
        host.audioDeviceStopped();
    }
}

TEST(EngineHost, MonoAndFourChannelDevices)
{
    constexpr int frames = 20 * kQ;
    std::vector<float> refRight;
    const auto refLeft = reference(frames, &refRight);

    // Rendering works without audioDeviceAboutToStart, and the host's initial engine matches the
    // 48000 reference.
    EngineHost mono;
    script(*mono.currentEngine());
    const auto m = drive(mono, frames, 256, 1);
    EXPECT_TRUE(sameBits(m.channels[0], refLeft));
    // peak takes the larger of both channels even though only the left one is played. exchange(0)
    // reads the value and resets it.
    EXPECT_EQ(mono.peak.exchange(0), std::max(absMax(refLeft), absMax(refRight)));

    // A source on the right only: the mono output stays silent, the peak does not.
    EngineHost rightOnly;
    {
        auto e = rightOnly.currentEngine();
        std::lock_guard lock(e->graph.mutex());
        // The source adds a sine to channel index 1 only, and only when it is given more than one
        // channel.
        e->setSlotSource(0, [phase = 0.0](float* const* ch, int channels) mutable {
            for (int i = 0; i < kQ; ++i, phase += 0.05)
                if (channels > 1)
                    ch[1][i] += static_cast<float>(0.25 * std::sin(phase));
        });
    }
    const auto r = drive(rightOnly, frames, 256, 1);
    EXPECT_EQ(absMax(r.channels[0]), 0.0f);
    EXPECT_GT(rightOnly.peak.exchange(0), 0.01f);

    EngineHost quad;
    script(*quad.currentEngine());
    const auto q = drive(quad, frames, 256, 4);
    EXPECT_TRUE(sameBits(q.channels[0], refLeft));
    EXPECT_TRUE(sameBits(q.channels[1], refRight));
    // Channels past the second are written with zeros, not left at the 7.0 fill.
    EXPECT_EQ(absMax(q.channels[2]), 0.0f);
    EXPECT_EQ(absMax(q.channels[3]), 0.0f);
}

TEST(EngineHost, NoOutputChannelLeavesTheStatisticsAlone)
{
    EngineHost host;
    const juce::AudioIODeviceCallbackContext context{};
    // Zero outputs with a null array: the host returns before touching blockSize or cpuLoad.
    host.audioDeviceIOCallbackWithContext(nullptr, 0, nullptr, 0, 128, context);
    EXPECT_EQ(host.blockSize.load(), 0);
    EXPECT_EQ(host.cpuLoad.load(), 0.0);
}

TEST(EngineHost, RestartAtTheSameRateKeepsTheEngineAndRendersAFreshQuantum)
{
    EngineHost host;
    int handed = 0;
    host.onEngine = [&](std::shared_ptr<AudioEngine>) { ++handed; };
    FakeDevice device(48000.0, 64);
    const auto first = host.currentEngine();
    host.audioDeviceAboutToStart(&device);
    script(*first);
    // At block 64 the host renders one quantum and plays 64 of its frames. `before` is the
    // engine's clock after that quantum.
    drive(host, 64, 64, 2); // half a quantum left over
    const double before = first->now();
    host.audioDeviceStopped();
    host.audioDeviceAboutToStart(&device);
    drive(host, 64, 64, 2);
    // Any engine hand-over is posted to the message thread, so the loop is run long enough to
    // deliver one if it had been sent.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    EXPECT_EQ(host.currentEngine(), first);
    EXPECT_EQ(handed, 0);
    // The half quantum was dropped and a new one rendered.
    EXPECT_EQ(first->now(), before + kQ / 48000.0);
}

TEST(EngineHost, ANewRateMakesAnEngineThatReachesTheRuntimeOnTheMessageThread)
{
    EngineHost host;
    tv8::app::Runtime runtime(host.currentEngine(), "", nullptr);
    bool onMessageThread = false;
    int handed = 0;
    host.onEngine = [&](std::shared_ptr<AudioEngine> e) {
        ++handed;
        onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
        runtime.replaceEngine(std::move(e));
    };
    FakeDevice device(44100.0, 128);
    host.audioDeviceAboutToStart(&device);
    // The new engine is current as soon as the start returns, but onEngine fires only later, from
    // the message loop.
    EXPECT_EQ(host.currentEngine()->graph.sampleRate(), 44100.0);
    EXPECT_EQ(handed, 0); // only through the message loop
    // Waits up to 40 × 10 ms for the posted hand-over.
    for (int i = 0; i < 40 && handed == 0; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
    ASSERT_EQ(handed, 1);
    EXPECT_TRUE(onMessageThread);
    EXPECT_EQ(runtime.port().sampleRate(), 44100.0);
    ASSERT_NE(runtime.bridge(), nullptr);
    // All four slot synths in the runtime's bridge must be rebuilt at the new rate. They are read
    // under the bridge's synthMutex.
    for (int s = 0; s < 4; ++s) {
        std::lock_guard lock(runtime.bridge()->synthMutex);
        ASSERT_NE(runtime.bridge()->synths[static_cast<size_t>(s)], nullptr);
        EXPECT_EQ(runtime.bridge()->synths[static_cast<size_t>(s)]->sampleRate, 44100.0) << s;
    }
    host.audioDeviceStopped();
}

// The device thread never waits on a lock: its callbacks, before and after a restart that makes
// a new engine, take no mutex.
TEST(EngineHost, CallbacksTakeNoMutex)
{
    EngineHost host;
    FakeDevice device(48000.0, 64);
    std::vector<float> left(64), right(64);
    float* outputs[2] = {left.data(), right.data()};
    const juce::AudioIODeviceCallbackContext context{};
    // 48000 keeps the engine and 44100 makes a new one, so both restart paths are counted.
    for (const double rate : {48000.0, 44100.0}) {
        FakeDevice started(rate, 64);
        host.audioDeviceAboutToStart(&started);
        script(*host.currentEngine());
        // Counting starts only after start and script(), so any locks they take are excluded.
        mutexLocks = 0;
        for (int i = 0; i < 50; ++i)
            host.audioDeviceIOCallbackWithContext(nullptr, 0, outputs, 2, 64, context);
        const int locks = mutexLocks;
        mutexLocks = -1;
        EXPECT_EQ(locks, 0) << rate;
        // Proves the callbacks actually rendered sound, so zero locks cannot come from doing
        // nothing.
        EXPECT_GT(absMax(left), 0.0f) << rate;
        host.audioDeviceStopped();
    }
}

TEST(EngineHost, TheMidiFilterDropsClockSensingAndLongMessages)
{
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        bool accepted;
        std::uint32_t word;
    };
    // The expected word holds the message length in its top byte and the bytes from the lowest
    // byte up. For example, {0xC3, 5} gives 0x02 in the top byte, then 0x00, 0x05, 0xC3. Rejected
    // messages leave it at 0.
    const Case cases[] = {
        {"clock", {0xF8}, false, 0},
        {"active sensing", {0xFE}, false, 0},
        {"system exclusive", {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}, false, 0},
        {"note on", {0x90, 60, 100}, true, 0x03643C90u},
        {"program change", {0xC3, 5}, true, 0x020005C3u},
        {"start", {0xFA}, true, 0x010000FAu},
    };
    for (const auto& c : cases) {
        // A fresh host per case, so midiCount and lastMidi start from zero.
        EngineHost host;
        std::vector<std::uint8_t> passed;
        host.onMidi = [&](const std::uint8_t* b, int n) { passed.assign(b, b + n); };
        const juce::MidiMessage message(c.bytes.data(), static_cast<int>(c.bytes.size()));
        host.handleIncomingMidiMessage(nullptr, message);
        EXPECT_EQ(host.midiCount.load(), c.accepted ? 1 : 0) << c.name;
        EXPECT_EQ(host.lastMidi.load(), c.word) << c.name;
        EXPECT_EQ(passed, c.accepted ? c.bytes : std::vector<std::uint8_t>{}) << c.name;
    }
}

TEST(EngineHost, ChainThreadsFollowTheProcessorCount)
{
    // One thread fewer than the processor count, capped at 3. For example, 2 gives 1, 4 gives 3,
    // 64 gives 3, and 0 or 1 give none.
    const int expected[][2] = {{0, 0}, {1, 0}, {2, 1}, {3, 2}, {4, 3}, {8, 3}, {64, 3}};
    for (const auto& e : expected)
        EXPECT_EQ(EngineHost::chainThreadCount(e[0]), e[1]) << e[0] << " processors";

    EngineHost host;
    // The processor count is injected, so the expected 3 threads do not depend on the test
    // machine. Stopping the device joins them.
    host.processorCount = [] { return 8; };
    FakeDevice device(48000.0, 128);
    host.audioDeviceAboutToStart(&device);
    EXPECT_EQ(host.chainThreadsRunning(), 3);
    host.audioDeviceStopped();
    EXPECT_EQ(host.chainThreadsRunning(), 0);
}

TEST(EngineHost, RenderingGoesOnInlineWhenNoRealTimeThreadStarts)
{
    constexpr int frames = 20 * kQ;
    const auto refLeft = reference(frames);
    EngineHost host;
    host.processorCount = [] { return 8; };
    // With real-time threads refused, no chain thread or helper exists, yet the output still
    // matches the reference bit for bit.
    host.chainThreadOwner().realtimeAllowed = [] { return false; };
    FakeDevice device(48000.0, 256);
    host.audioDeviceAboutToStart(&device);
    EXPECT_EQ(host.chainThreadsRunning(), 0);
    EXPECT_EQ(host.chainWorkers().helperCount(), 0);
    script(*host.currentEngine());
    EXPECT_TRUE(sameBits(drive(host, frames, 256, 2).channels[0], refLeft));
}

// The scheduling (policy, priority) of every chain thread of this process.
std::vector<std::pair<int, int>> chainThreadScheduling()
{
    std::vector<std::pair<int, int>> found;
    // Each entry under /proc/self/task is one thread of this process. Its directory name is the
    // thread id and its comm file holds the thread's name.
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        if (name != "Tavrin chains")
            continue;
        const pid_t tid = std::stoi(task.path().filename().string());
        sched_param param{};
        sched_getparam(tid, &param);
        // sched_getscheduler returns the policy, and sched_getparam fills in the priority.
        found.emplace_back(sched_getscheduler(tid), param.sched_priority);
    }
    return found;
}

// The chain threads take the device thread's own policy and priority from its first
// callback, never a higher one; beside a device thread that is not real-time they leave,
// and the callback renders everything itself.
TEST(EngineHost, ChainThreadsTakeTheDeviceThreadsSchedulingOrLeave)
{
    struct Case {
        int policy;
        int priority;
        int helpers;
    };
    // Both real-time policies expect three helpers at their own priority. SCHED_OTHER expects
    // none.
    const Case cases[] = {{SCHED_FIFO, 7, 3}, {SCHED_RR, 2, 3}, {SCHED_OTHER, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "policy " << c.policy << " priority " << c.priority);
        EngineHost host;
        host.processorCount = [] { return 8; };
        FakeDevice device(48000.0, 128);
        host.audioDeviceAboutToStart(&device);
        bool scheduled = true;
        // Scheduling is changed on a separate thread, so the test thread keeps its own policy.
        // That thread also makes the first callbacks, which the chain threads copy from.
        std::thread callbackThread([&] {
            sched_param param{};
            param.sched_priority = c.priority;
            scheduled = pthread_setschedparam(pthread_self(), c.policy, &param) == 0;
            if (scheduled)
                drive(host, 4 * kQ, kQ, 2);
        });
        callbackThread.join();
        // Without the privilege to set a real-time policy the call fails and the case cannot be
        // checked.
        if (!scheduled) {
            host.audioDeviceStopped();
            GTEST_SKIP() << "this machine refuses real-time scheduling";
        }
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // Helpers adapt to the device thread asynchronously, so the loop polls for up to 10 s
        // until both counts match.
        while (host.chainWorkers().helperCount() != c.helpers || host.chainThreadsRunning() != c.helpers) {
            ASSERT_LT(std::chrono::steady_clock::now(), until) << host.chainWorkers().helperCount() << " helpers in";
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        const auto found = chainThreadScheduling();
        // For SCHED_OTHER this requires that no chain thread is left.
        ASSERT_EQ(static_cast<int>(found.size()), c.helpers);
        for (const auto& [policy, priority] : found) {
            EXPECT_EQ(policy, c.policy);
            EXPECT_EQ(priority, c.priority);
        }
        host.audioDeviceStopped();
        // A joined thread can stay listed under /proc for a moment while the kernel reaps it.
        const auto gone = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!chainThreadScheduling().empty() && std::chrono::steady_clock::now() < gone)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_TRUE(chainThreadScheduling().empty());
    }
}

TEST(EngineHost, AMidiNoteSoundsOnTheSelectedSlotFromTheNextQuantum)
{
    EngineHost host;
    tv8::app::Runtime runtime(host.currentEngine(), "", nullptr);
    tv8::app::Tavrin& hub = runtime.hub();
    {
        // Audio is started on the hub while holding its mutex.
        std::lock_guard lock(hub.mutex);
        hub.startAudio();
    }
    // An instant attack, so the first sample of the note is not a zero of its envelope.
    tv8test::playInitSounds(hub);
    // What the application installs.
    host.onMidi = [&](const std::uint8_t* bytes, int size) {
        std::lock_guard lock(hub.mutex);
        hub.input().handleMIDIMessage(bytes, size);
    };
    // Let the start-up settings settle into silence first.
    auto quiet = drive(host, 200 * kQ, kQ, 2);
    EXPECT_EQ(absMax(std::vector<float>(quiet.channels[0].end() - kQ, quiet.channels[0].end())), 0.0f);

    const std::uint8_t noteOn[] = {0x90, 60, 110};
    host.handleIncomingMidiMessage(nullptr, juce::MidiMessage(noteOn, 3));
    EXPECT_EQ(host.midiCount.load(), 1);
    const auto out = drive(host, 4 * kQ, kQ, 2);
    int first = -1;
    float loudest = 0;
    // Finds the first nonzero sample on either channel and the largest magnitude over the four
    // quanta.
    for (size_t i = 0; i < out.channels[0].size(); ++i) {
        const float m = std::max(std::abs(out.channels[0][i]), std::abs(out.channels[1][i]));
        if (m != 0.0f && first < 0)
            first = static_cast<int>(i);
        loudest = std::max(loudest, m);
    }
    // The sum limiter looks 6 ms ahead; a voice may begin on a zero sample.
    EXPECT_GE(first, 288);
    EXPECT_LE(first, 290);
    EXPECT_GT(loudest, 0.01f);
}
