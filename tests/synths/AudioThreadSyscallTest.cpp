// The audio thread makes no system call in a quantum, with chain helpers present: a wake-up
// call can hold its caller for milliseconds where the machine's processor is taken away inside
// it. Counted by the kernel itself: the rendering thread runs under a seccomp filter that
// hands each of its system calls to a listener thread of the test, which counts the ones made
// inside renderQuantum and lets every call go on.

#include "audio/AudioEngine.h"
#include "audio/ChainWorkers.h"
#include "audio/HelperThreads.h"
#include "synths/EngineFactory.h"
#include "synths/SlotSynth.h"
#include "synths/SlotTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

#include <linux/filter.h>
#include <linux/seccomp.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

using namespace tv8::synths;
using tv8::mix::ChainWorkers;
using tv8test::ev;

namespace {

constexpr int Q = SlotSynth::kQuantum;
constexpr double kRate = 48000.0;

// System calls of one thread, by number, while `counting` is set on it.
struct SyscallCount {
    std::array<std::atomic<int>, 512> byNumber{};
    std::atomic<bool> counting{false};

    int total() const
    {
        int sum = 0;
        for (const auto& n : byNumber)
            sum += n.load();
        return sum;
    }
    int futexes() const { return byNumber[SYS_futex].load(); }
    std::string describe() const
    {
        std::ostringstream out;
        for (std::size_t i = 0; i < byNumber.size(); ++i)
            if (byNumber[i].load() > 0)
                out << " system call " << i << " x " << byNumber[i].load() << ";";
        return out.str();
    }
};

// Puts the calling thread under a filter that reports every system call to the returned
// listener descriptor; -1 where the system does not allow it.
int watchThisThread()
{
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
        return -1;
    sock_filter filter[] = {BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_USER_NOTIF)};
    sock_fprog program{1, filter};
    return static_cast<int>(syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_NEW_LISTENER, &program));
}

// Answers every report with "go on" until the watched thread has ended; counts the ones
// made while counting is set (the watched thread waits inside its call meanwhile, so the
// flag it set before the call is what this thread reads).
void listen(int fd, SyscallCount& count)
{
    alignas(8) unsigned char request[sizeof(seccomp_notif) + 256];
    alignas(8) unsigned char response[sizeof(seccomp_notif_resp) + 256];
    for (;;) {
        std::memset(request, 0, sizeof request);
        if (ioctl(fd, SECCOMP_IOCTL_NOTIF_RECV, request) != 0)
            return;
        const auto* r = reinterpret_cast<const seccomp_notif*>(request);
        if (count.counting.load() && r->data.nr >= 0 && r->data.nr < static_cast<int>(count.byNumber.size()))
            ++count.byNumber[static_cast<std::size_t>(r->data.nr)];
        std::memset(response, 0, sizeof response);
        auto* s = reinterpret_cast<seccomp_notif_resp*>(response);
        s->id = r->id;
        s->flags = SECCOMP_USER_NOTIF_FLAG_CONTINUE;
        ioctl(fd, SECCOMP_IOCTL_NOTIF_SEND, s);
    }
}

double threadCpuMs(pthread_t t)
{
    clockid_t clock;
    timespec ts{};
    if (pthread_getcpuclockid(t, &clock) != 0 || clock_gettime(clock, &ts) != 0)
        return -1;
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// The program's PAD slot after six notes: "brown" in poly on slot 1, six notes struck at
// once and released after half a second. Its voices render every quantum from then on,
// silent or not.
struct Pad {
    tv8::mix::AudioEngine engine{kRate, 120.0};
    SlotSynth host{kRate};

    Pad()
    {
        std::lock_guard<std::mutex> lock(engine.graph.mutex());
        const auto& ids = engineIds();
        const int index = static_cast<int>(std::find(ids.begin(), ids.end(), "brown") - ids.begin());
        host.selectEngine(index);
        host.engines[static_cast<std::size_t>(index)]->set("poly", 1.0);
        SlotSynth* raw = &host;
        tv8::wa::Graph* graph = &engine.graph;
        engine.setSlotSource(
            0, [raw, graph](float* const* ch, int n) { raw->render(ch, n, graph->clock().currentTime()); }, raw);
        for (int n : {0, 3, 7, 10, 14, 17}) {
            host.post(ev(SynthEvent::NoteOn, 48 + n, 0.8, 0.01));
            host.post(ev(SynthEvent::NoteOff, 48 + n, 0.0, 0.5));
        }
    }
};

// Renders `quanta` quanta on a thread of its own at the device's pace (one quantum per
// 2.67 ms, as the program's device thread with buffers of 128 frames), counting the system
// calls it makes inside renderQuantum from quantum `from` on. False where the system allows
// no filter.
bool renderWatched(Pad& pad, ChainWorkers& workers, int quanta, int from, SyscallCount& count,
                   const std::function<void()>& atFrom = {})
{
    std::atomic<int> fd{-2};
    std::thread listener;
    std::thread render([&] {
        const tv8test::AsTheDeviceThread realtime;
        const int listening = watchThisThread();
        fd.store(listening);
        if (listening < 0)
            return;
        float l[Q], r[Q];
        const auto period = std::chrono::nanoseconds(static_cast<long>(1e9 * Q / kRate));
        const auto start = std::chrono::steady_clock::now();
        for (int q = 0; q < quanta; ++q) {
            std::this_thread::sleep_until(start + q * period);
            if (q == from && atFrom)
                atFrom();
            count.counting.store(q >= from);
            pad.engine.renderQuantum(l, r, &workers);
            count.counting.store(false);
        }
    });
    while (fd.load() == -2)
        std::this_thread::yield();
    if (fd.load() >= 0)
        // The rendering thread waits in each of its system calls until the listener answers.
        listener = std::thread([&] {
            const tv8test::AsTheDeviceThread realtime;
            listen(fd.load(), count);
        });
    render.join();
    if (listener.joinable())
        listener.join();
    if (fd.load() >= 0)
        close(fd.load());
    return fd.load() >= 0;
}

} // namespace

// Every quantum shared, helpers asleep between quanta as the device's pace lets them: the
// lists reach them without the rendering thread waking anyone.
TEST(AudioThreadSyscalls, NoneWhileEveryQuantumIsShared)
{
    Pad pad;
    ChainWorkers workers(ChainWorkers::Sharing::always);
    tv8test::HelperThreads helpers(workers, 3);
    ASSERT_TRUE(helpers.waitUntilIn());
    SyscallCount count;
    // The first 40 quanta call the sleeping helpers in (through the bell thread); the
    // count starts after them, while the pad plays, and goes on into its rest.
    if (!renderWatched(pad, workers, 750, 40, count))
        GTEST_SKIP() << "this system lets no thread be watched by a seccomp listener";
    EXPECT_GE(workers.sharedQuanta(), 700u);
    EXPECT_EQ(count.futexes(), 0) << count.describe();
    EXPECT_EQ(count.total(), 0) << count.describe();
}

// A resting pad: its six voices take well under half of the quantum's time, also on a
// machine several times slower than a desktop (a build with address and undefined-behaviour
// checks is one), so the quanta stay on the rendering thread; it makes no system call, and
// the helpers are neither woken nor spinning.
TEST(AudioThreadSyscalls, NoneAndNoHelperAwakeAtRestAfterAPad)
{
    Pad pad;
    ChainWorkers workers;
    tv8test::HelperThreads helpers(workers, 3);
    ASSERT_TRUE(helpers.waitUntilIn());
    SyscallCount count;
    double helperCpuAtRest = 0;
    std::uint64_t sharedAtRest = 0, ringsAtRest = 0;
    auto helperCpu = [&] {
        double sum = 0;
        for (int i = 0; i < helpers.owner.started(); ++i)
            sum += threadCpuMs(helpers.owner.handle(i));
        return sum;
    };
    // The pad sounds for half a second and rests from quantum 240 on.
    const bool watched = renderWatched(pad, workers, 1000, 240, count, [&] {
        helperCpuAtRest = helperCpu();
        sharedAtRest = workers.sharedQuanta();
        ringsAtRest = workers.bellRings();
    });
    if (!watched)
        GTEST_SKIP() << "this system lets no thread be watched by a seccomp listener";
    EXPECT_EQ(count.total(), 0) << count.describe();
    // No quantum at rest is shared; the bound leaves room for a machine that stops even a
    // real-time thread now and then (a virtual machine's steal), whose moments near the
    // deadline may call the helpers in for a moment.
    EXPECT_LT(workers.sharedQuanta() - sharedAtRest, 76u) << "of 760 quanta at rest";
    EXPECT_LE(workers.bellRings() - ringsAtRest, 3u);
    EXPECT_LT(helperCpu() - helperCpuAtRest, 5.0) << "helpers used the processor at rest";
    RecordProperty("sharedAtRest", std::to_string(workers.sharedQuanta() - sharedAtRest));
    RecordProperty("helperMsAtRest", std::to_string(helperCpu() - helperCpuAtRest));
}
