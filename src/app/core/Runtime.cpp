// The runtime: construction in its fixed order, the run thread's pass, the session writer
// and the shutdown order (run thread, writer thread, last save, last flush, members).
#include "app/core/Runtime.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <utility>

#include "app/core/EngineBridge.h"
#include "app/core/RunPass.h"
#include "app/files/Files.h"
#include "app/slots/SlotSounds.h"

#if defined(__linux__)
#include <pthread.h>
#endif

namespace tv8::app {

namespace {

constexpr auto kWriterWait = std::chrono::seconds(1);

// The runtime whose run thread this is, so that its own timer adds wake nothing.
thread_local const Runtime* passOwner = nullptr;

// Names the calling thread where the system keeps names, so that per-thread figures
// (top -H, /proc) say which thread costs what.
void nameThread(const char* name)
{
#if defined(__linux__)
    pthread_setname_np(pthread_self(), name);
#else
    (void)name;
#endif
}

// Whole milliseconds of the system clock since the epoch, from its microseconds.
double wallClockMs()
{
    using namespace std::chrono;
    const auto us = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    return static_cast<double>(us / 1000);
}

} // namespace

Runtime::Runtime(std::shared_ptr<mix::AudioEngine> engine, const std::string& storePath,
                 UiHooks* hooks)
    : Runtime(std::make_unique<EngineBridge>(std::move(engine)), storePath, hooks, {})
{
}

Runtime::Runtime(std::unique_ptr<EngineIo> port, const std::string& storePath, UiHooks* hooks,
                 std::function<double()> random)
    : path(storePath), ownPort(std::move(port)),
      liveBridge(dynamic_cast<EngineBridge*>(ownPort.get())),
      ownStore(std::make_unique<model::Store>(storePath))
{
    loop.wallBase = wallClockMs();
    loop.clock = [this] { return nowMs(); };
    loop.changed = [this] { wakeRun(); };
    ownHub = std::make_unique<Tavrin>(*ownPort, loop, *ownStore, hooks, std::move(random));
    if (!path.empty())
        ownHub->slotSounds().setUserSoundDir((std::filesystem::path(path).parent_path() / "presets").string());
    // Called under the hub's lock by whoever saves; takes only the writer's mutex.
    ownHub->files().setSessionWriter([this](json::Value session) {
        {
            std::lock_guard lock(writerMutex);
            pendingSession = std::move(session);
        }
        writerWake.notify_one();
    });
    writerThread = std::thread([this] { writerLoop(); });
}

Runtime::~Runtime()
{
    stop();
    // Nothing is left to wake, and the wake-up's members go before the hub does.
    loop.changed = nullptr;
    {
        std::lock_guard lock(writerMutex);
        writerStop = true;
    }
    writerWake.notify_one();
    if (writerThread.joinable())
        writerThread.join();
    {
        // With the writer gone the last save goes straight into the store.
        std::lock_guard lock(ownHub->mutex);
        ownHub->files().setSessionWriter(nullptr);
        ownHub->files().sessionSave();
    }
    ownStore->flush();
}

double Runtime::nowMs() const
{
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                        std::chrono::steady_clock::now() - startTime)
                        .count();
    return static_cast<double>(ns) / 1e6;
}

void Runtime::start()
{
    // A second running thread object would end the program when overwritten.
    if (runThread.joinable())
        return;
    {
        std::lock_guard lock(ownHub->mutex);
        loop.advanceTo(nowMs()); // timers that fell due while the window was built
        ownHub->startAudio();
    }
    stopping = false;
    runThread = std::thread([this] { run(); });
}

void Runtime::stop()
{
    stopping.exchange(true);
    {
        std::lock_guard lock(wakeMutex);
        woken = true;
    }
    wakeCv.notify_one();
    if (runThread.joinable())
        runThread.join();
}

void Runtime::replaceEngine(std::shared_ptr<mix::AudioEngine> engine)
{
    std::lock_guard lock(ownHub->mutex);
    if (liveBridge)
        liveBridge->setEngine(std::move(engine));
    ownHub->onEngineReplaced();
}

// ------ The run thread

void Runtime::run()
{
    if (stopping)
        return;
    nameThread("tv8 run");
    passOwner = this;
    double due = nowMs(); // when the coming pass was meant to start
    RunPass pass;
    for (;;) {
        const double now = nowMs();
        raiseStat(maxPassGapMs, now - due);
        {
            std::lock_guard lock(ownHub->mutex);
            raiseStat(maxLockWaitMs, nowMs() - now);
            {
                // Cleared before the posted calls run: a post from now on wakes the next sleep.
                std::lock_guard wake(wakeMutex);
                woken = false;
            }
            // The time read before the wait: a late pass is made up by the next one.
            due = pass.run(loop, *ownPort, now);
        }
        if (stopping)
            return;
        sleepUntil(due);
        if (stopping)
            return;
        // Woken early by a post or a new timer: that pass is due now.
        due = std::min(due, nowMs());
    }
}

void Runtime::sleepUntil(double dueMs)
{
    using namespace std::chrono;
    // Rounded up to whole nanoseconds, so that the pass never starts before the time it is for.
    const auto deadline = startTime + nanoseconds(static_cast<long long>(std::ceil(dueMs * 1e6)));
    std::unique_lock lock(wakeMutex);
    wakeCv.wait_until(lock, deadline, [this] { return woken; });
}

void Runtime::wakeRun()
{
    if (passOwner == this)
        return;
    {
        std::lock_guard lock(wakeMutex);
        woken = true;
    }
    wakeCv.notify_one();
}

// ------ The session writer thread

void Runtime::writerLoop()
{
    nameThread("tv8 writer");
    std::unique_lock lock(writerMutex);
    if (writerStop)
        return;
    for (;;) {
        // No predicate: a timeout, a notification and a spurious wake-up all lead to one
        // pass. The steady clock keeps a clock change from stalling the writer.
        writerWake.wait_for(lock, kWriterWait);
        std::optional<json::Value> session;
        session.swap(pendingSession);
        // The store's mutex is never taken with the writer's held.
        lock.unlock();
        if (session)
            ownStore->setItem(Files::sessionStoreKey(), json::stringify(*session, 0));
        ownStore->flush();
        lock.lock();
        if (writerStop)
            return;
    }
}

} // namespace tv8::app
