// Live MIDI and keyboard input: the byte fixture made with python-mido, malformed and short
// messages, all notes off, silenced slots, input before audio and the note display.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>

#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <vector>

#include "app/LiveInputTestUtil.h"
#include "app/base/Knobs.h"
#include "app/input/Input.h"
#include "app/slots/Mix.h"
#include "app/slots/Panel.h"
#include "model/Json.h"
#include "model/ScriptNumber.h"

using tv8test::LiveRig;

namespace {

// Reads the JSON fixture under TV8_TEST_DATA_DIR. A parse failure is recorded as a non-fatal
// failure carrying the parser's message, and whatever the parser left in `v` is still returned, so
// the callers' ASSERTs on the shape stop the test.
tv8::json::Value loadRows()
{
    std::ifstream in(std::string(TV8_TEST_DATA_DIR) + "/app/midi_input_rows.json");
    std::stringstream text;
    text << in.rdbuf();
    tv8::json::Value v;
    std::string error;
    EXPECT_TRUE(tv8::json::parse(text.str(), v, &error)) << error;
    return v;
}

// Keeps only the synthPost calls, so other traffic on the recording port does not affect the
// comparisons.
std::vector<std::string> posts(const tv8test::RecordingIo& port)
{
    return port.texts("synthPost");
}

} // namespace

// Each fixture row is a single message sent to its own freshly built hub, so no held key, pedal or
// knob state carries over from one row to the next.
TEST(Input, EveryFixtureMessageOnAFreshHub)
{
    const tv8::json::Value file = loadRows();
    const tv8::json::Value* rows = file.get("rows");
    ASSERT_TRUE(rows && rows->kind == tv8::json::Kind::Array);
    ASSERT_GE(rows->arr.size(), 60u);
    for (const tv8::json::Value& row : rows->arr) {
        SCOPED_TRACE(row.get("name")->str);
        LiveRig rig;
        auto& hub = rig.make();
        hub.startAudio();
        // Clearing the port after startAudio leaves only the calls made by the row's bytes.
        rig.port.calls.clear();
        // A snapshot of the store, so writesSince reports only the keys this message wrote.
        const auto before = rig.storeItems();

        std::vector<unsigned char> bytes;
        for (const auto& b : row.get("bytes")->arr)
            bytes.push_back(static_cast<unsigned char>(b.num));
        rig.midi(bytes);

        std::vector<std::string> calls;
        for (const auto& c : row.get("calls")->arr)
            calls.push_back(c.str);
        EXPECT_EQ(rig.port.texts(), calls);
        // The knob values are compared with exact double equality, so the fixture's numbers must
        // match bit for bit.
        EXPECT_EQ(hub.knobs().knob("knobPitchBend")->value, row.get("bend")->num);
        EXPECT_EQ(hub.knobs().knob("knobModWheel")->value, row.get("wheel")->num);
        // The percent is the wheel value times 100, rounded with jsRound. For example, a wheel of
        // 64/127 ≈ 0.5039 gives 50.39, which rounds to 50.
        EXPECT_EQ(hub.panel().modWheelPercent(), tv8::model::jsRound(100 * row.get("wheel")->num));
        EXPECT_EQ(hub.panel().sustain(), row.get("sustain")->b);
        std::set<int> keys;
        for (const auto& k : row.get("keys")->arr)
            keys.insert(static_cast<int>(k.num));
        EXPECT_EQ(hub.panel().highlightedKeys(), keys);
        std::map<std::string, std::string> writes;
        for (const auto& [k, v] : row.get("store")->obj)
            writes[k] = v.str;
        EXPECT_EQ(rig.writesSince(before), writes);
    }
}

// Three bytes that end where a page no one may read begins: reading a fourth faults.
class GuardedBytes {
public:
    // Maps two pages and makes the second one PROT_NONE. If mmap fails, `base` stays null and ok()
    // reports false, so the test stops before touching memory.
    GuardedBytes()
    {
        page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        void* m = mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        base = m == MAP_FAILED ? nullptr : static_cast<unsigned char*>(m);
        if (base)
            mprotect(base + page, page, PROT_NONE);
    }
    // Unmaps both pages at once; only a successful mapping is released.
    ~GuardedBytes()
    {
        if (base)
            munmap(base, 2 * page);
    }
    // Copying is deleted because two copies would unmap the same pages twice.
    GuardedBytes(const GuardedBytes&) = delete;
    GuardedBytes& operator=(const GuardedBytes&) = delete;
    // Returns the last three bytes of the readable page. With a 4096-byte page these are offsets
    // 4093..4095, so the next byte at offset 4096 is the first guarded one.
    unsigned char* bytes() { return base + page - 3; }
    bool ok() const { return base != nullptr; }

private:
    std::size_t page = 0;
    unsigned char* base = nullptr;
};

// Every status byte at lengths -1 to 3 with a sample of data bytes, also on a null pointer:
// nothing crashes; a longer length acts as 3 and reads no byte past the third.
TEST(Input, AnyShortOrLongMessageIsHandledAndOnlyThreeBytesAreRead)
{
    LiveRig rig;
    auto& hub = rig.make();
    hub.startAudio();
    // Null data with a positive or a zero length must return without reading anything.
    hub.input().handleMIDIMessage(nullptr, 3);
    hub.input().handleMIDIMessage(nullptr, 0);
    GuardedBytes guarded;
    ASSERT_TRUE(guarded.ok());
    unsigned char* m = guarded.bytes();
    // Resets the highlighted keys, the pedal and the port log, so the 3-byte and 7-byte runs start
    // from the same state and differ only in the length passed.
    auto fresh = [&] {
        hub.panel().clearHighlightedKeys();
        hub.panel().putSustain(false);
        rig.port.calls.clear();
    };
    const unsigned char data[] = {0x00, 0x01, 0x3C, 0x40, 0x7F, 0x80, 0xC1, 0xFF};
    for (int status = 0; status < 256; ++status) {
        for (unsigned char d1 : data) {
            for (unsigned char d2 : data) {
                // Each short message ends at the guard page too.
                for (int length = -1; length <= 2; ++length) {
                    // Places the message so that its last byte is the one before the guard page.
                    // Length 2 starts at m + 1; lengths 0 and -1 start at m + 3, the first guarded
                    // byte, so any read at all would fault.
                    unsigned char* p = m + 3 - std::max(length, 0);
                    const unsigned char full[3] = {static_cast<unsigned char>(status), d1, d2};
                    std::copy(full, full + std::max(length, 0), p);
                    hub.input().handleMIDIMessage(p, length);
                }
                m[0] = static_cast<unsigned char>(status);
                m[1] = d1;
                m[2] = d2;
                fresh();
                hub.input().handleMIDIMessage(m, 3);
                const auto asThree = rig.port.texts();
                fresh();
                // Length 7 must post exactly what length 3 did. A read of a fourth byte would land
                // on the guard page and crash the test.
                hub.input().handleMIDIMessage(m, 7);
                ASSERT_EQ(rig.port.texts(), asThree) << status << " " << int(d1) << " " << int(d2);
            }
        }
    }
    // Masked notes never leave the keyboard's range.
    for (int k : hub.panel().highlightedKeys())
        EXPECT_TRUE(k >= 0 && k <= 127);
}

TEST(Input, AllNotesOffReleasesHeldKeysLiftsThePedalAndClearsEveryReadySlot)
{
    LiveRig rig;
    auto& hub = rig.make();
    hub.startAudio();
    rig.midi({0x90, 60, 100});
    rig.midi({0x90, 64, 90});
    rig.midi({0xB0, 64, 127});
    // Slot 2 is marked not ready, so the expected clears below go to slots 0, 1 and 3 only.
    hub.slots[2].ready = false;
    rig.port.calls.clear();
    rig.hooks.log.clear();
    const auto before = rig.storeItems();

    // Status 0xB3 is a control change on channel 4, and controller 123 is All Notes Off in the
    // MIDI standard. The expected posts still target slot 0 for the releases and the pedal.
    rig.midi({0xB3, 123, 0});
    // The expected order is a kind-1 release for each held key in key order, then the pedal lifted
    // (kind 7, value 0), then a kind-2 clear for each ready slot.
    EXPECT_EQ(posts(rig.port), (std::vector<std::string>{"synthPost(0,1,60,0,0)", "synthPost(0,1,64,0,0)",
                                                         "synthPost(0,7,0,0,0)", "synthPost(0,2,0,0,0)",
                                                         "synthPost(1,2,0,0,0)", "synthPost(3,2,0,0,0)"}));
    EXPECT_TRUE(hub.panel().highlightedKeys().empty());
    EXPECT_FALSE(hub.panel().sustain());
    EXPECT_TRUE(rig.writesSince(before).empty()); // the pedal's release is not stored
    // Exactly one clear hook fires, and it is the last one logged, after both key hooks.
    ASSERT_EQ(rig.hooks.of("clear").size(), 1u);
    EXPECT_EQ(rig.hooks.log.back().what, "clear");
    EXPECT_EQ(rig.hooks.of("key").size(), 2u);
}

TEST(Input, ASilencedSlotLightsTheKeyButPlaysNothingAndStillReleases)
{
    LiveRig rig;
    auto& hub = rig.make();
    hub.startAudio();
    // Muting slot 0 suppresses the note-on post, but the key is still tracked, so its release is
    // posted.
    hub.mix().setSlotMute(0, true);
    rig.port.calls.clear();
    rig.midi({0x90, 60, 100});
    EXPECT_EQ(hub.panel().highlightedKeys(), std::set<int>{60});
    EXPECT_TRUE(posts(rig.port).empty());
    EXPECT_TRUE(rig.hooks.of("display").empty());
    rig.midi({0x80, 60, 0});
    EXPECT_EQ(posts(rig.port), std::vector<std::string>{"synthPost(0,1,60,0,0)"});
    EXPECT_TRUE(hub.panel().highlightedKeys().empty());
}

TEST(Input, BeforeAudioTheModelChangesButNothingIsPosted)
{
    LiveRig rig;
    auto& hub = rig.make();
    rig.midi({0x90, 60, 100});
    // Pitch bend with LSB 0x7F and MSB 0x7F is the 14-bit value 16383. Taken from the centre of
    // 8192 and divided by 8192, that gives 8191/8192.
    rig.midi({0xE0, 0x7F, 0x7F});
    // CC1 at 64 stores 64/127 and shows round(50.39) = 50 percent.
    rig.midi({0xB0, 1, 64});
    rig.midi({0xB0, 64, 127});
    // Channel pressure has only two bytes and must be accepted here without posting.
    rig.midi({0xD0, 64});
    // Releasing with neither argument set must not post before audio starts.
    hub.input().releaseVoice(std::nullopt, std::nullopt);
    EXPECT_TRUE(rig.port.calls.empty());
    EXPECT_EQ(hub.panel().highlightedKeys(), std::set<int>{60});
    EXPECT_EQ(hub.knobs().knob("knobPitchBend")->value, 8191.0 / 8192);
    EXPECT_EQ(hub.panel().modWheelPercent(), 50);
    EXPECT_EQ(rig.store.getItem("v3-bench:modWheel"), tv8::json::jsNumber(64.0 / 127));
    EXPECT_TRUE(hub.panel().sustain());
    EXPECT_TRUE(rig.hooks.of("display").empty()); // no voice started, no display timer
    // No voice started, so no display timer was registered with the loop.
    EXPECT_TRUE(rig.loop.timers.count(hub.input().noteDisplayTimer()) == 0);
}

TEST(Input, NotesOutsideTheKeyboardPlayButAreNotPressedKeys)
{
    LiveRig rig;
    auto& hub = rig.make();
    hub.startAudio();
    rig.port.calls.clear();
    // Notes outside 0..127 still post. Velocity 100 becomes 100/127 ≈ 0.7874, and 300 is posted as
    // 1, so velocities above 127 are capped at 1.
    hub.input().noteOn(128, 100);
    hub.input().noteOn(-1, 300);
    hub.input().noteOff(200);
    // Out-of-range keys are ignored by highlightKey and fire no key hook.
    hub.input().highlightKey(128, true);
    hub.input().highlightKey(-3, true);
    EXPECT_TRUE(hub.panel().highlightedKeys().empty());
    EXPECT_TRUE(rig.hooks.of("key").empty());
    EXPECT_EQ(posts(rig.port), (std::vector<std::string>{"synthPost(0,0,128,0.7874015748031497,0)",
                                                         "synthPost(0,0,-1,1,0)", "synthPost(0,1,200,0,0)"}));
    // The views' highlight changes the keys and plays nothing.
    rig.port.calls.clear();
    hub.input().highlightKey(61, true);
    EXPECT_EQ(hub.panel().highlightedKeys(), std::set<int>{61});
    hub.input().highlightKey(61, false);
    EXPECT_TRUE(hub.panel().highlightedKeys().empty());
    EXPECT_TRUE(rig.port.calls.empty());
}

TEST(Input, PerformanceControlsPostToTheSelectedSlotAndPersistUnlessAsked)
{
    LiveRig rig;
    auto& hub = rig.make();
    hub.startAudio();
    // Selecting slot 2 makes every performance post below target slot 2.
    hub.selectSlot(2);
    rig.port.calls.clear();
    rig.hooks.log.clear();

    // The second argument true skips the store write: true/false stores "1", false/true leaves
    // "1", and false/false stores "0". All three still post kind 7.
    hub.panel().setSustain(true, false);
    EXPECT_EQ(rig.store.getItem("v3-bench:sustainPedal"), "1");
    hub.panel().setSustain(false, true);
    EXPECT_EQ(rig.store.getItem("v3-bench:sustainPedal"), "1");
    hub.panel().setSustain(false, false);
    EXPECT_EQ(rig.store.getItem("v3-bench:sustainPedal"), "0");
    // The store keeps the raw 1.7 while the post (kind 6) carries 1. The later -0.5 with true
    // posts 0 and leaves "1.7" in the store.
    hub.panel().sendModWheel(1.7, false);
    EXPECT_EQ(rig.store.getItem("v3-bench:modWheel"), "1.7"); // the unclamped value
    hub.panel().sendModWheel(-0.5, true);
    EXPECT_EQ(rig.store.getItem("v3-bench:modWheel"), "1.7");
    // Setting the bend knob posts kind 5 with 0.5, and releaseBend returns it to 0 and posts 0.
    // That accounts for the two knob hooks.
    hub.knobs().setKnobById("knobPitchBend", 0.5);
    hub.panel().releaseBend();
    EXPECT_EQ(hub.knobs().knob("knobPitchBend")->value, 0);
    EXPECT_EQ(rig.hooks.of("knob").size(), 2u);
    EXPECT_EQ(posts(rig.port),
              (std::vector<std::string>{"synthPost(2,7,0,1,0)", "synthPost(2,7,0,0,0)", "synthPost(2,7,0,0,0)",
                                        "synthPost(2,6,0,1,0)", "synthPost(2,6,0,0,0)", "synthPost(2,5,0,0.5,0)",
                                        "synthPost(2,5,0,0,0)"}));
}

// A release restarts a 320 ms timer that blanks the display; a new voice within it cancels it.
TEST(Input, TheNoteDisplayClears320MsAfterTheLastRelease)
{
    LiveRig rig;
    auto& hub = rig.make();
    hub.startAudio();
    struct Step {
        double ms;
        std::vector<unsigned char> bytes;
    };
    // Trace: the release at 100 arms the timer for 420, and the voice at 300 cancels it. The
    // release at 450 arms it for 770, and the release at 700 rearms it for 1020, so the single
    // blanking (-1) shows at 1020.
    const Step script[] = {{0, {0x90, 60, 100}},  {100, {0x80, 60, 0}}, {300, {0x90, 62, 100}},
                           {400, {0x90, 64, 100}}, {450, {0x80, 62, 0}}, {700, {0x80, 64, 0}}};
    for (const Step& s : script) {
        rig.loop.advanceTo(s.ms);
        rig.midi(s.bytes);
    }
    // Advancing past 1020 lets the last timer fire.
    rig.loop.advanceTo(2000);
    std::vector<std::string> shown;
    for (const auto& e : rig.hooks.of("display"))
        shown.push_back(tv8::json::jsNumber(e.ms) + ":" + std::to_string(e.note));
    EXPECT_EQ(shown, (std::vector<std::string>{"0:60", "300:62", "400:64", "1020:-1"}));
}
