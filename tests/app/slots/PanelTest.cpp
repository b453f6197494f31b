// Panel knobs: fresh and stored values, the value texts against node's, the echo knobs'
// traffic with the echo on and off, the instrument master and the echo time refresh.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/LiveInputTestUtil.h"
#include "app/base/Knobs.h"
#include "app/slots/Panel.h"
#include "model/ScriptNumber.h"

using tv8test::LiveRig;

namespace {

// These are the first eight ids of the knob order, in this order.
const char* const kPanelKnobs[] = {"knobPitchBend",  "knobModWheel",  "knobDrumEchoDiv", "knobDrumEchoFb",
                                   "knobDrumEchoTone", "knobDrumEchoWow", "knobDrumEchoWet", "knobDrumEchoOn"};

// Formats one value with the bend, wheel, division and on-switch formatters and joins the texts
// with "|". The result is hashed and compared with sample lines.
std::string texts(tv8::app::Tavrin& hub, double v)
{
    return hub.knobs().knob("knobPitchBend")->format(v) + "|" + hub.knobs().knob("knobModWheel")->format(v) + "|" +
           hub.knobs().knob("knobDrumEchoDiv")->format(v) + "|" + hub.knobs().knob("knobDrumEchoOn")->format(v);
}

} // namespace

TEST(Panel, AFreshStoreGivesTheFactoryPanel)
{
    LiveRig rig;
    auto& hub = rig.make();
    ASSERT_GE(hub.knobs().knobOrder().size(), 8u);
    EXPECT_EQ(std::vector<std::string>(hub.knobs().knobOrder().begin(), hub.knobs().knobOrder().begin() + 8),
              std::vector<std::string>(std::begin(kPanelKnobs), std::end(kPanelKnobs)));
    const struct {
        const char* id;
        double min, max, step, value;
        const char* text;
    } want[] = {
        {"knobPitchBend", -1, 1, 0, 0, "0 ct"},   {"knobModWheel", 0, 1, 0, 0, "0%"},
        {"knobDrumEchoDiv", 0, 5, 0, 4, "1/16"},  {"knobDrumEchoFb", 0, 1, 0, 0.3, "30%"},
        {"knobDrumEchoTone", 0, 1, 0, 0.5, "50%"}, {"knobDrumEchoWow", 0, 1, 0, 0.35, "35%"},
        {"knobDrumEchoWet", 0, 1, 0, 0.28, "28%"}, {"knobDrumEchoOn", 0, 1, 1, 0, "off"},
    };
    for (const auto& w : want) {
        SCOPED_TRACE(w.id);
        const tv8::app::Knob* k = hub.knobs().knob(w.id);
        ASSERT_TRUE(k);
        EXPECT_EQ(k->min, w.min);
        EXPECT_EQ(k->max, w.max);
        EXPECT_EQ(k->step, w.step);
        EXPECT_EQ(k->value, w.value);
        EXPECT_EQ(k->def, w.value);
        EXPECT_EQ(k->format(k->value), w.text);
    }
    EXPECT_EQ(hub.panel().modWheelPercent(), 0);
    EXPECT_EQ(hub.panel().instrumentMaster(), 100);
    EXPECT_FALSE(hub.panel().sustain());
    EXPECT_TRUE(rig.port.calls.empty()); // nothing applied while the panel is built
}

TEST(Panel, StoredValuesAreRestored)
{
    const struct {
        const char* name;
        std::map<std::string, std::string> stored;
        double wheelPercent, wheelKnob;
        bool sustain;
        double master;
        const char* knob;
        double knobValue;
    } cases[] = {
        {"wheel 0.456", {{"modWheel", "0.456"}}, 46, 0.46, false, 100, nullptr, 0},
        {"wheel above 1", {{"modWheel", "1.7"}}, 100, 1, false, 100, nullptr, 0},
        {"negative wheel", {{"modWheel", "-0.2"}}, 0, 0, false, 100, nullptr, 0},
        {"wheel text", {{"modWheel", "much"}}, 0, 0, false, 100, nullptr, 0},
        {"pedal 1", {{"sustainPedal", "1"}}, 0, 0, true, 100, nullptr, 0},
        {"pedal 1.0", {{"sustainPedal", "1.0"}}, 0, 0, false, 100, nullptr, 0},
        {"pedal true", {{"sustainPedal", "true"}}, 0, 0, false, 100, nullptr, 0},
        {"division 7", {{"drumEchoDiv", "7"}}, 0, 0, false, 100, "knobDrumEchoDiv", 5},
        {"feedback text", {{"drumEchoFb", "loud"}}, 0, 0, false, 100, "knobDrumEchoFb", 0.3},
        {"wet", {{"drumEchoWet", "0.9"}}, 0, 0, false, 100, "knobDrumEchoWet", 0.9},
        {"echo on", {{"drumEchoOn", "1"}}, 0, 0, false, 100, "knobDrumEchoOn", 1},
        {"master 72.5", {{"instrumentMaster", "72.5"}}, 0, 0, false, 73, nullptr, 0},
        {"master -0.5", {{"instrumentMaster", "-0.5"}}, 0, 0, false, -0.0, nullptr, 0},
        {"master text", {{"instrumentMaster", "loud"}}, 0, 0, false, 100, nullptr, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LiveRig rig;
        auto& hub = rig.make(c.stored);
        EXPECT_EQ(hub.panel().modWheelPercent(), c.wheelPercent);
        EXPECT_EQ(hub.knobs().knob("knobModWheel")->value, c.wheelKnob);
        EXPECT_EQ(hub.panel().sustain(), c.sustain);
        EXPECT_EQ(hub.panel().instrumentMaster(), c.master);
        // EXPECT_EQ treats -0 and 0 as equal, so the sign bit checks the -0 case.
        EXPECT_EQ(std::signbit(hub.panel().instrumentMaster()), std::signbit(c.master));
        if (c.knob) {
            EXPECT_EQ(hub.knobs().knob(c.knob)->value, c.knobValue);
        }
    }
    LiveRig rig;
    auto& hub = rig.make({{"drumEchoDiv", "7"}});
    // 5, the top of the division range, reads "1/16T".
    EXPECT_EQ(hub.knobs().knob("knobDrumEchoDiv")->format(5), "1/16T");
}

TEST(Panel, ValueTextsMatchTheScriptsRoundAndString)
{
    std::ifstream in(std::string(TV8_TEST_DATA_DIR) + "/app/panel_text_vectors.txt");
    std::string head;
    // The header gives the value count and a hash of every text. The lines after it are samples of
    // the form "value text".
    std::getline(in, head);
    std::istringstream hs(head);
    std::string word, fnvWord;
    std::size_t count = 0;
    hs >> word >> count >> word >> fnvWord;
    ASSERT_GT(count, 5000u);

    LiveRig rig;
    auto& hub = rig.make();
    // The same values as the generator, in its order.
    std::vector<double> values;
    // k/400 for k from -2600 to 2600 runs from -6.5 to 6.5 in steps of 0.0025, which is 5201
    // values. Adding the 20 specials must give the header count.
    for (int k = -2600; k <= 2600; ++k)
        values.push_back(k / 400.0);
    const double inf = std::numeric_limits<double>::infinity();
    const double specials[] = {std::nan(""), inf, -inf, -0.0, 5e-324, -5e-324, 0.49999999999999994,
                               -0.49999999999999994, 2.4999999999999996, 2.5000000000000004, 5.499999999999999,
                               0.0025, -0.0025, 0.005, -0.005, 0.125, -0.125, 0.5000000000000001, 1e21, -1e21};
    values.insert(values.end(), std::begin(specials), std::end(specials));
    ASSERT_EQ(values.size(), count);
    // A 32-bit FNV-1a hash over every text plus a newline. Any difference anywhere changes it,
    // even where no sample line shows which text differs.
    std::uint32_t h = 0x811c9dc5u;
    for (double v : values)
        for (char ch : texts(hub, v) + "\n")
            h = (h ^ static_cast<unsigned char>(ch)) * 0x01000193u;
    std::ostringstream hex;
    hex << std::hex << h;

    // The sample lines say which text differs.
    std::string line;
    while (std::getline(in, line)) {
        const auto space = line.find(' ');
        // Each sample value is read with parseFloatJs, so the test parses it the way the script
        // does.
        const double v = tv8::model::parseFloatJs(line.substr(0, space));
        EXPECT_EQ(texts(hub, v), line.substr(space + 1)) << line;
    }
    EXPECT_EQ(hex.str(), fnvWord);
}

TEST(Panel, TheWetLevelReachesTheEngineOnlyWhileTheEchoIsOn)
{
    LiveRig rig;
    auto& hub = rig.make();
    hub.startAudio();
    rig.port.calls.clear();
    // Store items are kept so that only the writes made by these setters are compared.
    const auto before = rig.storeItems();

    // Wet 0.9 with the echo off posts 0; turning the echo on posts 0.9; wet 0.7 posts 0.7; turning
    // it off posts 0. Feedback and division post their raw values to their own indexes. The store
    // keeps only the last value per key.
    hub.knobs().setKnobById("knobDrumEchoWet", 0.9);
    hub.knobs().setKnobById("knobDrumEchoOn", 1);
    hub.knobs().setKnobById("knobDrumEchoWet", 0.7);
    hub.knobs().setKnobById("knobDrumEchoOn", 0);
    hub.knobs().setKnobById("knobDrumEchoFb", 0.6);
    hub.knobs().setKnobById("knobDrumEchoDiv", 2.5);
    EXPECT_EQ(rig.port.texts(), (std::vector<std::string>{"drumEcho(4,0)", "drumEcho(4,0.9)", "drumEcho(4,0.7)",
                                                          "drumEcho(4,0)", "drumEcho(1,0.6)", "drumEcho(0,2.5)"}));
    EXPECT_EQ(rig.writesSince(before), (std::map<std::string, std::string>{{"drumEchoWet", "0.7"},
                                                                           {"drumEchoOn", "0"},
                                                                           {"drumEchoFb", "0.6"},
                                                                           {"drumEchoDiv", "2.5"}}));

    // A new start sends the stored knobs, still dry while the echo is off.
    LiveRig again;
    auto& hub2 = again.make({{"drumEchoWet", "0.7"}, {"drumEchoDiv", "1"}, {"drumEchoWow", "0.05"}});
    // A start posts the five echo parameters in order. The defaults fill in feedback and tone, and
    // wet goes out as 0 because the echo is off.
    hub2.startAudio();
    EXPECT_EQ(again.port.texts("drumEcho"), (std::vector<std::string>{"drumEcho(0,1)", "drumEcho(1,0.3)",
                                                                      "drumEcho(2,0.5)", "drumEcho(3,0.05)",
                                                                      "drumEcho(4,0)"}));
    LiveRig on;
    // With the echo stored on, the last start post carries the stored wet of 0.7.
    on.make({{"drumEchoWet", "0.7"}, {"drumEchoOn", "1"}}).startAudio();
    EXPECT_EQ(on.port.texts("drumEcho").back(), "drumEcho(4,0.7)");
}

TEST(Panel, BeforeAudioKnobsOnlyChangeTheModelAndTheStore)
{
    LiveRig rig;
    auto& hub = rig.make();
    hub.knobs().setKnobById("knobDrumEchoWet", 0.9);
    hub.knobs().setKnobById("knobModWheel", 0.456);
    hub.panel().setInstrumentMaster(40);
    // Before audio, no knob posts, including knobTempo. Each stored key is the name prefixed with
    // "v3-bench:".
    hub.knobs().setKnobById("knobTempo", 100);
    EXPECT_TRUE(rig.port.calls.empty());
    EXPECT_EQ(rig.store.getItem("v3-bench:drumEchoWet"), "0.9");
    EXPECT_EQ(rig.store.getItem("v3-bench:modWheel"), "0.456");
    EXPECT_EQ(hub.panel().modWheelPercent(), 46);
    EXPECT_EQ(rig.store.getItem("v3-bench:instrumentMaster"), "40");
    EXPECT_EQ(hub.panel().instrumentMaster(), 40);
}

TEST(Panel, InstrumentMasterGlidesStoresAndRefusesNonFiniteValues)
{
    LiveRig rig;
    auto& hub = rig.make();
    hub.startAudio();
    rig.loop.advanceTo(1500);
    rig.port.calls.clear();
    // 50 posts 0.5 with the port time of 1.5 s, after the loop reached 1500 ms, and is stored as
    // "50".
    hub.panel().setInstrumentMaster(50);
    EXPECT_EQ(rig.port.texts(), std::vector<std::string>{"gain(2,0,2,0.5,1.5,0.01)"});
    EXPECT_EQ(rig.store.getItem("v3-bench:instrumentMaster"), "50");
    EXPECT_EQ(hub.panel().instrumentMaster(), 50);

    rig.port.calls.clear();
    // Non-finite masters post nothing and leave both the value and the stored text at 50.
    for (double bad : {std::nan(""), std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()})
        hub.panel().setInstrumentMaster(bad);
    EXPECT_TRUE(rig.port.calls.empty());
    EXPECT_EQ(hub.panel().instrumentMaster(), 50);
    EXPECT_EQ(rig.store.getItem("v3-bench:instrumentMaster"), "50");
}

TEST(Panel, ATempoChangeRefreshesTheEchoTimeOnceAudioRuns)
{
    LiveRig rig;
    auto& hub = rig.make();
    // Before audio, applyEchoTimes posts nothing. Once audio runs, a tempo change posts echo
    // parameter 5 once.
    hub.panel().applyEchoTimes();
    EXPECT_TRUE(rig.port.calls.empty());
    hub.startAudio();
    rig.port.calls.clear();
    hub.knobs().setKnobById("knobTempo", 90);
    EXPECT_EQ(rig.port.texts("drumEcho"), std::vector<std::string>{"drumEcho(5,0)"});
}

TEST(Panel, TheWheelKnobRoundsItsPositionAndSendsTheWheel)
{
    LiveRig rig;
    auto& hub = rig.make();
    hub.startAudio();
    rig.port.calls.clear();
    // The raw 0.456 is posted to slot 0 and stored as is, while the shown percent rounds to 46.
    // 0.125 gives 13.
    hub.knobs().setKnobById("knobModWheel", 0.456);
    EXPECT_EQ(hub.panel().modWheelPercent(), 46);
    EXPECT_EQ(rig.port.texts(), std::vector<std::string>{"synthPost(0,6,0,0.456,0)"});
    EXPECT_EQ(rig.store.getItem("v3-bench:modWheel"), "0.456");
    hub.knobs().setKnobById("knobModWheel", 0.125); // 12.5 rounds half up
    EXPECT_EQ(hub.panel().modWheelPercent(), 13);
}
