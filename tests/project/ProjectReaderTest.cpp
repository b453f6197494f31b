// The project reader: failures that take nothing, warnings with their exact
// texts in reading order, the rules that change values, and round trips.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <set>

#include "project/ProjectReader.h"
#include "project/ProjectWriter.h"
#include "ProjectTestUtil.h"

namespace {

using namespace tv8test;
using tv8::project::Project;
using tv8::project::Report;
using tv8::project::load;
using tv8::project::serialize;

using Strings = std::vector<std::string>;

// Loads over a busy record, so that an untouched output shows.
Report loadOverBusy(const std::string& text, const Project& defaults, Project& out)
{
    // Starts from busyProject(2, 1) rather than an empty Project, so a load that writes nothing
    // leaves bytes that differ from any default record, and callers can compare against a fresh
    // busyProject(2, 1).
    out = busyProject(2, 1);
    return load(text, defaults, out);
}

// Every case must fail with exactly one failure text and no warnings, and must leave the output
// byte for byte as the busy record it started as.
TEST(ProjectReader, FailuresTakeNothing)
{
    struct Case {
        const char* name;
        std::string text;
        std::string failure;
    };
    // The base file is the serialized factory-like record; each case parses it, edits the tree
    // through with() and writes it back as text.
    const std::string good = serialize(factoryLike());
    const auto with = [&](const std::function<void(Value&)>& edit) { return edited(good, edit); };
    const std::string unreadableVersion = "the project's version is missing or unreadable";
    const std::string noSlots = "the project has no four slots (music.slots)";
    // The "no format" and "no version" cases erase the first and second root members, so they rely
    // on format and version being written first and second. The 1e21 case shows a large version
    // printed as 1e+21. The last two cases fix the order of checks: format before version, and
    // version before slots.
    const Case cases[] = {
        {"a root that is an array", "[1]", "not a project: the file is not a JSON object"},
        {"a root that is a string", "\"tavrin8-project\"", "not a project: the file is not a JSON object"},
        {"no format", with([](Value& r) { r.obj.erase(r.obj.begin()); }),
         "not a Tavrin 8 project (format is not \"tavrin8-project\")"},
        {"another format", with([](Value& r) { r.set("format", stringValue("tavrin8.sound")); }),
         "not a Tavrin 8 project (format is not \"tavrin8-project\")"},
        {"version 1.5", with([](Value& r) { r.set("version", numberValue(1.5)); }), unreadableVersion},
        {"version 0", with([](Value& r) { r.set("version", numberValue(0)); }), unreadableVersion},
        {"version as text", with([](Value& r) { r.set("version", stringValue("1")); }), unreadableVersion},
        {"no version", with([](Value& r) { r.obj.erase(r.obj.begin() + 1); }), unreadableVersion},
        {"version 2", with([](Value& r) { r.set("version", numberValue(2)); }),
         "this project was made by a newer Tavrin (format 2); this one reads up to format 1"},
        {"version 1e21", with([](Value& r) { r.set("version", numberValue(1e21)); }),
         "this project was made by a newer Tavrin (format 1e+21); this one reads up to format 1"},
        {"three slots", with([](Value& r) { at(r, {"music", "slots"}).arr.pop_back(); }), noSlots},
        {"slots not a list", with([](Value& r) { at(r, {"music"}).set("slots", parsed("{}")); }), noSlots},
        {"music not an object", with([](Value& r) { r.set("music", parsed("[]")); }), noSlots},
        {"the format checked before the version",
         with([](Value& r) { r.set("format", stringValue("x")); r.set("version", numberValue(2)); }),
         "not a Tavrin 8 project (format is not \"tavrin8-project\")"},
        {"the version checked before the slots",
         with([](Value& r) { r.set("version", numberValue(2)); r.set("music", Value{}); }),
         "this project was made by a newer Tavrin (format 2); this one reads up to format 1"},
    };
    const Project defaults = factoryLike();
    for (const auto& c : cases) {
        Project out;
        const Report r = loadOverBusy(c.text, defaults, out);
        // A fresh busy record's bytes. loadOverBusy began from the same busyProject(2, 1), so
        // equality means load wrote nothing into out.
        const std::string before = serialize(busyProject(2, 1));
        EXPECT_FALSE(r.ok) << c.name;
        EXPECT_EQ(r.failures, Strings{c.failure}) << c.name;
        EXPECT_TRUE(r.warnings.empty()) << c.name;
        EXPECT_EQ(serialize(out), before) << c.name;
    }

    // Texts that are not JSON at all: empty, a cut-off object, a member with no value, a partial
    // literal, and trailing text after a whole value. Only the start of the failure text is
    // checked, because the part inside the parenthesis depends on the input.
    for (const std::string bad : {"", "{", "{\"format\":", "nul", "{} x"}) {
        Project out;
        const Report r = loadOverBusy(bad, defaults, out);
        // ASSERT rather than EXPECT, so failures[0] is never read from an empty list.
        ASSERT_EQ(r.failures.size(), 1u) << bad;
        // rfind from position 0 can only match at index 0, so this checks that the failure text
        // starts with the prefix.
        EXPECT_EQ(r.failures[0].rfind("the file is not readable JSON (", 0), 0u) << r.failures[0];
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(serialize(out), serialize(busyProject(2, 1))) << bad;
    }
}

// Each case edits one good file. The load must still succeed, and the warnings must equal the
// expected list exactly, in the order the reader visits the members.
TEST(ProjectReader, WarningsNameTheValueInReadingOrder)
{
    struct Case {
        const char* name;
        std::function<void(Value&)> edit;
        Strings warnings;
    };
    const Project defaults = factoryLike();
    const std::string good = serialize(defaults);
    const auto slot = [](Value& r, int i) -> Value& { return at(r, {"music", "slots", std::to_string(i)}); };
    const auto drums = [](Value& r) -> Value& { return at(r, {"music", "drums"}); };
    const std::string orig1 = "music.slots[1].sets.original";
    // Paths use dots and [i] for slot indices, but pattern numbers count from 1: editing index 2
    // gives "pattern 3". In the newer-drum-model case, 2.5 is reported as 3, so the engine number
    // is rounded before it is compared with 1.
    const Case cases[] = {
        {"object member of another kind", [](Value& r) { r.set("meta", numberValue(3)); },
         {"meta: not an object, default used"}},
        {"text member of another kind", [](Value& r) { at(r, {"meta"}).set("name", numberValue(1)); },
         {"meta.name: not text, default used"}},
        {"number member of another kind",
         [&](Value& r) { at(slot(r, 2), {"mix"}).set("vol", stringValue("loud")); },
         {"music.slots[2].mix.vol: not a number, default used"}},
        {"flag member of another kind", [](Value& r) { at(r, {"editor"}).set("drumSync", numberValue(1)); },
         {"editor.drumSync: not true/false, default used"}},
        {"list member of another kind", [](Value& r) { at(r, {"music", "automation"}).set("lanes", parsed("{}")); },
         {"music.automation.lanes: not a list, default used"}},
        {"null is a missing member", [](Value& r) {
             // Tempo, name and the whole editor become null, and the expected list is empty: for
             // these members null is read as absent and filled in silently.
             at(r, {"music"}).set("tempo", Value{});
             at(r, {"meta"}).set("name", Value{});
             r.set("editor", Value{});
         }, {}},
        {"newer drum model", [](Value& r) { at(r, {"meta", "engine"}).set("drums", numberValue(2.5)); },
         {"made with a newer drum model (3 > 1): it may sound different here"}},
        {"newer sequencer model, after the member warnings",
         [](Value& r) {
             // seq 4 gives the newer-model warning, yet it comes after the type warning for drums.
             // Model checks run once the members are read. Drums given as the text "1" produces
             // only the type warning.
             at(r, {"meta", "engine"}).set("seq", numberValue(4));
             at(r, {"meta", "engine"}).set("drums", stringValue("1"));
         },
         {"meta.engine.drums: not a number, default used",
          "made with a newer sequencer model (4 > 1): it may sound different here"}},
        {"a slot that is not an object", [&](Value& r) { slot(r, 3) = numberValue(1); },
         {"music.slots[3]: unreadable, default used"}},
        {"a sound the preset reader refuses",
         [&](Value& r) {
             // Three refusals, three texts: version 3 is newer, a numeric format is not a sound
             // preset, and an unknown engine name is quoted. Each ends with the same fallback
             // suffix.
             slot(r, 1).set("sound", parsed("{\"format\":\"tavrin8.sound\",\"version\":3,\"name\":\"x\",\"engine\":\"vudid\"}"));
             slot(r, 2).set("sound", parsed("{\"format\":1}"));
             slot(r, 3).set("sound", parsed("{\"format\":\"tavrin8.sound\",\"version\":1,\"name\":\"x\",\"engine\":\"moog\"}"));
         },
         {"music.slots[1].sound: a preset from a newer Tavrin (format version 3), the role's first sound used",
          "music.slots[2].sound: not a Tavrin 8 sound preset, the role's first sound used",
          "music.slots[3].sound: engine: unknown \"moog\", the role's first sound used"}},
        {"a slot without sets", [&](Value& r) { slot(r, 0).obj.pop_back(); },
         {"music.slots[0].sets: missing, default used"}},
        {"sets of another kind", [&](Value& r) { slot(r, 0).set("sets", parsed("[]")); },
         {"music.slots[0].sets: not an object, default used"}},
        {"a pattern that is not an object", [&](Value& r) { at(slot(r, 1), {"sets", "original", "2"}) = numberValue(0); },
         {orig1 + " pattern 3: unreadable, default used"}},
        {"a long song", [&](Value& r) {
             // Appending a copy of pattern 0 makes 17 patterns; the extra one is reported only by
             // the count warning, not per pattern.
             auto& song = at(slot(r, 1), {"sets", "original"});
             song.arr.push_back(song.arr[0]);
         }, {orig1 + ": 17 patterns instead of 16"}},
        {"a short song", [&](Value& r) { at(slot(r, 1), {"sets", "original"}).arr.resize(15); },
         {orig1 + " pattern 16: unreadable, default used", orig1 + ": 15 patterns instead of 16"}},
        {"an unknown playing set", [&](Value& r) { at(slot(r, 0), {"sets"}).set("playing", stringValue("xyz")); },
         {"music.slots[0].sets.playing: \"xyz\" unknown, ORIGINAL used"}},
        {"no drums", [](Value& r) { at(r, {"music"}).set("drums", Value{}); }, {"music.drums: missing, default used"}},
        {"drums of another kind", [](Value& r) { at(r, {"music"}).set("drums", numberValue(1)); },
         {"music.drums: not an object, default used"}},
        {"a missing drum voice", [&](Value& r) {
             // Index 7 of the voices object is CH, so erasing it gives the one "missing" warning.
             // The index-2 voice (LT) replaced by a number gives none.
             auto& voices = at(drums(r), {"voices"}).obj;
             voices.erase(voices.begin() + 7);
             voices[2].second = numberValue(1); // LT: not an object, no warning
         }, {"music.drums.voices.CH: missing, default used"}},
        {"an FM algorithm out of range", [&](Value& r) { at(drums(r), {"voices", "RS", "fm"}).set("algo", numberValue(5)); },
         {"music.drums.voices.RS.fm.algo: out of range, default used"}},
        {"an unknown echo setting", [&](Value& r) { at(drums(r), {"echo"}).set("knobDrumEchoSpin", numberValue(1)); },
         {"music.drums.echo.knobDrumEchoSpin: unknown, left out"}},
        {"lanes without an id", [](Value& r) {
             // Four lanes: a bare number, one without an id, one whose id is a number, then a good
             // id with a text hue and a numeric mode. The first three give the same warning, so a
             // numeric id counts as no id. The last lane's warnings use the short path "lane." and
             // come mode before hue, although the file lists hue first.
             at(r, {"music", "automation", "lanes"}) =
                 parsed("[1,{\"mode\":\"step\"},{\"id\":3},{\"id\":\"knobA\",\"hue\":\"red\",\"mode\":1}]");
         }, {"music.automation: a lane without an id, left out", "music.automation: a lane without an id, left out",
             "music.automation: a lane without an id, left out", "lane.mode: not text, default used",
             "lane.hue: not a number, default used"}},
        {"unknown root members in file order", [](Value& r) {
             // Unknown root members are reported in file order, zeta before alpha, not sorted.
             r.set("zeta", numberValue(1));
             r.set("alpha", parsed("{\"a\":[1]}"));
         }, {"\"zeta\": not known to this Tavrin, kept as it is", "\"alpha\": not known to this Tavrin, kept as it is"}},
        {"reading order across the file", [&](Value& r) {
             // The edits are scattered on purpose. The expected list runs meta, music.key, slots,
             // drums, automation, editor, then unknown root members. Nulls for drums volume and
             // meta app give no warning, while "extra" set to null is still reported as unknown.
             r.set("extra", Value{});
             at(r, {"editor"}).set("activeSlot", stringValue("2"));
             at(r, {"music", "automation", "lanes"}) = parsed("[0]");
             at(drums(r), {"mix"}).set("volume", Value{});
             at(drums(r), {"mix"}).set("mute", numberValue(0));
             at(slot(r, 1), {"mix"}).set("solo", numberValue(0));
             at(r, {"music"}).set("key", numberValue(0));
             at(r, {"meta"}).set("app", Value{});
             at(r, {"meta"}).set("app", Value{}); // kept in its place
             at(r, {"meta"}).set("created", parsed("[]"));
         }, {"meta.created: not text, default used", "music.key: not an object, default used",
             "music.slots[1].mix.solo: not true/false, default used", "music.drums.mix.mute: not true/false, default used",
             "music.automation: a lane without an id, left out", "editor.activeSlot: not a number, default used",
             "\"extra\": not known to this Tavrin, kept as it is"}},
    };
    // No edit in this table is fatal, so every case expects ok and no failures.
    for (const auto& c : cases) {
        Project out;
        const Report r = load(edited(good, c.edit), defaults, out);
        EXPECT_TRUE(r.ok) << c.name;
        EXPECT_TRUE(r.failures.empty()) << c.name;
        EXPECT_EQ(r.warnings, c.warnings) << c.name;
    }
}

TEST(ProjectReader, NonFiniteNumbersAreNotNumbers)
{
    // Only a parsed tree can hold NaN; text can hold a number too large for a double.
    const Project defaults = factoryLike();
    Value root = parsed(serialize(defaults));
    // NaN and -infinity cannot come from text, so they are put straight into a parsed tree and
    // read through fromJson. Both are reported as not a number.
    at(root, {"music"}).set("tempo", numberValue(std::numeric_limits<double>::quiet_NaN()));
    at(root, {"music", "drums", "voices", "OH", "params"}).set("tune", numberValue(-std::numeric_limits<double>::infinity()));
    Project out;
    Report r = tv8::project::fromJson(root, defaults, out);
    EXPECT_EQ(r.warnings, (Strings{"music.tempo: not a number, default used",
                                   "music.drums.voices.OH.params.tune: not a number, default used"}));
    // 120 is factoryLike's tempo, taken in place of the NaN.
    EXPECT_EQ(out.music.tempo, 120);
    std::string text = serialize(defaults);
    // 11 is the length of "\"tempo\":120", so exactly that member becomes 1e400. That value
    // overflows a double and is reported like the NaN.
    text.replace(text.find("\"tempo\":120"), 11, "\"tempo\":1e400");
    r = load(text, defaults, out);
    EXPECT_EQ(r.warnings, Strings{"music.tempo: not a number, default used"});
}

TEST(ProjectReader, SmallestFileGivesFiveWarningsAndDeepCopies)
{
    const Project defaults = factoryLike();
    Project withLanes = defaults;
    withLanes.music.lanes = {{"knobA", "step", 1, ""}};
    Project out;
    // Only format, version and four empty slot objects. Each slot lacks sets and the drums are
    // missing, giving the five warnings; the missing meta, editor and other music members give
    // none.
    const Report r = load(
        "{\"format\":\"tavrin8-project\",\"version\":1,\"music\":{\"slots\":[{},{},{},{}]}}", withLanes, out);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.warnings, (Strings{"music.slots[0].sets: missing, default used", "music.slots[1].sets: missing, default used",
                                   "music.slots[2].sets: missing, default used", "music.slots[3].sets: missing, default used",
                                   "music.drums: missing, default used"}));
    // The defaults carry a lane, yet the output has none: lanes absent from the file are not
    // copied from the defaults.
    EXPECT_TRUE(out.music.lanes.empty());
    // Collects the address of every default pattern, so the loop below can show that the output
    // owns its own copies and shares no pattern object with the defaults.
    std::set<const tv8::model::Pattern*> defaultPatterns;
    for (const auto& s : withLanes.music.slots)
        for (const auto* song : {&s.sets.original, &s.sets.captured, &s.sets.build})
            for (const auto& p : *song)
                defaultPatterns.insert(p.get());
    for (const auto& s : out.music.slots)
        for (const auto* song : {&s.sets.original, &s.sets.captured, &s.sets.build}) {
            // Each song is filled to sixteen patterns although the file gave none.
            ASSERT_EQ(song->size(), 16u);
            for (const auto& p : *song)
                EXPECT_EQ(defaultPatterns.count(p.get()), 0u);
        }
    // Apart from the lanes, the output writes as the default record.
    withLanes.music.lanes.clear();
    // With their lane removed, the defaults must write the same bytes, so every filled value came
    // from them.
    EXPECT_EQ(serialize(out), serialize(withLanes));
}

TEST(ProjectReader, ValuesThatAreRoundedClampedOrReplaced)
{
    const Project defaults = factoryLike();
    const std::string good = serialize(defaults);
    // Loads an edited good file over factoryLike's defaults. The load must succeed, and the report
    // is copied out only when a pointer is given.
    const auto read = [&](const std::function<void(Value&)>& edit, Report* report = nullptr) {
        Project out;
        Report r = load(edited(good, edit), defaults, out);
        EXPECT_TRUE(r.ok);
        if (report)
            *report = r;
        return out;
    };
    struct Loop {
        double from, to, wantFrom, wantTo;
    };
    // Both ends are rounded half away from zero, kept in 1..16 and put in ascending order. {20,
    // 0.4} ends as 1 and 16; 2.5 becomes 3; -2.5 and 16.49 give 1 and 16; {9, 4} becomes {4, 9};
    // ±1e300 give 1 and 16.
    for (const Loop& c : {Loop{20, 0.4, 1, 16}, Loop{2.5, 2.5, 3, 3}, Loop{-2.5, 16.49, 1, 16}, Loop{9, 4, 4, 9},
                          Loop{1e300, -1e300, 1, 16}}) {
        const Project p = read([&](Value& r) {
            at(r, {"music", "loop"}) = object({{"from", numberValue(c.from)}, {"to", numberValue(c.to)}});
        });
        EXPECT_EQ(p.music.loopFrom, c.wantFrom) << c.from;
        EXPECT_EQ(p.music.loopTo, c.wantTo) << c.to;
    }
    Report loopReport;
    // A loop that is a number instead of an object gives no warning, and the loop end keeps its
    // value 16.
    const Project notLoop = read([](Value& r) { at(r, {"music"}).set("loop", numberValue(3)); }, &loopReport);
    EXPECT_TRUE(loopReport.warnings.empty());
    EXPECT_EQ(notLoop.music.loopTo, 16);

    struct Active {
        double in;
        int want;
    };
    // 3.5 rounds to 4 and -0.5 to -1, outside 0..3, and both give 0 rather than the nearest end.
    // 2.5 rounds to 3, 2.49 to 2, and -0.4 to 0; 1e300 and -3e9 also give 0.
    for (const Active& c : {Active{3.5, 0}, Active{2.5, 3}, Active{-0.4, 0}, Active{-0.5, 0}, Active{1e300, 0},
                            Active{-3e9, 0}, Active{2.49, 2}}) {
        const Project p = read([&](Value& r) { at(r, {"editor"}).set("activeSlot", numberValue(c.in)); });
        EXPECT_EQ(p.editor.activeSlot, c.want) << c.in;
    }

    // Whole numbers keep any value in range and saturate beyond it.
    struct Key {
        double root, scale;
        std::int32_t wantRoot, wantScale;
    };
    // -2.5 rounds to -3 and 13.5 to 14. ±1e300 saturate at the int32 limits. The fractions just
    // past the limits round back onto them. The minimum is written -2147483647 - 1 because
    // 2147483648 does not fit in an int.
    for (const Key& c : {Key{-2.5, 13.5, -3, 14}, Key{1e300, -1e300, 2147483647, -2147483647 - 1},
                         Key{2147483647.4, -2147483648.4, 2147483647, -2147483647 - 1}}) {
        const Project p = read([&](Value& r) {
            at(r, {"music", "key"}) = object({{"root", numberValue(c.root)}, {"scale", numberValue(c.scale)}});
        });
        EXPECT_EQ(p.music.keyRoot, c.wantRoot) << c.root;
        EXPECT_EQ(p.music.keyScale, c.wantScale) << c.scale;
    }
    Report engineReport;
    // 1e300 saturates to 2147483647, and the newer-model warning prints that saturated number.
    const Project huge = read([](Value& r) { at(r, {"meta", "engine"}).set("seq", numberValue(1e300)); }, &engineReport);
    EXPECT_EQ(huge.meta.engineSeq, 2147483647);
    EXPECT_EQ(engineReport.warnings,
              Strings{"made with a newer sequencer model (2147483647 > 1): it may sound different here"});
    // The last meta member is removed; engineDrums is still 1 afterwards.
    const Project noEngine = read([](Value& r) { at(r, {"meta"}).obj.pop_back(); });
    EXPECT_EQ(noEngine.meta.engineDrums, 1);

    // FM: an "fm" object switches the voice to FM; the algorithm outside 0..3 takes the default's.
    Project fmDefaults = defaults;
    // voices[1] is SD. Its default algorithm is set to 2, so the out-of-range 5 visibly falls back
    // to the default's value and not to 0.
    fmDefaults.music.drums.voices[1].fm.algo = 2;
    Project fm;
    std::string text = edited(good, [](Value& r) {
        auto& voices = at(r, {"music", "drums", "voices"});
        at(voices, {"SD", "fm"}).set("algo", numberValue(5));
        // LT's 3.4 rounds to 3, which is in range, so it gives no warning. HT's -0.5 is out of
        // range and gets the HT default.
        at(voices, {"LT", "fm"}).set("algo", numberValue(3.4));
        at(voices, {"HT", "fm"}).set("algo", numberValue(-0.5));
        // BD loses its second member; the test expects BD to read as kDrumAnalog while SD reads as
        // kDrumFm.
        at(voices, {"BD"}).obj.erase(at(voices, {"BD"}).obj.begin() + 1);
    });
    const Report fmReport = load(text, fmDefaults, fm);
    const auto& v = fm.music.drums.voices;
    EXPECT_EQ(v[0].fm.engine, tv8::mix::kDrumAnalog);
    EXPECT_EQ(v[1].fm.engine, tv8::mix::kDrumFm);
    EXPECT_EQ(v[1].fm.algo, 2);
    EXPECT_EQ(v[2].fm.algo, 3);
    EXPECT_EQ(v[4].fm.algo, 0); // -0.5 rounds to -1: out of range
    EXPECT_EQ(fmReport.warnings, (Strings{"music.drums.voices.SD.fm.algo: out of range, default used",
                                          "music.drums.voices.HT.fm.algo: out of range, default used"}));

    // Echo: only Wet 0.4 turns it on; an explicit On stays.
    const Project wet = read([](Value& r) { at(r, {"music", "drums", "echo"}) = parsed("{\"knobDrumEchoWet\":0.4}"); });
    EXPECT_EQ(wet.music.drums.echo.at("knobDrumEchoWet"), 0.4);
    EXPECT_EQ(wet.music.drums.echo.at("knobDrumEchoOn"), 1);
    EXPECT_EQ(wet.music.drums.echo.at("knobDrumEchoFb"), 0.35);
    // An explicit On of 0 wins over Wet 0.4, and an Fb given as text falls back to 0.35 with no
    // other effect checked.
    const Project off = read([](Value& r) {
        at(r, {"music", "drums", "echo"}) = parsed("{\"knobDrumEchoWet\":0.4,\"knobDrumEchoOn\":0,\"knobDrumEchoFb\":\"x\"}");
    });
    EXPECT_EQ(off.music.drums.echo.at("knobDrumEchoOn"), 0);
    EXPECT_EQ(off.music.drums.echo.at("knobDrumEchoFb"), 0.35);

    // Editor views: only the three set names count.
    const Project views = read([](Value& r) { at(r, {"editor"}).set("view", parsed("[\"cap\",1,\"BUILD\",\"build\",\"cap\"]")); });
    EXPECT_EQ(views.editor.slots[0].view, "cap");
    EXPECT_EQ(views.editor.slots[1].view, "orig");
    EXPECT_EQ(views.editor.slots[2].view, "orig");
    EXPECT_EQ(views.editor.slots[3].view, "build");

    // An unknown playing set plays ORIGINAL; a meta that is not an object keeps the default meta.
    Project named = defaults;
    named.meta.name = "Kept";
    named.meta.engineSeq = 0;
    Project odd;
    load(edited(good, [](Value& r) {
        at(r, {"music", "slots", "0", "sets"}).set("playing", stringValue("xyz"));
        r.set("meta", numberValue(2));
    }), named, odd);
    // "orig" is the stored name of ORIGINAL.
    EXPECT_EQ(odd.music.slots[0].sets.playing, "orig");
    EXPECT_EQ(odd.meta.name, "Kept");
    EXPECT_EQ(odd.meta.engineSeq, 0);

    // Unknown root members join "extensions", replacing a member of the same name in place.
    Report extReport;
    // The file's extensions get a and b. The unknown root member "a" then overwrites extensions.a
    // in place, so the order stays a, b. Only "a" is warned about; the known extensions member is
    // not.
    const Project ext = read([](Value& r) {
        r.set("extensions", parsed("{\"a\":1,\"b\":2}"));
        r.set("a", stringValue("new"));
    }, &extReport);
    EXPECT_EQ(tv8::json::stringify(ext.extensions, 0), "{\"a\":\"new\",\"b\":2}");
    EXPECT_EQ(extReport.warnings, Strings{"\"a\": not known to this Tavrin, kept as it is"});
    // An extensions member that is not an object leaves an empty object.
    const Project dropped = read([](Value& r) { r.set("extensions", parsed("[1]")); });
    EXPECT_EQ(tv8::json::stringify(dropped.extensions, 0), "{}");
}

TEST(ProjectReader, SongsFillToSixteenFromTheDefaults)
{
    Project defaults = factoryLike();
    // Default pattern 13 gets a marker step and pattern 14 is null. The file then keeps only
    // twelve patterns, so indices 12..15 must come from the defaults.
    defaults.music.slots[0].sets.original[13]->part.steps[0] = 50;
    defaults.music.slots[0].sets.original[14] = nullptr;
    const std::string text = edited(serialize(defaults), [](Value& r) {
        at(r, {"music", "slots", "0", "sets", "original"}).arr.resize(12);
    });
    Project out;
    const Report r = load(text, defaults, out);
    const std::string s = "music.slots[0].sets.original";
    // Numbers count from 1, so "pattern 13" to "pattern 16" are indices 12..15, and the count
    // warning comes after them.
    EXPECT_EQ(r.warnings, (Strings{s + " pattern 13: unreadable, default used", s + " pattern 14: unreadable, default used",
                                   s + " pattern 15: unreadable, default used", s + " pattern 16: unreadable, default used",
                                   s + ": 12 patterns instead of 16"}));
    const auto& song = out.music.slots[0].sets.original;
    ASSERT_EQ(song.size(), 16u);
    // The marker shows that index 13 came from the default pattern. The next check shows it is a
    // separate object.
    EXPECT_EQ(song[13]->part.steps[0], 50);
    EXPECT_NE(song[13], defaults.music.slots[0].sets.original[13]);
    ASSERT_NE(song[14], nullptr); // a missing default pattern gives a fresh one
    // The fresh pattern made for index 14 is expected to have next 15.
    EXPECT_EQ(song[14]->next, 15);
}

TEST(ProjectReader, SlotSettingsAndSetsAreRead)
{
    const Project defaults = factoryLike();
    const std::string text = edited(serialize(defaults), [](Value& r) {
        Value& s = at(r, {"music", "slots", "2"});
        s.set("voice", parsed("{\"v\":1}"));
        s.set("chip", numberValue(1)); // ignored, no warning
        s.set("sound", parsed("{\"name\":\"no format\"}")); // ignored, no warning
        Value& form = at(s, {"sets", "form"});
        // Segments are kept as written, even a bare number; renderSig entries that are not text
        // read as empty.
        form.set("segments", parsed("[{\"at\":3},7]"));
        form.set("renderSig", parsed("[\"a\",1,\"c\"]"));
        at(s, {"sets"}).set("playing", stringValue("build"));
    });
    Project out;
    const Report r = load(text, defaults, out);
    EXPECT_TRUE(r.warnings.empty());
    const auto& s = out.music.slots[2];
    EXPECT_EQ(tv8::json::stringify(s.voice, 0), "{\"v\":1}");
    EXPECT_EQ(s.chip.kind, Kind::Null);
    EXPECT_EQ(s.sound.kind, Kind::Null);
    EXPECT_EQ(tv8::json::stringify(s.sets.form.segments, 0), "[{\"at\":3},7]");
    EXPECT_EQ(s.sets.form.renderSig[0], "a");
    EXPECT_EQ(s.sets.form.renderSig[1], "");
    EXPECT_EQ(s.sets.form.renderSig[2], "c");
    EXPECT_EQ(s.sets.playing, "build");
    // Slot 1 keeps factoryLike's role CHORDS.
    EXPECT_EQ(out.music.slots[1].role, "CHORDS");
}

TEST(ProjectReader, ARefusedSoundKeepsTheDefaultSound)
{
    Project defaults = factoryLike();
    defaults.music.slots[0].sound = parsed("{\"format\":\"tavrin8.sound\",\"version\":1,\"name\":\"Sub\",\"engine\":\"vudid\"}");
    // An accepted preset: version 2, engine brown and an extra member.
    const std::string good = "{\"format\":\"tavrin8.sound\",\"version\":2,\"name\":\"New\",\"engine\":\"brown\",\"extra\":[1]}";
    const auto read = [&](const std::string& sound, Report& r) {
        Project out;
        r = load(edited(serialize(defaults), [&](Value& root) { at(root, {"music", "slots", "0"}).set("sound", parsed(sound)); }),
                 defaults, out);
        return tv8::json::stringify(out.music.slots[0].sound, 0);
    };
    Report r;
    // A preset without a version is refused as "newer" with version 0. The slot keeps the
    // default's own sound rather than an empty value.
    EXPECT_EQ(read("{\"format\":\"tavrin8.sound\",\"name\":\"x\",\"engine\":\"vudid\"}", r),
              tv8::json::stringify(defaults.music.slots[0].sound, 0));
    EXPECT_EQ(r.warnings, Strings{"music.slots[0].sound: a preset from a newer Tavrin (format version 0), the role's first sound used"});
    // An accepted sound is taken unchanged, members the preset reader skips included.
    EXPECT_EQ(read(good, r), good);
    EXPECT_TRUE(r.warnings.empty());
}

TEST(ProjectReader, LensDataFromAFileIsTidied)
{
    auto p = tv8::model::makeDefaultSequence(0);
    tv8::model::Xf& xf = p->xf.emplace();
    // 100 undo snapshots with t 0..99. The reader keeps the last 64, so t runs from 36 to 99.
    for (int i = 0; i < 100; ++i) {
        tv8::model::XfSnap s;
        s.t = i;
        xf.undo.push_back(s);
    }
    // The flagged note has 1 as its fifth argument and the other has 3. After reading, the flagged
    // note has 0 there and no flags, while 3 stays.
    tv8::model::Note flagged = note(1, 1, 60, 0.5, 1);
    flagged.rec = true;
    flagged._fresh = true;
    tv8::model::Note ratchet = note(2, 1, 62, 0.5, 3);
    xf.undo.back().notes = {flagged, ratchet};
    xf.orig.emplace().notes = {flagged};
    xf.dumps[3].emplace().notes = {flagged};
    xf.pending.emplace().notes = {flagged};
    // Written by the model's own writer: the project writer would strip the flags.
    Value pattern = tv8::model::toJson(*p, false);
    const std::string text = edited(serialize(factoryLike()), [&](Value& r) {
        at(r, {"music", "slots", "1", "sets", "build", "4"}) = pattern;
    });
    // Proves the flags and the 1 actually reached the text, so the clean notes below come from the
    // reader.
    ASSERT_NE(text.find("\"r\":1,\"rec\":true,\"_fresh\":true"), std::string::npos);
    Project out;
    const Report r = load(text, factoryLike(), out);
    EXPECT_TRUE(r.warnings.empty());
    const tv8::model::Xf& read = *out.music.slots[1].sets.build[4]->xf;
    ASSERT_EQ(read.undo.size(), 64u);
    EXPECT_EQ(read.undo.front().t, 36);
    EXPECT_EQ(read.undo.back().t, 99);
    const tv8::model::Note clean = note(1, 1, 60, 0.5, 0);
    EXPECT_EQ(read.undo.back().notes, (std::vector<tv8::model::Note>{clean, ratchet}));
    EXPECT_EQ(read.orig->notes, std::vector<tv8::model::Note>{clean});
    EXPECT_EQ(read.dumps[3]->notes, std::vector<tv8::model::Note>{clean});
    EXPECT_EQ(read.pending->notes, std::vector<tv8::model::Note>{clean});
}

TEST(ProjectReader, RoundTripsKeepTheBytes)
{
    struct Case {
        const char* name;
        Project record;
    };
    const Case cases[] = {
        {"factory-like record", factoryLike()},
        {"busy record", busyProject()},
    };
    for (const auto& c : cases) {
        const std::string first = serialize(c.record);
        Project out;
        // The record itself serves as the defaults. Byte equality shows that reading inverts
        // writing for these records.
        const Report r = load(first, c.record, out);
        EXPECT_TRUE(r.ok) << c.name;
        EXPECT_TRUE(r.warnings.empty()) << c.name;
        EXPECT_EQ(serialize(out), first) << c.name;
        // Over the plain factory record too: nothing in the file depends on the defaults.
        Project fromFactory;
        const Report r2 = load(first, factoryLike(), fromFactory);
        EXPECT_TRUE(r2.warnings.empty()) << c.name;
        EXPECT_EQ(serialize(fromFactory), first) << c.name;
    }
}

} // namespace
