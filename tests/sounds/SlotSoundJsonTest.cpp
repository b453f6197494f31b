// The JSON forms of the slot settings: forgiving readers (wrong types keep the starting
// value, numbers clamp, huge and infinite numbers never reach an integer), writers that
// equal node's JSON.stringify, and the sound's value form.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "sounds/SlotSound.h"

using namespace tv8;
using tv8::synths::chipFromJson;
using tv8::synths::reverbFromJson;
using tv8::synths::voiceFromJson;

namespace {

// A parse failure is reported, yet the default value is still returned, so one broken case fails
// without ending the test.
json::Value parsed(const std::string& text)
{
    json::Value v;
    EXPECT_TRUE(json::parse(text, v, nullptr)) << text;
    return v;
}

} // namespace

TEST(SlotSoundJson, VoiceReaderTakesOnlyValidMembers)
{
    // The reader starts from this base and replaces only members of the right type.
    synths::SlotVoice base;
    base.poly = false;
    base.time = 0.25;
    base.div = 4;
    // div rounds (2.5 gives 3) and clamps to 0..10, while 1e999 parses as infinity and is ignored,
    // keeping 4. time clamps to 0..1, and poly takes only a boolean. Strings, null and non-objects
    // change nothing.
    struct Case {
        const char* text;
        bool poly;
        double time;
        int div;
    } const cases[] = {
        {R"({"div": 10.5})", false, 0.25, 10},
        {R"({"div": 2.5})", false, 0.25, 3},
        {R"({"div": -0.4})", false, 0.25, 0},
        {R"({"div": 1e300})", false, 0.25, 10},
        {R"({"div": -1e300})", false, 0.25, 0},
        {R"({"div": 1e999})", false, 0.25, 4},
        {R"({"div": "5"})", false, 0.25, 4},
        {R"({"time": "0.5"})", false, 0.25, 4},
        {R"({"time": 2})", false, 1, 4},
        {R"({"time": -1})", false, 0, 4},
        {R"({"time": null})", false, 0.25, 4},
        {R"({"poly": 1})", false, 0.25, 4},
        {R"({"poly": true})", true, 0.25, 4},
        {R"([1, 2])", false, 0.25, 4},
        {R"(7)", false, 0.25, 4},
    };
    for (const auto& c : cases) {
        const json::Value v = parsed(c.text);
        const synths::SlotVoice got = voiceFromJson(&v, base);
        EXPECT_EQ(got.poly, c.poly) << c.text;
        EXPECT_EQ(got.time, c.time) << c.text;
        EXPECT_EQ(got.div, c.div) << c.text;
    }
    // A null pointer gives the base back.
    EXPECT_EQ(voiceFromJson(nullptr, base).div, 4);

    const json::Value all = parsed(R"({"poly":true,"unison":true,"delay":true,"time":0.5,)"
                                   R"("feedback":0.6,"stereo":0.7,"mix":0.8,"sync":true,"div":2})");
    const synths::SlotVoice v = voiceFromJson(&all, base);
    EXPECT_TRUE(v.poly && v.unison && v.delay && v.sync);
    EXPECT_EQ(v.feedback, 0.6);
    EXPECT_EQ(v.stereo, 0.7);
    EXPECT_EQ(v.mix, 0.8);
    EXPECT_EQ(v.div, 2);
}

TEST(SlotSoundJson, ChipAndReverbReadersStartFromTheDefaults)
{
    // Chip defaults are wave 1, arp 0, speed 0.6 and era 0.5. wave rounds (2.5 gives 3) and clamps
    // to 0..4, arp clamps at 3 and speed at 1, and infinities keep the default.
    struct Case {
        const char* text;
        int wave, arp;
        double speed;
    } const cases[] = {
        {R"({"wave": 2.5})", 3, 0, 0.6},
        {R"({"wave": -3})", 0, 0, 0.6},
        {R"({"wave": 1e300})", 4, 0, 0.6},
        {R"({"wave": -1e300})", 0, 0, 0.6},
        {R"({"arp": 9})", 1, 3, 0.6},
        {R"({"arp": 1e999})", 1, 0, 0.6},
        {R"({"arp": -1e999})", 1, 0, 0.6},
        {R"({"speed": 1.5, "wave": true})", 1, 0, 1},
        {R"({"speed": "1"})", 1, 0, 0.6},
    };
    for (const auto& c : cases) {
        const json::Value v = parsed(c.text);
        const synths::SlotChip got = chipFromJson(&v);
        EXPECT_EQ(got.wave, c.wave) << c.text;
        EXPECT_EQ(got.arp, c.arp) << c.text;
        EXPECT_EQ(got.speed, c.speed) << c.text;
        EXPECT_EQ(got.era, 0.5) << c.text;
    }
    // Without JSON the defaults come back: chip off, with bits 0.33.
    const synths::SlotChip none = chipFromJson(nullptr);
    EXPECT_FALSE(none.on);
    EXPECT_EQ(none.bits, 0.33);

    // The reverb reader also starts from defaults (size 0.6, decay 0.4, mix 0.25, off). Mix 1.5
    // clamps to 1, and a non-boolean on stays false.
    const json::Value mix = parsed(R"({"mix": 1.5, "on": "yes"})");
    const synths::SlotReverb r = reverbFromJson(&mix);
    EXPECT_EQ(r.mix, 1);
    EXPECT_EQ(r.size, 0.6);
    EXPECT_EQ(r.decay, 0.4);
    EXPECT_FALSE(r.on);
    // Size -2 clamps to 0.
    const json::Value on = parsed(R"({"on": true, "size": -2, "decay": 0.9})");
    const synths::SlotReverb r2 = reverbFromJson(&on);
    EXPECT_TRUE(r2.on);
    EXPECT_EQ(r2.size, 0);
    EXPECT_EQ(r2.decay, 0.9);
    EXPECT_EQ(reverbFromJson(nullptr).mix, 0.25);
}

// The expected texts are node's JSON.stringify of the same objects.
TEST(SlotSoundJson, WritersEqualNodesCompactText)
{
    // Numbers print as JavaScript prints them: the shortest text that reads back exactly, exponent
    // form for 1e-7, and integral values without a fraction.
    synths::SlotVoice v;
    v.poly = false;
    v.unison = true;
    v.delay = true;
    v.time = 1.0 / 3;
    v.feedback = 1e-7;
    v.stereo = 0;
    v.mix = 1;
    v.sync = true;
    v.div = 10;
    EXPECT_EQ(json::stringify(tv8::synths::voiceToJson(v), 0),
              R"({"poly":false,"unison":true,"delay":true,"time":0.3333333333333333,)"
              R"("feedback":1e-7,"stereo":0,"mix":1,"sync":true,"div":10})");

    // Members left unset keep their defaults and are written too: speed 0.6, vibrato 0, rate 0.3,
    // width 0.6, era 0.5.
    synths::SlotChip c;
    c.on = true;
    c.wave = 4;
    c.arp = 2;
    // In doubles (1 - 0.5) × 0.667 is 0.3335 and 1 - 0.8 × 0.7 is 0.44000000000000006, and the
    // expected text carries both.
    c.bits = (1 - 0.5) * 0.667;
    c.steps = 1 - 0.8 * 0.7;
    EXPECT_EQ(json::stringify(tv8::synths::chipToJson(c), 0),
              R"({"on":true,"wave":4,"arp":2,"speed":0.6,"vibrato":0,"bits":0.3335,"rate":0.3,)"
              R"("steps":0.44000000000000006,"width":0.6,"era":0.5})");

    synths::SlotReverb r;
    // Writers do not clamp, so mix 1.25 stays, and NaN is written as null as JSON.stringify writes
    // it.
    r.decay = std::numeric_limits<double>::quiet_NaN();
    r.mix = 1.25;
    EXPECT_EQ(json::stringify(tv8::synths::reverbToJson(r), 0),
              R"({"on":false,"size":0.6,"decay":null,"mix":1.25})");

    // What a writer gives, its reader takes back whole.
    const json::Value vj = tv8::synths::voiceToJson(v);
    // Starting from a default voice shows that every member comes from the text.
    const synths::SlotVoice back = voiceFromJson(&vj, synths::SlotVoice{});
    EXPECT_EQ(json::stringify(tv8::synths::voiceToJson(back), 0), json::stringify(vj, 0));
    const json::Value cj = tv8::synths::chipToJson(c);
    EXPECT_EQ(json::stringify(tv8::synths::chipToJson(chipFromJson(&cj)), 0), json::stringify(cj, 0));
}

TEST(SlotSoundJson, SoundValueFormRoundTripsAndRefusesNonObjects)
{
    synths::SoundPreset s;
    s.name = "Glass";
    s.engine = "ulvara";
    s.tags = {"lead"};
    s.params = {{"vcf_cutoff", 0.25}, {"uni_voices", 0.5}};
    s.pads[2] = {0.5, -0.25};
    s.padOverrides[{1, 0}] = synths::PadDirection{false, {{"dly_mix", 0.4}}};

    // The value form carries the whole preset: reading it back gives an equal sound, overrides and
    // pad positions included.
    const json::Value v = tv8::synths::soundToJson(s);
    ASSERT_EQ(v.kind, json::Kind::Object);
    synths::SoundPreset back;
    ASSERT_TRUE(tv8::synths::soundFromJson(v, back));
    EXPECT_EQ(back, s);

    synths::SoundPreset kept = s;
    // A non-object is refused, and the target preset is left as it was.
    EXPECT_FALSE(tv8::synths::soundFromJson(parsed("[1, 2]"), kept));
    EXPECT_FALSE(tv8::synths::soundFromJson(parsed("\"Glass\""), kept));
    EXPECT_EQ(kept, s);
    // An object that fails the sound file's header is refused by its reader.
    EXPECT_FALSE(tv8::synths::soundFromJson(parsed(R"({"name": "x"})"), kept));
    EXPECT_EQ(kept, s);
}
