#pragma once
// A fixed ring that carries timed events from the editing side to the audio side.
// Producers are serialised by a mutex; the single consumer on the audio thread
// takes no lock and never allocates. One slot stays free, so a ring of N holds at
// most N - 1 unread events; a post into a full ring is dropped.
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

namespace tv8 {

template <typename T, std::uint32_t N>
class EventRing {
public:
    // Any thread. False when the ring was full and the event was dropped.
    bool post(const T& e)
    {
        std::lock_guard<std::mutex> lock(producerMutex);
        const std::uint32_t w = writeIndex.load(std::memory_order_relaxed);
        const std::uint32_t next = (w + 1) % N;
        if (next == readIndex.load(std::memory_order_acquire))
            return false;
        slots[w] = e;
        writeIndex.store(next, std::memory_order_release);
        return true;
    }

    // Consumer thread: the oldest unread event, or false when none is left.
    bool pop(T& out)
    {
        const std::uint32_t r = readIndex.load(std::memory_order_relaxed);
        if (r == writeIndex.load(std::memory_order_acquire))
            return false;
        out = slots[r];
        readIndex.store((r + 1) % N, std::memory_order_release);
        return true;
    }

    // Consumer thread: hands f every event that was posted when the call began, so
    // producers that keep posting cannot keep the consumer draining.
    template <typename F>
    void drain(F&& f)
    {
        std::uint32_t r = readIndex.load(std::memory_order_relaxed);
        const std::uint32_t w = writeIndex.load(std::memory_order_acquire);
        while (r != w) {
            const T e = slots[r];
            r = (r + 1) % N;
            readIndex.store(r, std::memory_order_release);
            f(e);
        }
    }

    bool empty() const
    {
        return readIndex.load(std::memory_order_acquire) == writeIndex.load(std::memory_order_acquire);
    }

private:
    std::array<T, N> slots{};
    std::atomic<std::uint32_t> writeIndex{0};
    std::atomic<std::uint32_t> readIndex{0};
    std::mutex producerMutex;
};

// Inserts e into the first `count` entries of a list kept sorted by time, after
// every entry of the same time, so events of one time keep their posting order.
// A full list drops the event.
template <typename T, std::size_t N>
void insertByTime(std::array<T, N>& list, int& count, const T& e)
{
    if (count >= static_cast<int>(N))
        return;
    int pos = count;
    while (pos > 0 && list[static_cast<std::size_t>(pos - 1)].time > e.time) {
        list[static_cast<std::size_t>(pos)] = list[static_cast<std::size_t>(pos - 1)];
        --pos;
    }
    list[static_cast<std::size_t>(pos)] = e;
    ++count;
}

} // namespace tv8
