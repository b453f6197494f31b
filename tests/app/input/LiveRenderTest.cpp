// Live input through the offline harness: a MIDI note reaches the mixer output at the start
// of the next quantum plus the sum limiter's look-ahead, its note off releases it, and the
// preview arp's notes start at their times rounded up to the quantum.
#include <gtest/gtest.h>

#include <cmath>
#include <mutex>
#include <vector>

#include "app/InitSoundsTestUtil.h"
#include "app/core/OfflineHarness.h"
#include "app/input/Input.h"
#include "app/preview/Preview.h"

using tv8::app::OfflineHarness;

namespace {

constexpr int kQ = OfflineHarness::kQuantum;
constexpr double kRate = 48000;
constexpr long kLimiterLookAhead = 288; // frames the sum limiter delays the mix

// Steps until the engine time reaches `seconds`; appends the left channel.
void runTo(OfflineHarness& h, double seconds, std::vector<float>& left)
{
    float l[kQ], r[kQ];
    while (h.engine->now() < seconds) {
        h.step(l, r);
        left.insert(left.end(), l, l + kQ);
    }
}

long frameNow(const OfflineHarness& h)
{
    return std::lround(h.engine->now() * kRate);
}

void midi(OfflineHarness& h, std::vector<unsigned char> bytes)
{
    std::lock_guard lock(h.hub->mutex);
    h.hub->input().handleMIDIMessage(bytes.data(), static_cast<int>(bytes.size()));
}

double rms(const std::vector<float>& v, std::size_t from, std::size_t to)
{
    double sum = 0;
    for (std::size_t i = from; i < to && i < v.size(); ++i)
        sum += double(v[i]) * v[i];
    return std::sqrt(sum / double(to - from));
}

} // namespace

TEST(LiveRender, AMidiNoteIsHeardAtTheNextQuantumAndItsNoteOffReleasesIt)
{
    // The PAD's sound holds while its key is down, so a release shows in the level.
    auto play = [](bool release, std::vector<float>& left) {
        OfflineHarness h;
        h.start();
        tv8test::playInitSounds(*h.hub);
        {
            std::lock_guard lock(h.hub->mutex);
            h.hub->selectSlot(3);
        }
        std::vector<float> ignored;
        runTo(h, 0.5, ignored);
        const long at = frameNow(h);
        midi(h, {0x93, 57, 110});
        runTo(h, 1.5, left);
        if (release)
            midi(h, {0x83, 57, 0});
        runTo(h, 4.0, left);
        return at;
    };
    std::vector<float> held, released;
    const long at = play(false, held);
    play(true, released);
    ASSERT_EQ(at % kQ, 0);

    // Silence until the quantum after the post plus the look-ahead, then sound.
    long first = -1;
    for (std::size_t i = 0; i < held.size() && first < 0; ++i)
        if (held[i] != 0.0f)
            first = static_cast<long>(i);
    EXPECT_TRUE(first == kLimiterLookAhead || first == kLimiterLookAhead + 1) << first;
    EXPECT_EQ(std::vector<float>(held.begin(), held.begin() + long(kRate)),
              std::vector<float>(released.begin(), released.begin() + long(kRate)));

    // Two seconds after the release the released note has faded well below the held one.
    const std::size_t from = static_cast<std::size_t>(3.0 * kRate), to = static_cast<std::size_t>(3.5 * kRate);
    const double heldLevel = rms(held, from, to);
    ASSERT_GT(heldLevel, 1e-3);
    EXPECT_LT(rms(released, from, to), 0.1 * heldLevel);
}

// Each arp note starts in the quantum after its timer falls due: stopping the phrase just
// before a note gives the same samples up to that note's quantum plus the look-ahead, and
// different ones from there.
TEST(LiveRender, TheSimpleArpsNotesStartAtTheirTimesToTheQuantum)
{
    const double startMs = 1000; // quantum 375 begins here
    auto play = [&](double stopMs, std::vector<float>& left) {
        OfflineHarness h;
        h.start();
        runTo(h, startMs / 1000, left);
        {
            std::lock_guard lock(h.hub->mutex);
            h.hub->preview().previewClick("arp");
            if (stopMs > 0)
                h.loop.add([&h] { h.hub->preview().stopPreview(); }, stopMs - startMs, false);
        }
        runTo(h, (startMs + 1200) / 1000, left);
    };
    std::vector<float> full;
    play(0, full);
    for (int k = 1; k < 4; ++k) {
        SCOPED_TRACE(k);
        const double due = startMs + k * 250;
        std::vector<float> cut;
        play(due - 10, cut);
        ASSERT_EQ(cut.size(), full.size());
        long differs = -1;
        for (std::size_t i = 0; i < full.size() && differs < 0; ++i)
            if (full[i] != cut[i])
                differs = static_cast<long>(i);
        const long expected = static_cast<long>(std::ceil(due * kRate / 1000 / kQ)) * kQ + kLimiterLookAhead;
        EXPECT_TRUE(differs == expected || differs == expected + 1) << differs << " vs " << expected;
    }
}
