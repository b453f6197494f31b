// FM and chip drum settings: the hub operations, the debounced FM save and the restore.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>

#include "DrumTestUtil.h"
#include "app/base/Knob.h"
#include "app/drums/Drums.h"
#include "sounds/DrumSettings.h"

using tv8test::DrumRig;
using tv8::mix::DrumFmState;

namespace {

// Line n (0-based) of the node vectors.
std::string nodeText(int n)
{
    // Opens the shared vector file under the test data directory and returns line n, counting from
    // 0, so nodeText(1) is the second line of the file.
    std::ifstream in(std::string(TV8_TEST_DATA_DIR) + "/app/drum_json_vectors.txt");
    std::string line;
    for (int i = 0; i <= n && std::getline(in, line); ++i) {
    }
    return line;
}

// Compares all thirteen members with ==, so a NaN in any member makes two states unequal; the
// restore tests only compare states that hold no NaN.
bool sameFm(const DrumFmState& a, const DrumFmState& b)
{
    return a.engine == b.engine && a.algo == b.algo && a.pEnv == b.pEnv && a.pTime == b.pTime &&
           a.ratio == b.ratio && a.fmAmt == b.fmAmt && a.fmDec == b.fmDec && a.fb == b.fb && a.warp == b.warp &&
           a.noise == b.noise && a.dec == b.dec && a.drive == b.drive && a.blend == b.blend;
}

// The voice's table defaults with the engine forced to FM; every voice restored from unusable text
// is expected to match this.
DrumFmState fmDefault(int v)
{
    DrumFmState s = tv8::mix::drumFmDefaults(v);
    s.engine = tv8::mix::kDrumFm;
    return s;
}

} // namespace

// Two knob moves 100 ms apart restart the delay, so the single write lands at 100 + 300 = 400
// rather than at 300; at 399 the key is still absent.
TEST(DrumsFm, KnobMovesWriteTheStoredTextOnce300MsAfterTheLast)
{
    DrumRig rig;
    auto& hub = rig.make();
    hub.drums().drumFmSetKnob(0, "pEnv", 20);
    rig.loop.advanceTo(100);
    hub.drums().drumFmSetKnob(0, "pEnv", 25);
    rig.loop.advanceTo(399);
    EXPECT_FALSE(rig.item("drumFm.v2").has_value());
    rig.loop.advanceTo(400);
    ASSERT_TRUE(rig.item("drumFm.v2").has_value());
    // The save timer handle is still nonzero after the write has fired.
    EXPECT_NE(hub.drums().drumFmSaveTimer(), 0);

    // Written again only after another change; what it wrote reads back as it was.
    rig.store.removeItem("v3-bench:drumFm.v2");
    // With the key removed and nothing changed, running on to 5000 writes nothing, so the debounce
    // does not repeat by itself.
    rig.loop.advanceTo(5000);
    EXPECT_FALSE(rig.item("drumFm.v2").has_value());
    // An explicit save request schedules another write 300 ms later, at 5300.
    hub.drums().drumFmSave();
    rig.loop.advanceTo(5300);
    const auto text = rig.item("drumFm.v2");
    ASSERT_TRUE(text.has_value());
    // The stored text parsed back equals the live state for all 11 voices, so every member
    // survives the round trip; pEnv 25 shows the later knob move won over the earlier 20.
    const auto back = tv8::synths::drumFmFromText(&*text);
    for (int v = 0; v < 11; ++v)
        EXPECT_TRUE(sameFm(back[static_cast<std::size_t>(v)], hub.drums().fm()[static_cast<std::size_t>(v)])) << v;
    EXPECT_EQ(back[0].pEnv, 25);

    // While automation is being applied, a save request writes nothing, even 700 ms later.
    hub.applyingAutomation = true;
    rig.store.removeItem("v3-bench:drumFm.v2");
    hub.drums().drumFmSave();
    rig.loop.advanceTo(6000);
    EXPECT_FALSE(rig.item("drumFm.v2").has_value());
}

// Builds 11 states full of awkward numbers (0.1 + 0.2, 1e-7, 1e21, -0, NaN, infinity, a large
// fraction) and an engine value outside the named ones; the text must equal the vector file byte
// for byte.
TEST(DrumsFm, TheStoredTextsMatchTheScriptWriter)
{
    tv8::synths::DrumFmVoices fm;
    const tv8::mix::DrumEngine engines[] = {tv8::mix::kDrumAnalog, tv8::mix::kDrumFm, tv8::mix::kDrumHybrid,
                                            static_cast<tv8::mix::DrumEngine>(7)};
    for (int i = 0; i < 11; ++i) {
        DrumFmState& s = fm[static_cast<std::size_t>(i)];
        // Voice i gets engines[i % 4]: voice 0 analog, voice 1 FM, voice 2 hybrid, voice 3 the
        // unnamed 7, and so on.
        s.engine = engines[i % 4];
        s.algo = i % 4;
        s.pEnv = 0.1 + 0.2;
        s.pTime = 1e-7;
        s.ratio = 1e21;
        s.fmAmt = -0.0;
        // i / 3.0 gives repeating fractions for most voices, for example 1/3 for voice 1 and 2/3
        // for voice 2.
        s.fmDec = i / 3.0;
        s.fb = std::nan("");
        s.warp = INFINITY;
        s.noise = 0.5;
        s.dec = 4;
        s.drive = 123456789.125;
        s.blend = 1 - i / 10.0;
    }
    EXPECT_EQ(tv8::json::stringify(tv8::synths::drumFmToJson(fm), 0), nodeText(0));
    // The chip fields go in the order on, era, bits, rate, the same order as its stored JSON.
    EXPECT_EQ(tv8::json::stringify(tv8::synths::drumChipToJson({true, 0.1 + 0.2, 1e-7, -0.0}), 0), nodeText(1));
}

// The stored text mixes usable, wrongly typed and out-of-range members; whatever "engine" says,
// every voice comes back as FM.
TEST(DrumsFm, TheRestoreForcesFmAndReadsEachMemberForgivingly)
{
    DrumRig rig;
    rig.stored("drumFm.v2",
               R"({"BD":{"engine":"analog","pEnv":75,"ratio":"3.5","fb":null,"warp":[1],"algo":4},)"
               R"("SD":{"algo":2.9,"noise":true,"dec":{},"pTime":-1,"drive":"0.5x"},)"
               R"("LT":false,"MT":null,"HT":true,"RS":{"algo":-1,"fmAmt":1e308},"HC":"fm","CH":[1],)"
               R"("OH":{"algo":"2","blend":false,"fmDec":"abc"}})");
    auto& hub = rig.make();
    const auto& fm = hub.drums().fm();
    for (int v = 0; v < 11; ++v)
        EXPECT_EQ(fm[static_cast<std::size_t>(v)].engine, tv8::mix::kDrumFm) << v;

    // BD: pEnv 75 is held to 60, the string "3.5" is read as 3.5 and null fb gives 0; the array
    // warp, algo 4 and "analog" leave their defaults.
    DrumFmState bd = fmDefault(0);
    bd.pEnv = 60;
    bd.ratio = 3.5;
    bd.fb = 0;
    EXPECT_TRUE(sameFm(fm[0], bd));

    // SD: algo 2.9 truncates to 2, true reads as 1, pTime -1 is raised to 0.001 and "0.5x" reads
    // as 0.5; the object given for dec keeps its default.
    DrumFmState sd = fmDefault(1);
    sd.algo = 2;
    sd.noise = 1;
    sd.pTime = 0.001;
    sd.drive = 0.5;
    EXPECT_TRUE(sameFm(fm[1], sd));

    // These voices were stored as false, null, true, "fm" or [1], or not at all, so each keeps
    // every default.
    for (int v : {2, 3, 4, 6, 7, 9, 10})
        EXPECT_TRUE(sameFm(fm[static_cast<std::size_t>(v)], fmDefault(v))) << v;

    // RS: fmAmt 1e308 is held to 1, and algo -1 leaves the default.
    DrumFmState rs = fmDefault(5);
    rs.fmAmt = 1;
    EXPECT_TRUE(sameFm(fm[5], rs));

    // OH: false reads as 0 for blend, while the string "2" for algo and "abc" for fmDec leave
    // their defaults.
    DrumFmState oh = fmDefault(8);
    oh.blend = 0;
    EXPECT_TRUE(sameFm(fm[8], oh));
}

// Empty text, text that is not JSON, JSON that is not an object, and an object whose voice is an
// array all give the defaults for every voice.
TEST(DrumsFm, TextsOfAnyShapeRestoreTheDefaults)
{
    const char* texts[] = {"", "not json", "[1,2]", "\"BD\"", "null", "1e999", "{\"BD\":[{\"pEnv\":3}]}",
                           "{\"BD\":{\"algo\":1e300,\"pEnv\":-1e308,\"fb\":\"-0\"}}"};
    for (const char* t : texts) {
        SCOPED_TRACE(t);
        const std::string text(t);
        const auto fm = tv8::synths::drumFmFromText(&text);
        for (int v = 0; v < 11; ++v) {
            DrumFmState want = fmDefault(v);
            // Only the last text changes voice 0: algo 1e300 is out of range and leaves the
            // default, and pEnv -1e308 is held to 0.
            if (v == 0 && text.find("1e300") != std::string::npos) {
                want.pEnv = 0; // clamped
                want.fb = 0;   // "-0" reads as -0 and clamps to +0
            }
            EXPECT_TRUE(sameFm(fm[static_cast<std::size_t>(v)], want)) << v;
            // The restored fb is never negative zero, whatever text produced it.
            EXPECT_FALSE(std::signbit(fm[static_cast<std::size_t>(v)].fb));
        }
    }
    // A null text pointer gives the defaults too.
    const auto none = tv8::synths::drumFmFromText(nullptr);
    EXPECT_TRUE(sameFm(none[3], fmDefault(3)));

    // Unlike the FM restore, the chip restore takes no strings as numbers: "0.4" and "0.1" leave
    // rate 0.3 and bits 0.33; on is set only by a literal true, so 1 and [true] give false; era 2
    // is held to 1, bits -1 to 0 and 1e308 to 1.
    const struct {
        const char* text;
        tv8::mix::DrumChipState want;
    } chips[] = {
        {R"({"on":1,"era":2,"bits":-1,"rate":"0.4"})", {false, 1, 0, 0.3}},
        {R"({"on":true,"era":null,"bits":1e308,"rate":-0.0})", {true, 0.5, 1, 0}},
        {R"([true,0.1,0.2,0.3])", {false, 0.5, 0.33, 0.3}},
        {R"("on")", {false, 0.5, 0.33, 0.3}},
        {R"(null)", {false, 0.5, 0.33, 0.3}},
        {R"({"on":[true],"era":{},"bits":"0.1","rate":0.25})", {false, 0.5, 0.33, 0.25}},
    };
    for (const auto& c : chips) {
        SCOPED_TRACE(c.text);
        tv8::json::Value v;
        // Every case is valid JSON, so only the chip reader's handling of its shape is exercised.
        ASSERT_TRUE(tv8::json::parse(c.text, v, nullptr));
        const auto s = tv8::synths::drumChipFromJson(&v);
        EXPECT_EQ(s.on, c.want.on);
        EXPECT_EQ(s.era, c.want.era);
        EXPECT_EQ(s.bits, c.want.bits);
        EXPECT_EQ(s.rate, c.want.rate);
        // A stored rate of -0 comes back as +0.
        EXPECT_FALSE(std::signbit(s.rate));
    }
    // A null value pointer gives the defaults, with era 0.5.
    EXPECT_EQ(tv8::synths::drumChipFromJson(nullptr).era, 0.5);
}

// The "drumChip.v1" key is read on start: an object is used, while an array or a truncated object
// falls back to the defaults.
TEST(DrumsFm, TheChipStateRestoresFromTheStoreOrGivesTheDefaults)
{
    const struct {
        const char* text;
        bool on;
        double era;
    } cases[] = {
        {R"({"on":true,"era":0.8})", true, 0.8},
        {R"([{"on":true}])", false, 0.5},
        {R"({"on":true)", false, 0.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        DrumRig rig;
        rig.stored("drumChip.v1", c.text);
        auto& hub = rig.make();
        EXPECT_EQ(hub.drums().chip().on, c.on);
        EXPECT_EQ(hub.drums().chip().era, c.era);
        // No case stores bits, so every case gets the default 0.33.
        EXPECT_EQ(hub.drums().chip().bits, 0.33);
    }
}

// Setting the current state again sends nothing and writes nothing.
TEST(DrumsFm, SetDrumChipSendsAndWritesOnlyAChange)
{
    DrumRig rig;
    auto& hub = rig.make();
    hub.drums().setDrumChip(hub.drums().chip());
    EXPECT_TRUE(rig.port.calls.empty());
    EXPECT_FALSE(rig.item("drumChip.v1").has_value());

    // A different state sends one drumChip call with on as 1 and writes the JSON, even while
    // automation is applied.
    hub.applyingAutomation = true; // written all the same
    hub.drums().setDrumChip({true, 0.5, 0.33, 0.3});
    EXPECT_EQ(rig.port.texts(), (std::vector<std::string>{"drumChip(1,0.5,0.33,0.3)"}));
    EXPECT_EQ(rig.item("drumChip.v1"), R"({"on":true,"era":0.5,"bits":0.33,"rate":0.3})");

    // NaN never equals itself, so both NaN calls count as changes: three drumChip sends in all,
    // and the stored era is null.
    const tv8::mix::DrumChipState nanEra{true, std::nan(""), 0.33, 0.3};
    hub.drums().setDrumChip(nanEra);
    hub.drums().setDrumChip(nanEra);
    EXPECT_EQ(rig.port.of("drumChip").size(), 3u);
    EXPECT_EQ(rig.item("drumChip.v1"), R"({"on":true,"era":null,"bits":0.33,"rate":0.3})");
}

// putFm makes voice 2 analog without sending; then asking again for analog, asking for hybrid, or
// naming voice 11 sends nothing and schedules no save.
TEST(DrumsFm, TheOperationsSendTheVoiceAndScheduleTheSave)
{
    DrumRig rig;
    auto& hub = rig.make();
    const auto sent = [&] { return rig.port.of("drumFmState").size(); };

    auto analog = hub.drums().fm()[2];
    analog.engine = tv8::mix::kDrumAnalog;
    hub.drums().putFm(2, analog);
    hub.drums().drumFmSetEngine(2, tv8::mix::kDrumAnalog);
    hub.drums().drumFmSetEngine(2, tv8::mix::kDrumHybrid);
    hub.drums().drumFmSetEngine(11, tv8::mix::kDrumFm);
    EXPECT_EQ(sent(), 0u);
    EXPECT_EQ(hub.drums().drumFmSaveTimer(), 0);
    EXPECT_EQ(hub.drums().fm()[2].engine, tv8::mix::kDrumAnalog);
    // Switching to FM is accepted, sends the voice once and refreshes the FM panel once.
    hub.drums().drumFmSetEngine(2, tv8::mix::kDrumFm);
    EXPECT_EQ(hub.drums().fm()[2].engine, tv8::mix::kDrumFm);
    EXPECT_EQ(sent(), 1u);
    EXPECT_EQ(rig.hooks.fmPanel, 1);

    // Finite values truncate toward zero and are not clamped (2.9 to 2, -3.7 to -3, -0.5 to 0, 7
    // kept); NaN, the infinities and ±3e9, which lie beyond the int range, leave the marker and
    // send nothing.
    const struct {
        double algo;
        int want; // -9: unchanged
    } algos[] = {{2.9, 2}, {7, 7}, {-0.5, 0}, {-3.7, -3}, {std::nan(""), -9}, {INFINITY, -9},
                 {-INFINITY, -9}, {3e9, -9}, {-3e9, -9}};
    for (const auto& a : algos) {
        SCOPED_TRACE(a.algo);
        // The marker -9 is set before each try, so an ignored value shows as an unchanged algo.
        auto marked = hub.drums().fm()[4];
        marked.algo = -9;
        hub.drums().putFm(4, marked);
        const auto before = sent();
        hub.drums().drumFmSetAlgo(4, a.algo);
        EXPECT_EQ(hub.drums().fm()[4].algo, a.want);
        EXPECT_EQ(sent(), before + (a.want == -9 ? 0 : 1));
    }

    const int panel = rig.hooks.fmPanel;
    const auto before = sent();
    // Unknown names, including "engine", which is not a knob, change and send nothing; blend keeps
    // its 0.5.
    hub.drums().drumFmSetKnob(3, "blends", 0.9);
    hub.drums().drumFmSetKnob(3, "engine", 0.9);
    EXPECT_EQ(sent(), before);
    EXPECT_EQ(hub.drums().fm()[3].blend, 0.5);
    hub.drums().drumFmSetKnob(3, "ratio", 99); // unclamped
    EXPECT_EQ(hub.drums().fm()[3].ratio, 99);
    EXPECT_EQ(sent(), before + 1);
    // Knob moves send the voice but do not refresh the FM panel.
    EXPECT_EQ(rig.hooks.fmPanel, panel);

    auto hybrid = hub.drums().fm()[3];
    hybrid.engine = tv8::mix::kDrumHybrid;
    hub.drums().putFm(3, hybrid);
    // Reset brings back the voice's table defaults but keeps its engine, here hybrid, and
    // refreshes the panel.
    hub.drums().drumFmReset(3);
    DrumFmState want = tv8::mix::drumFmDefaults(3);
    want.engine = tv8::mix::kDrumHybrid;
    EXPECT_TRUE(sameFm(hub.drums().fm()[3], want));
    EXPECT_EQ(rig.hooks.fmPanel, panel + 1);

    // One save after the burst.
    rig.loop.advanceTo(rig.loop.now + 300);
    ASSERT_TRUE(rig.item("drumFm.v2").has_value());
    EXPECT_NE(rig.item("drumFm.v2")->find(R"("MT":{"engine":"hybrid")"), std::string::npos);
}
