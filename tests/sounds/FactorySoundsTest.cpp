// The 768 factory sounds: what the store must hold (counts, order, names,
// tags, parameter sets), and every sound measured at the engine output.

#include "../../factory/SoundMeasure.h"

#include "sounds/FactoryData.h"
#include "sounds/Roles.h"
#include "sounds/SlotSound.h"
#include "sounds/SoundPreset.h"
#include "synths/EngineFactory.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <thread>

using namespace tv8::synths;

namespace {

// Three parallel vectors indexed alike: the store's entry name, its raw text and the preset parsed
// from that text.
struct Factory {
    std::vector<std::string> entries; // "Folder/Name"
    std::vector<std::string> texts;
    std::vector<SoundPreset> sounds;
};

// Built once, on the first call, as a function-local static. A parse failure is recorded in
// whichever test calls first. The preset is still pushed in that case, so the three vectors keep
// the same indexes.
const Factory& factory()
{
    static const Factory f = [] {
        Factory out;
        out.entries = tv8::presets::names();
        for (const std::string& e : out.entries) {
            out.texts.push_back(tv8::presets::get(e.c_str()));
            SoundPreset s;
            std::string error;
            EXPECT_TRUE(fromJson(out.texts.back(), s, &error)) << e << ": " << error;
            out.sounds.push_back(s);
        }
        return out;
    }();
    return f;
}

// The text before the first '/', so "Bass/Amber Bassline" gives "Bass". An entry without a slash
// gives the whole string.
std::string folderOf(const std::string& entry)
{
    return entry.substr(0, entry.find('/'));
}

const char* const kFolders[] = {"Bass", "Keys", "Lead", "Pad"};
// The five delay parameters, which a sound must carry all together or not at all.
const std::set<std::string> kDelayIds = {"dly_on", "dly_time", "dly_fb", "dly_stereo", "dly_mix"};

} // namespace

TEST(FactorySounds, CountsOrderAndDefaults)
{
    const Factory& f = factory();
    ASSERT_EQ(f.entries.size(), 768u);
    EXPECT_TRUE(std::is_sorted(f.entries.begin(), f.entries.end()));
    EXPECT_EQ(std::set<std::string>(f.entries.begin(), f.entries.end()).size(), 768u);

    // Expected number of sounds per folder and engine. The folders total 101, 196, 350 and 121,
    // which adds up to the 768 entries.
    const std::map<std::pair<std::string, std::string>, int> expected = {
        {{"Bass", "vudid"}, 11}, {{"Bass", "brown"}, 32},  {{"Bass", "ulvara"}, 58},
        {{"Keys", "vudid"}, 67}, {{"Keys", "brown"}, 59},  {{"Keys", "ulvara"}, 70},
        {{"Lead", "vudid"}, 30}, {{"Lead", "brown"}, 132}, {{"Lead", "ulvara"}, 188},
        {{"Pad", "vudid"}, 34},  {{"Pad", "brown"}, 47},   {{"Pad", "ulvara"}, 40},
    };
    std::map<std::pair<std::string, std::string>, int> counts;
    std::set<std::string> names;
    for (std::size_t i = 0; i < f.entries.size(); ++i) {
        ++counts[{folderOf(f.entries[i]), f.sounds[i].engine}];
        // The part after the slash must equal the preset's own name. Names are unique across all
        // folders, not only within one folder.
        EXPECT_EQ(f.entries[i].substr(f.entries[i].find('/') + 1), f.sounds[i].name);
        EXPECT_TRUE(names.insert(f.sounds[i].name).second) << "name used twice: " << f.sounds[i].name;
    }
    EXPECT_EQ(counts, expected);

    const struct {
        const char* entry;
        const char* engine;
        std::vector<std::string> tags;
    } defaults[] = {
        {"Bass/Amber Bassline", "brown", {"bass"}},
        {"Keys/Airy Flute", "vudid", {"keys", "simple", "soft"}},
        {"Lead/Acid Hook", "brown", {"lead"}},
        {"Pad/Amber Drift", "brown", {"pad"}},
    };
    for (const auto& d : defaults) {
        // Entries are sorted, so the first entry found for a folder is the alphabetically first
        // one, and that one must be the listed default.
        const auto it = std::find_if(f.entries.begin(), f.entries.end(), [&](const std::string& e) {
            return folderOf(e) == folderOf(d.entry);
        });
        ASSERT_NE(it, f.entries.end());
        EXPECT_EQ(*it, d.entry);
        const SoundPreset& s = f.sounds[it - f.entries.begin()];
        EXPECT_EQ(s.engine, d.engine) << d.entry;
        EXPECT_EQ(s.tags, d.tags) << d.entry;
    }

    // Lookups: exact names only.
    SoundPreset s;
    EXPECT_TRUE(fromJson(tv8::presets::get("Bass/Amber Bassline"), s, nullptr));
    EXPECT_EQ(tv8::presets::get("bass/amber bassline"), "");
    EXPECT_EQ(tv8::presets::get("Amber Bassline"), "");
    EXPECT_EQ(tv8::presets::get(nullptr), "");
}

TEST(FactorySounds, TextsTagsAndParameterSets)
{
    const Factory& f = factory();
    const std::set<std::string> vocabulary = {
        "bright", "resonant", "dirty", "hollow", "deep",       "detuned", "warm",
        "soft",   "thin",     "dark",  "simple", "fizzy",      "aggressive", "sharp",
        "metallic", "noise",  "acid",  "atonal", "funky",      "mellow"};
    const std::map<std::string, std::string> roleOf = {
        {"Bass", "bass"}, {"Keys", "keys"}, {"Lead", "lead"}, {"Pad", "pad"}};
    std::map<std::string, int> version2;
    int version1 = 0, padsOnTone = 0, uniVoices = 0, ulvaraDelay = 0, brownDelay = 0;
    for (std::size_t i = 0; i < f.sounds.size(); ++i) {
        const SoundPreset& s = f.sounds[i];
        SCOPED_TRACE(f.entries[i]);
        // Serialising the parsed preset must reproduce its stored text exactly.
        EXPECT_EQ(toJson(s), f.texts[i]);
        EXPECT_TRUE(s.macros.empty());
        EXPECT_TRUE(s.padOverrides.empty());
        // Sounds with every pad at the centre are counted as version 1. The others are counted per
        // engine, and padsOnTone counts those whose first pad is off centre.
        if (atCentre(s.pads)) {
            ++version1;
        } else {
            ++version2[s.engine];
            padsOnTone += s.pads[0].x != 0 || s.pads[0].y != 0;
        }

        ASSERT_FALSE(s.tags.empty());
        // The first tag is always the folder's role. Every later tag must come from the fixed
        // vocabulary.
        EXPECT_EQ(s.tags[0], roleOf.at(folderOf(f.entries[i])));
        for (std::size_t t = 1; t < s.tags.size(); ++t)
            EXPECT_TRUE(vocabulary.count(s.tags[t])) << s.tags[t];
        EXPECT_EQ(roleFolderOf(s), folderOf(f.entries[i]));
        // Once the first tag is removed, no role tag may remain, so only the first tag names a
        // role.
        SoundPreset withoutRole = s;
        withoutRole.tags.erase(withoutRole.tags.begin());
        EXPECT_FALSE(hasRoleTag(withoutRole));

        auto engine = makeEngine(s.engine);
        for (const auto& [id, v] : s.params) {
            EXPECT_GE(engine->indexOf(id), 0) << id;
            // Written as a conjunction so that a NaN value fails the check.
            EXPECT_TRUE(v >= 0.0 && v <= 1.0) << id;
        }
        EXPECT_TRUE(s.params.count("trim"));
        const std::size_t n = s.params.size();
        const bool delay = s.params.count("dly_on") > 0;
        // Expected parameter counts: vudid 37; brown 50, or 55 with the five delay parameters;
        // ulvara 61, plus 5 with delay and 1 with uni_voices, so an ulvara sound with both has 67.
        if (s.engine == "vudid") {
            EXPECT_EQ(n, 37u);
        } else if (s.engine == "brown") {
            EXPECT_EQ(n, delay ? 55u : 50u);
            brownDelay += delay;
        } else {
            EXPECT_EQ(n, 61u + (delay ? 5u : 0u) + s.params.count("uni_voices"));
            ulvaraDelay += delay;
            uniVoices += static_cast<int>(s.params.count("uni_voices"));
        }
        for (const std::string& id : kDelayIds)
            EXPECT_EQ(s.params.count(id), s.params.count("dly_on")) << id;
    }
    // 747 version-1 sounds plus 3 + 13 + 5 version-2 sounds make up all 768.
    EXPECT_EQ(version1, 747);
    EXPECT_EQ(version2, (std::map<std::string, int>{{"brown", 3}, {"ulvara", 13}, {"vudid", 5}}));
    EXPECT_GT(padsOnTone, 10);
    EXPECT_EQ(uniVoices, 19);
    EXPECT_EQ(ulvaraDelay, 248);
    EXPECT_EQ(brownDelay, 3);
}

TEST(FactorySounds, StyleSoundsExistInTheFolderOfTheirRole)
{
    const struct {
        const char* folder;
        std::vector<const char*> names;
    } styles[] = {
        {"Bass", {"Swirling Bass", "Groovy Bass", "Honey Thump", "Rough Low End", "Giant Groove",
                  "Pulse Sub", "House Sub", "Velvet Low End"}},
        {"Keys", {"Lucky Keys", "Clean Stab", "Wired Piano", "Prism Piano", "Bright Keys",
                  "Shadow Keys", "Retro Keys", "Hazy Guitar"}},
        {"Lead", {"Rusty Line", "Huge Riff", "Soft Melody", "Wild Solo", "Lonely Voice",
                  "Lush Line", "Boxy Lead", "Angry Hook"}},
        {"Pad", {"Sparkly Haze", "Paper Drift", "Fiery Wash", "Mint Swell", "Sparkly Air",
                 "Dusty Pad", "Stellar Haze", "Ivory Wash"}},
    };
    // Each style sound must exist under its role's folder; an empty text means the lookup failed.
    for (const auto& style : styles)
        for (const char* name : style.names) {
            const std::string entry = std::string(style.folder) + "/" + name;
            EXPECT_NE(tv8::presets::get(entry.c_str()), "") << entry;
        }
}

TEST(FactorySounds, EverySoundMeasuredAtTheEngineOutput)
{
    // Skipped when VUDID_CAL is set, since that variable changes the vudid engine that the
    // thresholds assume.
    if (std::getenv("VUDID_CAL"))
        GTEST_SKIP() << "VUDID_CAL changes the vudid engine; measure with it unset";
    const Factory& f = factory();
    const auto started = std::chrono::steady_clock::now();
    std::vector<tv8test::Measures> m(f.sounds.size());
    std::vector<std::thread> workers;
    // Between 1 and 4 threads. The outer max covers hardware_concurrency returning 0.
    const unsigned threads = std::max(1u, std::min(4u, std::thread::hardware_concurrency()));
    for (unsigned t = 0; t < threads; ++t)
        workers.emplace_back([&, t] {
            // Thread t handles sounds t, t+threads, t+2·threads and so on, so each m[i] is written
            // by exactly one thread.
            for (std::size_t i = t; i < f.sounds.size(); i += threads) {
                const auto reg = tv8test::registerOf(folderOf(f.entries[i]));
                const auto& map = tv8::synths::padMapOf(f.sounds[i].engine);
                m[i] = tv8test::measure(tv8test::renderNote(f.sounds[i], reg, map), reg);
            }
        });
    for (auto& w : workers)
        w.join();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("measured %zu sounds in %.1f s on %u threads\n", f.sounds.size(), seconds, threads);

    auto has = [&](std::size_t i, const char* tag) {
        return std::find(f.sounds[i].tags.begin(), f.sounds[i].tags.end(), tag) !=
               f.sounds[i].tags.end();
    };
    for (const char* folder : kFolders) {
        const auto reg = tv8test::registerOf(folder);
        std::vector<std::size_t> in;
        for (std::size_t i = 0; i < f.sounds.size(); ++i)
            if (folderOf(f.entries[i]) == folder)
                in.push_back(i);
        std::vector<double> levels, centroids, attacks;
        for (std::size_t i : in) {
            levels.push_back(m[i].heldRmsDb);
            centroids.push_back(m[i].centroid);
            attacks.push_back(m[i].attack);
        }
        // Takes a copy and returns the upper middle value, so a list of 4 gives element 2.
        auto median = [](std::vector<double> v) {
            std::sort(v.begin(), v.end());
            return v[v.size() / 2];
        };
        const double mid = median(levels);
        double bright = 0, dark = 0, soft = 0, sharp = 0;
        int nb = 0, nd = 0, ns = 0, nsh = 0;
        for (std::size_t i : in) {
            SCOPED_TRACE(f.entries[i]);
            // Per sound: audible above −40 dB, no sample beyond 1.0, held level within 4 dB of the
            // folder median, pitch within 15 cents unless tagged noise or atonal, and a tail no
            // longer than the register's release.
            EXPECT_GT(m[i].heldRmsDb, -40.0);
            EXPECT_LE(m[i].peak, 1.0);
            EXPECT_NEAR(m[i].heldRmsDb, mid, 4.0);
            if (!has(i, "noise") && !has(i, "atonal")) {
                EXPECT_LE(std::fabs(m[i].pitchCents), 15.0);
            }
            EXPECT_LE(m[i].tail, reg.release);
            if (has(i, "bright"))
                bright += m[i].centroid, ++nb;
            if (has(i, "dark"))
                dark += m[i].centroid, ++nd;
            if (has(i, "soft"))
                soft += m[i].attack, ++ns;
            if (has(i, "sharp"))
                sharp += m[i].attack, ++nsh;
        }
        // Averages are compared only when the folder has sounds with both tags of the pair.
        if (nb && nd) {
            EXPECT_GT(bright / nb, dark / nd) << folder;
        }
        if (ns && nsh) {
            EXPECT_GT(soft / ns, sharp / nsh) << folder;
        }
        // Octave shifts are allowed (sub-oscillators and a harmonic series read
        // an octave low count alike); their counts are listed, the names are in
        // the CSV of tools/render_factory.
        std::map<int, int> shifts;
        // Octave shifts are only tallied and printed; they do not fail the test.
        for (std::size_t i : in)
            if (m[i].octaves != 0 && !has(i, "noise") && !has(i, "atonal"))
                ++shifts[m[i].octaves];
        std::string listed;
        for (const auto& [octaves, count] : shifts)
            listed += " " + std::to_string(count) + " at " + (octaves > 0 ? "+" : "") +
                      std::to_string(octaves);
        std::printf("%s pitch read in another octave:%s\n", folder, listed.c_str());
        std::sort(centroids.begin(), centroids.end());
        std::sort(attacks.begin(), attacks.end());
        // Prints the folder summary: the median level, the min/median/max of centroid and attack,
        // and the tag averages with their counts, or 0 when a tag is absent.
        std::printf("%-4s %3zu sounds: level median %.1f dBFS; centroid %.0f / %.0f / %.0f Hz; "
                    "attack %.3f / %.3f / %.3f s; bright %.0f Hz (%d), dark %.0f Hz (%d), "
                    "soft %.3f s (%d), sharp %.3f s (%d)\n",
                    folder, in.size(), mid, centroids.front(), centroids[centroids.size() / 2],
                    centroids.back(), attacks.front(), attacks[attacks.size() / 2], attacks.back(),
                    nb ? bright / nb : 0, nb, nd ? dark / nd : 0, nd, ns ? soft / ns : 0, ns,
                    nsh ? sharp / nsh : 0, nsh);
    }
}

// Within each pair of folder and engine, the Euclidean distance over the parameters both sounds
// carry, leaving out trim, must be at least 0.05. Two sounds differing in only one parameter, by
// 0.04, would fail.
TEST(FactorySounds, NoTwoSoundsOfAFolderAndEngineAreClose)
{
    const Factory& f = factory();
    double closest = 1e9;
    for (std::size_t i = 0; i < f.sounds.size(); ++i)
        for (std::size_t j = i + 1; j < f.sounds.size(); ++j) {
            if (f.sounds[i].engine != f.sounds[j].engine ||
                folderOf(f.entries[i]) != folderOf(f.entries[j]))
                continue;
            double sum = 0.0;
            for (const auto& [id, v] : f.sounds[i].params) {
                const auto it = f.sounds[j].params.find(id);
                if (id != "trim" && it != f.sounds[j].params.end())
                    sum += (v - it->second) * (v - it->second);
            }
            closest = std::min(closest, std::sqrt(sum));
            EXPECT_GE(std::sqrt(sum), 0.05) << f.entries[i] << " and " << f.entries[j];
        }
    std::printf("closest pair in parameter space: %.3f\n", closest);
}

// What a musician meets when switching through a folder at full velocity: no
// sound clips on a held note or a four-note chord, none carries DC, leads sit
// in the lead register and basses in the bass register, the levels match, and
// no two sounds of a folder sound alike: their held notes differ by 1.5 dB over
// third-octave bands, or their attack, decay, release or motion clearly differ.
TEST(FactorySounds, EverySoundFitsItsFolderAndStandsApart)
{
    const Factory& f = factory();
    std::vector<tv8test::Profile> p(f.sounds.size());
    std::vector<std::thread> workers;
    // Up to 8 threads here. Each slot p[i] is written by one thread, as in the measuring test.
    const unsigned threads = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
    for (unsigned t = 0; t < threads; ++t)
        workers.emplace_back([&, t] {
            for (std::size_t i = t; i < f.sounds.size(); i += threads) {
                const auto reg = tv8test::registerOf(folderOf(f.entries[i]));
                const auto& map = tv8::synths::padMapOf(f.sounds[i].engine);
                p[i] = tv8test::profile(f.sounds[i], reg, map);
                p[i].chordPeak = tv8test::chordPeak(f.sounds[i], reg, map);
            }
        });
    for (auto& w : workers)
        w.join();

    // The −1 dBFS ceiling as a linear amplitude, about 0.891, applied to both the held note and
    // the chord.
    const double minusOneDb = std::pow(10.0, -1.0 / 20.0);
    double loudest = 0.0, dc = 0.0, leadLow = 0.0, bassHigh = 0.0, quietest = 0.0, top = -200.0;
    for (std::size_t i = 0; i < f.sounds.size(); ++i) {
        SCOPED_TRACE(f.entries[i]);
        const std::string folder = folderOf(f.entries[i]);
        EXPECT_LE(p[i].peak, minusOneDb);
        EXPECT_LE(p[i].chordPeak, minusOneDb);
        EXPECT_LE(p[i].dc, 0.01);
        // Held RMS must lie between −25 and −16 dBFS.
        EXPECT_GE(p[i].rmsDb, -25.0);
        EXPECT_LE(p[i].rmsDb, -16.0);
        if (folder == "Lead") {
            // A lead keeps less than a third of its power below 200 Hz. A bass keeps more than
            // half of its power below 500 Hz, and bassHigh tracks the largest share above that.
            EXPECT_LT(p[i].below200, 1.0 / 3.0);
            leadLow = std::max(leadLow, p[i].below200);
        }
        if (folder == "Bass") {
            EXPECT_GT(p[i].below500, 0.5);
            bassHigh = std::max(bassHigh, 1.0 - p[i].below500);
        }
        loudest = std::max({loudest, p[i].peak, p[i].chordPeak});
        dc = std::max(dc, p[i].dc);
        quietest = std::min(quietest, p[i].rmsDb);
        top = std::max(top, p[i].rmsDb);
    }
    int close = 0;
    double nearest = 1e9;
    for (std::size_t i = 0; i < f.sounds.size(); ++i)
        for (std::size_t j = i + 1; j < f.sounds.size(); ++j) {
            // Pairs are compared within a folder across engines. A pair under 1.5 dB apart in
            // bands must clearly differ in some other respect, and such pairs are counted.
            if (folderOf(f.entries[i]) != folderOf(f.entries[j]))
                continue;
            const double d = tv8test::bandDistance(p[i], p[j]);
            nearest = std::min(nearest, d);
            if (d < 1.5) {
                ++close;
                EXPECT_TRUE(tv8test::clearlyDiffer(p[i], p[j]))
                    << f.entries[i] << " and " << f.entries[j] << " are " << d << " dB apart";
            }
        }
    // Prints the extremes and counts gathered above.
    std::printf("loudest peak %.1f dBFS, largest DC %.4f, held RMS %.1f .. %.1f dBFS, lead power "
                "below 200 Hz at most %.0f %%, bass power above 500 Hz at most %.0f %%, nearest "
                "pair %.2f dB, %d pairs within 1.5 dB that clearly differ\n",
                tv8test::toDb(loudest), dc, quietest, top, 100.0 * leadLow, 100.0 * bassHigh, nearest, close);
}
