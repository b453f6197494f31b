// The factory sounds: sounds.txt (archetypes with parameter ranges, word
// lists, tag rules and seeds) expanded into the 768 sound texts. Each sound
// draws its values from its own seeded stream. Every sound is then rendered as
// a slot plays it: a draw whose held note sounds too much like an earlier
// sound of its folder is drawn again, and "trim" sets the level with headroom
// for a four-note chord.

#include "FactoryGen.h"
#include "SoundMeasure.h"

#include "sounds/PadMap.h"
#include "sounds/SoundPreset.h"
#include "synths/EngineFactory.h"
#include "synths/SynthEngine.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <thread>

namespace tv8gen {

namespace {

using tv8::synths::ParamDesc;
using tv8::synths::ParamKind;
using tv8::synths::SoundPreset;

// splitmix64: the same stream on every platform.
struct Rng {
    std::uint64_t s;
    std::uint64_t next()
    {
        std::uint64_t z = (s += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    double unit() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }
    std::size_t below(std::size_t n) { return static_cast<std::size_t>(next() % n); }
};

std::uint64_t hashText(const std::string& s, std::uint64_t h = 1469598103934665603ull)
{
    for (const char c : s)
        h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    return h;
}

double round3(double v)
{
    return std::round(v * 1000.0) / 1000.0;
}

struct ValueRange {
    double lo = 0.0;
    double hi = 0.0;
    std::vector<double> picks; // one of these when not empty
};

struct Arch {
    std::string folder, engine, name;
    double weight = 1.0;
    std::vector<std::string> nouns;
    std::vector<std::pair<std::string, ValueRange>> params;
};

struct Fixed {
    std::string folder, engine, arch, name;
    std::vector<std::string> tags; // empty: derived
    bool isDefault = false;        // its folder's first sound: no other name may sort before it
};

struct Cond {
    std::string id;
    bool atLeast = true;
    double value = 0.0;
};

struct TagRule {
    std::string tag, engine;
    std::vector<Cond> conds;
};

struct Carry {
    std::string engine;
    std::size_t count = 0;
    std::vector<std::string> ids; // the first decides whether a sound needs them
};

struct PadRule {
    std::string engine;
    std::size_t count = 0;
    std::vector<std::string> pads;
};

struct Folder {
    std::string name;
    int note = 60;
    double hold = 1.0;
    std::string role;
};

struct Description {
    std::uint64_t seed = 1;
    double minDistance = 0.0;
    double apartDb = 0.0;    // held-note spectra of one folder at least this far apart...
    double targetDb = -18.0;
    double peakDb = -1.5;    // the highest peak of the held note or the chord
    double floorDb = -24.5;  // the lowest held level the peak limit may leave
    std::vector<Folder> folders;
    std::map<std::pair<std::string, std::string>, std::size_t> counts;
    std::map<std::string, std::vector<std::pair<std::string, ValueRange>>> base;
    std::vector<Arch> archs;
    std::vector<Fixed> fixed;
    std::vector<TagRule> tags;
    std::vector<Carry> carries;
    std::vector<PadRule> pads;
    std::map<std::string, std::vector<std::string>> omit;
    std::vector<std::string> adjectives;
};

std::vector<std::string> splitOn(const std::string& s, char sep)
{
    std::vector<std::string> out;
    std::size_t at = 0;
    for (;;) {
        const auto p = s.find(sep, at);
        std::string part = s.substr(at, p == std::string::npos ? std::string::npos : p - at);
        const auto a = part.find_first_not_of(' ');
        const auto b = part.find_last_not_of(' ');
        out.push_back(a == std::string::npos ? std::string() : part.substr(a, b - a + 1));
        if (p == std::string::npos)
            return out;
        at = p + 1;
    }
}

bool parseNumber(const std::string& s, double& out)
{
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    return !s.empty() && *end == '\0';
}

bool parseRange(const std::string& text, ValueRange& range)
{
    const auto dots = text.find("..");
    if (dots != std::string::npos)
        return parseNumber(text.substr(0, dots), range.lo) &&
               parseNumber(text.substr(dots + 2), range.hi);
    if (text.find('/') != std::string::npos) {
        for (const std::string& p : splitOn(text, '/')) {
            double v = 0;
            if (!parseNumber(p, v))
                return false;
            range.picks.push_back(v);
        }
        return true;
    }
    if (!parseNumber(text, range.lo))
        return false;
    range.hi = range.lo;
    return true;
}

bool parseAssignments(const std::string& text, std::vector<std::pair<std::string, ValueRange>>& out)
{
    for (const std::string& w : words(text)) {
        const auto eq = w.find('=');
        ValueRange range;
        if (eq == std::string::npos || !parseRange(w.substr(eq + 1), range))
            return false;
        out.emplace_back(w.substr(0, eq), range);
    }
    return true;
}

bool parse(const std::string& text, Description& d, std::string& error)
{
    for (const std::string& line : descriptionLines(text)) {
        const auto w = words(line);
        const std::string& k = w[0];
        bool ok = true;
        if (k == "seed" && w.size() == 2) {
            d.seed = std::strtoull(w[1].c_str(), nullptr, 10);
        } else if (k == "distance" && w.size() == 2) {
            ok = parseNumber(w[1], d.minDistance);
        } else if (k == "level" && w.size() == 2) {
            ok = parseNumber(w[1], d.targetDb);
        } else if (k == "apart" && w.size() == 2) {
            ok = parseNumber(w[1], d.apartDb);
        } else if (k == "peak" && w.size() == 2) {
            ok = parseNumber(w[1], d.peakDb);
        } else if (k == "floor" && w.size() == 2) {
            ok = parseNumber(w[1], d.floorDb);
        } else if (k == "folder" && w.size() == 5) {
            Folder f{w[1], std::atoi(w[2].c_str()), 0.0, w[4]};
            ok = parseNumber(w[3], f.hold);
            d.folders.push_back(f);
        } else if (k == "count" && w.size() == 4) {
            d.counts[{w[1], w[2]}] = std::strtoul(w[3].c_str(), nullptr, 10);
        } else if (k == "omit" && w.size() > 2) {
            d.omit[w[1]].assign(w.begin() + 2, w.end());
        } else if (k == "carry" && w.size() > 3) {
            d.carries.push_back({w[1], std::strtoul(w[2].c_str(), nullptr, 10), {w.begin() + 3, w.end()}});
        } else if (k == "pads" && w.size() > 3) {
            d.pads.push_back({w[1], std::strtoul(w[2].c_str(), nullptr, 10), {w.begin() + 3, w.end()}});
        } else if (k == "adjectives") {
            d.adjectives.insert(d.adjectives.end(), w.begin() + 1, w.end());
        } else if (k == "base" && w.size() > 1) {
            ok = parseAssignments(line.substr(line.find(w[1]) + w[1].size()), d.base[w[1]]);
        } else if (k == "tag" && w.size() > 3) {
            TagRule r{w[1], w[2], {}};
            for (std::size_t i = 3; i < w.size() && ok; ++i) {
                const auto ge = w[i].find(">=");
                const auto le = w[i].find("<=");
                const auto at = ge != std::string::npos ? ge : le;
                Cond c;
                ok = at != std::string::npos && parseNumber(w[i].substr(at + 2), c.value);
                if (ok) {
                    c.id = w[i].substr(0, at);
                    c.atLeast = ge != std::string::npos;
                    r.conds.push_back(c);
                }
            }
            d.tags.push_back(r);
        } else if (k == "arch") {
            // arch Folder engine name weight | nouns | assignments
            const auto parts = splitOn(line.substr(5), '|');
            const auto head = parts.empty() ? std::vector<std::string>() : words(parts[0]);
            ok = parts.size() == 3 && head.size() == 4;
            if (ok) {
                Arch a{head[0], head[1], head[2], 1.0, splitOn(parts[1], ','), {}};
                ok = parseNumber(head[3], a.weight) && parseAssignments(parts[2], a.params);
                d.archs.push_back(a);
            }
        } else if (k == "fixed") {
            // fixed Folder engine arch | Name | tags (or empty)
            const auto parts = splitOn(line.substr(6), '|');
            const auto head = parts.empty() ? std::vector<std::string>() : words(parts[0]);
            ok = parts.size() == 3 && head.size() == 3;
            if (ok) {
                Fixed f{head[0], head[1], head[2], parts[1], words(parts[2]), false};
                if (!f.tags.empty() && f.tags[0] == "default") {
                    f.isDefault = true;
                    f.tags.erase(f.tags.begin());
                }
                d.fixed.push_back(f);
            }
        } else {
            ok = false;
        }
        if (!ok) {
            error = "sounds.txt: bad line: " + line;
            return false;
        }
    }
    return true;
}

struct Made {
    SoundPreset sound;
    const Folder* folder = nullptr;
    const Arch* arch = nullptr;
    bool fixedTags = false;
    bool fixedName = false;
    std::uint64_t order = 0; // a stable shuffle key for carries and pads
    std::string key;         // folder/engine/archetype/index: the seed of its draws
    std::set<std::string> dropped; // ids carries and omits took out
    tv8test::Profile profile;      // of the held note at unity trim
};

double drawValue(const ValueRange& range, Rng& rng)
{
    if (!range.picks.empty())
        return range.picks[rng.below(range.picks.size())];
    if (range.hi == range.lo)
        return range.lo;
    return round3(range.lo + (range.hi - range.lo) * rng.unit());
}

void applyRanges(const std::vector<std::pair<std::string, ValueRange>>& ranges,
                const tv8::synths::SynthEngine& engine, std::map<std::string, double>& params,
                Rng& rng, std::string& error)
{
    for (const auto& [id, range] : ranges) {
        const int i = engine.indexOf(id);
        const double v = drawValue(range, rng);
        if (i < 0) {
            error = std::string("sounds.txt: ") + engine.id() + " has no parameter " + id;
            continue;
        }
        params[id] = tv8::synths::snap(engine.params[i], v);
    }
}

double distance(const tv8::synths::SynthEngine& engine, const std::map<std::string, double>& a,
                const std::map<std::string, double>& b)
{
    double sum = 0.0;
    for (const ParamDesc& row : engine.params) {
        if (row.id == "trim")
            continue;
        const double d = a.at(row.id) - b.at(row.id);
        sum += d * d;
    }
    return std::sqrt(sum);
}

bool matches(const TagRule& r, const SoundPreset& s)
{
    if (r.engine != "any" && r.engine != s.engine)
        return false;
    for (const Cond& c : r.conds) {
        const auto it = s.params.find(c.id);
        if (it == s.params.end())
            return false;
        if (c.atLeast ? !(it->second >= c.value) : !(it->second <= c.value))
            return false;
    }
    return true;
}

std::map<std::string, double> drawParams(const Description& d, const Arch& arch,
                                         const tv8::synths::SynthEngine& engine, const std::string& stream,
                                         std::string& error)
{
    Rng rng{hashText(stream, d.seed)};
    std::map<std::string, double> params;
    for (const ParamDesc& row : engine.params)
        params[row.id] = row.defaultValue;
    const auto base = d.base.find(engine.id());
    if (base != d.base.end())
        applyRanges(base->second, engine, params, rng, error);
    applyRanges(arch.params, engine, params, rng, error);
    return params;
}

// The note and hold of the folder line; the release is not measured here.
tv8test::Register registerFor(const Folder& f)
{
    return {f.note, f.hold, 2.0};
}

// Runs fn(0) .. fn(n - 1) on up to four threads.
void parallelFor(std::size_t n, const std::function<void(std::size_t)>& fn)
{
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> workers;
    const unsigned threads = std::max(1u, std::min(4u, std::thread::hardware_concurrency()));
    for (unsigned t = 0; t < threads; ++t)
        workers.emplace_back([&] {
            for (std::size_t i = next++; i < n; i = next++)
                fn(i);
        });
    for (std::thread& w : workers)
        w.join();
}

// The gain in dB that trim gives a sound profiled at unity: to the target
// level, or less when the held note's or the chord's peak would pass the limit.
double trimDb(const Description& d, const tv8test::Profile& p)
{
    const double peak = std::max(p.peak, p.chordPeak);
    double gainDb = d.targetDb - p.rmsDb;
    if (peak > 0.0)
        gainDb = std::min(gainDb, d.peakDb - tv8test::toDb(peak));
    return std::floor(gainDb * 10.0) / 10.0;
}

// A rule of its folder that a sound breaks: the rule, the sound's figures against the limit,
// and how far it misses in dB, so that draws can be compared across rules.
struct Miss {
    std::string rule, figures;
    double shortDb = 0.0;
};

std::string printed(const char* format, double a, double b = 0.0, double c = 0.0, double e = 0.0)
{
    char text[256];
    std::snprintf(text, sizeof text, format, a, b, c, e);
    return text;
}

// What a sound must meet on its own, with a margin below the limits the
// factory sound test holds: a level the peak limit leaves within reach, DC
// under 0.01, a lead mostly above 200 Hz, a bass mostly below 500 Hz.
// The rules it breaks; none when it fits.
std::vector<Miss> misses(const Description& d, const Folder& folder, const tv8test::Profile& p)
{
    std::vector<Miss> out;
    const double gainDb = trimDb(d, p);
    const double level = p.rmsDb + gainDb;
    if (level < d.floorDb) {
        const double peakDb = tv8test::toDb(std::max(p.peak, p.chordPeak)) + gainDb;
        out.push_back({"the level floor",
                       printed("held level %.2f dBFS under the floor %.2f dBFS with its peak (note or chord) "
                               "at %.2f dBFS against the limit %.2f dBFS",
                               level, d.floorDb, peakDb, d.peakDb),
                       d.floorDb - level});
    }
    const double dc = p.dc * std::pow(10.0, gainDb / 20.0);
    if (dc > 0.009)
        out.push_back({"the DC limit", printed("DC %.4f at its level, over 0.009", dc), tv8test::toDb(dc / 0.009)});
    if (folder.role == "lead" && p.below200 > 0.3)
        out.push_back({"the lead's low end",
                       printed("%.1f %% of its power below 200 Hz, over 30 %%", 100.0 * p.below200),
                       10.0 * std::log10(p.below200 / 0.3)});
    if (folder.role == "bass" && p.below500 < 0.55)
        out.push_back({"the bass's low end",
                       printed("%.1f %% of its power below 500 Hz, under 55 %%", 100.0 * p.below500),
                       10.0 * std::log10(0.55 / std::max(p.below500, 1e-9))});
    return out;
}

bool fits(const Description& d, const Folder& folder, const tv8test::Profile& p)
{
    return misses(d, folder, p).empty();
}

// The draw that comes closest to its folder's rules, when none meets them: the fewest rules
// broken, then the least missed in all, in dB; the message names its rules and figures.
std::string closestMiss(const Description& d, const Folder& folder, const std::vector<tv8test::Profile>& draws)
{
    std::size_t best = 0;
    std::vector<Miss> bestMisses;
    double bestShort = 0.0;
    for (std::size_t t = 0; t < draws.size(); ++t) {
        const std::vector<Miss> m = misses(d, folder, draws[t]);
        double sum = 0.0;
        for (const Miss& x : m)
            sum += x.shortDb;
        if (t == 0 || m.size() < bestMisses.size() || (m.size() == bestMisses.size() && sum < bestShort)) {
            best = t;
            bestMisses = m;
            bestShort = sum;
        }
    }
    std::string text = "the closest, draw " + std::to_string(best + 1) + ", breaks ";
    for (std::size_t k = 0; k < bestMisses.size(); ++k)
        text += (k > 0 ? "; and " : "") + bestMisses[k].rule + ": " + bestMisses[k].figures;
    return text;
}

// Keeps the sounds of each folder apart and each fit for its folder: in
// table-building order, a sound that does not fit, or whose held note lies
// within apartDb of an earlier sound of its folder (over third-octave bands)
// without clearly differing from it in envelope or motion, is drawn again from
// its archetype, up to 48 times. The choice is sequential;
// the renders run in parallel rounds, each rendering one more draw of every
// sound still waiting, so the result does not depend on the threads.
bool apartSounds(const Description& d, std::vector<Made>& made,
                 const std::map<std::string, tv8::synths::PadMap>& padMaps, std::string& error)
{
    // The generator's own bar is a little above the one the sounds are held to,
    // so that rounding in a later measurement cannot cross it.
    constexpr double kStrict = 0.1;
    constexpr std::size_t kMaxTries = 48;
    int crowded = 0; // sounds with no draw apart from the earlier ones
    int unfit = 0;   // sounds with no draw that meets the folder's rules
    struct Try {
        SoundPreset sound;
        tv8test::Profile profile;
    };
    std::vector<std::vector<Try>> tries(made.size());
    std::vector<int> chosen(made.size(), -1);
    std::vector<bool> wanted(made.size(), true);
    std::map<std::string, std::vector<std::size_t>> folders; // in made order
    for (std::size_t i = 0; i < made.size(); ++i)
        folders[made[i].folder->name].push_back(i);
    auto apart = [&](std::size_t i, const tv8test::Profile& p, const std::vector<std::size_t>& before) {
        if (!fits(d, *made[i].folder, p))
            return false;
        for (std::size_t j : before) {
            const auto& q = tries[j][static_cast<std::size_t>(chosen[j])].profile;
            if (tv8test::bandDistance(p, q) < d.apartDb && !tv8test::clearlyDiffer(p, q, kStrict))
                return false;
        }
        return true;
    };

    std::vector<int> more(made.size(), 1); // draws to render for a sound in the next round
    auto addTry = [&](std::size_t i) {
        Try t;
        t.sound = made[i].sound;
        if (!tries[i].empty()) {
            auto engine = tv8::synths::makeEngine(t.sound.engine);
            t.sound.params = drawParams(d, *made[i].arch, *engine,
                                        made[i].key + "#apart" + std::to_string(tries[i].size()), error);
            for (const std::string& id : made[i].dropped)
                t.sound.params.erase(id);
        }
        t.sound.params["trim"] = 0.5;
        tries[i].push_back(std::move(t));
    };
    for (;;) {
        std::vector<std::pair<std::size_t, std::size_t>> work; // sound, try
        for (std::size_t i = 0; i < made.size(); ++i)
            if (chosen[i] < 0 && wanted[i])
                for (int k = 0; k < more[i] && tries[i].size() < kMaxTries; ++k) {
                    addTry(i);
                    work.push_back({i, tries[i].size() - 1});
                }
        if (!error.empty())
            return false;
        parallelFor(work.size(), [&](std::size_t k) {
            const auto [i, n] = work[k];
            Try& t = tries[i][n];
            const auto reg = registerFor(*made[i].folder);
            t.profile = tv8test::profile(t.sound, reg, padMaps.at(t.sound.engine));
            t.profile.chordPeak = tv8test::chordPeak(t.sound, reg, padMaps.at(t.sound.engine));
        });

        bool done = true;
        for (const auto& [folder, members] : folders) {
            std::vector<std::size_t> before;
            bool blocked = false;
            for (std::size_t i : members) {
                if (chosen[i] >= 0) {
                    before.push_back(i);
                    continue;
                }
                done = false;
                if (!blocked) {
                    for (std::size_t t = 0; t < tries[i].size() && chosen[i] < 0; ++t)
                        if (apart(i, tries[i][t].profile, before))
                            chosen[i] = static_cast<int>(t);
                    if (chosen[i] < 0 && tries[i].size() >= kMaxTries) {
                        // No draw is apart: keep the farthest, and say so.
                        double best = -1.0;
                        std::string near;
                        for (std::size_t t = 0; t < tries[i].size(); ++t) {
                            if (!fits(d, *made[i].folder, tries[i][t].profile))
                                continue;
                            double nearest = 1e9;
                            std::string who;
                            for (std::size_t j : before) {
                                const double dist = tv8test::bandDistance(
                                    tries[i][t].profile, tries[j][static_cast<std::size_t>(chosen[j])].profile);
                                if (dist < nearest)
                                    nearest = dist, who = made[j].key;
                            }
                            if (nearest > best)
                                best = nearest, chosen[i] = static_cast<int>(t), near = who;
                        }
                        if (chosen[i] < 0) {
                            // Not one draw fits: no room is not the reason, the folder's rules are.
                            std::vector<tv8test::Profile> draws;
                            for (const Try& t : tries[i])
                                draws.push_back(t.profile);
                            std::fprintf(stderr, "sounds.txt: no draw of %s for %s met the %s folder's rules in %zu draws; %s\n",
                                         made[i].arch->name.c_str(), made[i].key.c_str(),
                                         made[i].folder->name.c_str(), draws.size(),
                                         closestMiss(d, *made[i].folder, draws).c_str());
                            chosen[i] = 0;
                            ++unfit;
                        } else {
                            std::fprintf(stderr, "sounds.txt: no room for another %s in %s (%.2f dB from %s)\n",
                                         made[i].arch->name.c_str(), made[i].key.c_str(), best, near.c_str());
                            ++crowded;
                        }
                    }
                    if (chosen[i] >= 0) {
                        before.push_back(i);
                        continue;
                    }
                    blocked = true;
                    wanted[i] = true;
                    more[i] = 8;
                } else {
                    // Waiting on an earlier sound; a draw that already fails
                    // against the sounds chosen so far will fail for good.
                    wanted[i] = !apart(i, tries[i].back().profile, before);
                    more[i] = 1;
                }
            }
        }
        if (done)
            break;
        if (std::getenv("TV8_GEN_PROGRESS")) {
            std::size_t decided = 0;
            for (int c : chosen)
                decided += c >= 0;
            std::fprintf(stderr, "%zu of %zu sounds apart, %zu draws rendered\n", decided, made.size(),
                         work.size());
        }
    }
    if (crowded > 0 || unfit > 0) {
        error = "sounds.txt: sounds with no draw that fits their folder: " + std::to_string(unfit) +
                ", without room: " + std::to_string(crowded) + " (listed above)";
        return false;
    }
    for (std::size_t i = 0; i < made.size(); ++i) {
        Try& t = tries[i][static_cast<std::size_t>(chosen[i])];
        made[i].sound.params = t.sound.params;
        made[i].profile = t.profile;
    }
    return true;
}

} // namespace

bool soundTexts(const std::string& path, NamedTexts& out, std::string& error)
{
    std::string text;
    if (!readFile(path, text)) {
        error = "cannot read " + path;
        return false;
    }
    Description d;
    if (!parse(text, d, error))
        return false;

    std::vector<Made> made;
    std::set<std::string> usedNames;
    for (const Fixed& f : d.fixed)
        usedNames.insert(f.name);
    std::map<std::string, std::string> firstName; // folder -> the name that must sort first
    for (const Fixed& f : d.fixed)
        if (f.isDefault)
            firstName[f.folder] = f.name;

    for (const Folder& folder : d.folders) {
        for (const std::string& engineId : tv8::synths::engineIds()) {
            const std::size_t total = d.counts[{folder.name, engineId}];
            std::vector<const Arch*> archs;
            double weights = 0.0;
            for (const Arch& a : d.archs)
                if (a.folder == folder.name && a.engine == engineId) {
                    archs.push_back(&a);
                    weights += a.weight;
                }
            if (total == 0)
                continue;
            if (archs.empty()) {
                error = "sounds.txt: no archetype for " + folder.name + " " + engineId;
                return false;
            }
            // Largest remainder, ties to the earlier archetype.
            std::vector<std::size_t> n(archs.size());
            std::vector<std::pair<double, std::size_t>> rest;
            std::size_t given = 0;
            for (std::size_t i = 0; i < archs.size(); ++i) {
                const double exact = total * archs[i]->weight / weights;
                n[i] = static_cast<std::size_t>(std::floor(exact));
                given += n[i];
                rest.push_back({-(exact - n[i]), i});
            }
            std::sort(rest.begin(), rest.end());
            for (std::size_t i = 0; given < total; ++i, ++given)
                ++n[rest[i % rest.size()].second];

            auto engine = tv8::synths::makeEngine(engineId);
            std::vector<std::map<std::string, double>> group;
            for (std::size_t ai = 0; ai < archs.size(); ++ai) {
                const Arch& arch = *archs[ai];
                std::vector<const Fixed*> fixedHere;
                for (const Fixed& f : d.fixed)
                    if (f.folder == folder.name && f.engine == engineId && f.arch == arch.name)
                        fixedHere.push_back(&f);
                if (fixedHere.size() > n[ai]) {
                    error = "sounds.txt: more fixed names than sounds in " + arch.name;
                    return false;
                }
                for (std::size_t k = 0; k < n[ai]; ++k) {
                    const std::string key = folder.name + "/" + engineId + "/" + arch.name + "/" +
                                            std::to_string(k);
                    Made m;
                    m.folder = &folder;
                    m.arch = &arch;
                    m.order = hashText(key, d.seed * 0x9E3779B97F4A7C15ull + 7);
                    m.sound.engine = engineId;
                    m.key = key;
                    std::map<std::string, double> params;
                    for (int attempt = 0; attempt < 64; ++attempt) {
                        params = drawParams(d, arch, *engine, key + "#" + std::to_string(attempt), error);
                        if (!error.empty())
                            return false;
                        bool farEnough = true;
                        for (const auto& other : group)
                            if (distance(*engine, params, other) < d.minDistance)
                                farEnough = false;
                        if (farEnough)
                            break;
                        if (attempt == 63) {
                            error = "sounds.txt: no room for another " + arch.name + " in " + key;
                            return false;
                        }
                    }
                    group.push_back(params);
                    m.sound.params = params;
                    if (k < fixedHere.size()) {
                        m.sound.name = fixedHere[k]->name;
                        m.fixedName = true;
                        if (!fixedHere[k]->tags.empty()) {
                            m.sound.tags = fixedHere[k]->tags;
                            m.fixedTags = true;
                        }
                    } else {
                        Rng rng{hashText(key + "#name", d.seed)};
                        for (int attempt = 0;; ++attempt) {
                            // Two statements: the order of the draws must not be left
                            // to the compiler.
                            const std::string& adjective = d.adjectives[rng.below(d.adjectives.size())];
                            const std::string& noun = arch.nouns[rng.below(arch.nouns.size())];
                            const std::string name = adjective + " " + noun;
                            const auto first = firstName.find(folder.name);
                            const bool beforeFirst =
                                first != firstName.end() && name <= first->second;
                            if (!beforeFirst && usedNames.insert(name).second) {
                                m.sound.name = name;
                                break;
                            }
                            if (attempt > 10000) {
                                error = "sounds.txt: too few words to name " + key;
                                return false;
                            }
                        }
                    }
                    made.push_back(std::move(m));
                }
            }
        }
    }

    // Optional ids: exactly count sounds of the engine carry them; a sound
    // whose first id is off its default must be one of them.
    for (const Carry& c : d.carries) {
        auto engine = tv8::synths::makeEngine(c.engine);
        const int key = engine->indexOf(c.ids[0]);
        std::vector<Made*> needed, others;
        for (Made& m : made)
            if (m.sound.engine == c.engine)
                (m.sound.params.at(c.ids[0]) != engine->params[key].defaultValue ? needed : others)
                    .push_back(&m);
        if (needed.size() > c.count) {
            error = "sounds.txt: " + std::to_string(needed.size()) + " " + c.engine +
                    " sounds need " + c.ids[0] + ", more than " + std::to_string(c.count);
            return false;
        }
        std::sort(others.begin(), others.end(), [](Made* a, Made* b) { return a->order < b->order; });
        for (std::size_t i = 0; i < others.size(); ++i) {
            if (needed.size() + i < c.count)
                continue;
            for (const std::string& id : c.ids) {
                others[i]->sound.params.erase(id);
                others[i]->dropped.insert(id);
            }
        }
    }
    for (Made& m : made)
        for (const std::string& id : d.omit[m.sound.engine]) {
            m.sound.params.erase(id);
            m.dropped.insert(id);
        }

    // Pads off centre for a few sounds, never the fixed ones.
    for (const PadRule& p : d.pads) {
        std::vector<Made*> pool;
        for (Made& m : made)
            if (m.sound.engine == p.engine && !m.fixedName)
                pool.push_back(&m);
        std::sort(pool.begin(), pool.end(), [](Made* a, Made* b) { return a->order < b->order; });
        for (std::size_t i = 0; i < p.count && i < pool.size(); ++i) {
            Rng rng{pool[i]->order ^ 0x5A5A5A5Aull};
            int pad = 0;
            while (pad < 3 && p.pads[i % p.pads.size()] != tv8::synths::kPadIds[pad])
                ++pad;
            const double sx = rng.below(2) ? 1.0 : -1.0;
            const double x = sx * static_cast<double>(3 + rng.below(8)) * 0.05;
            const bool withY = rng.below(2) != 0;
            const double sy = rng.below(2) ? 1.0 : -1.0;
            const double y = withY ? sy * static_cast<double>(2 + rng.below(5)) * 0.05 : 0.0;
            pool[i]->sound.pads[pad] = {x, y};
        }
    }

    // Pad maps, to render the sounds with their pads as a slot does.
    NamedTexts mapTexts;
    if (!padMapTexts((std::filesystem::path(path).parent_path() / "padmaps.txt").string(), mapTexts, error))
        return false;
    std::map<std::string, tv8::synths::PadMap> padMaps;
    for (const auto& [engineId, mapText] : mapTexts)
        if (!tv8::synths::fromJson(mapText, padMaps[engineId], &error))
            return false;
    for (const std::string& engineId : tv8::synths::engineIds())
        padMaps[engineId].engine = engineId;

    if (!apartSounds(d, made, padMaps, error))
        return false;

    // Tags: the folder's role tag, then up to three descriptive words.
    for (Made& m : made) {
        if (m.fixedTags)
            continue;
        m.sound.tags = {m.folder->role};
        for (const TagRule& r : d.tags) {
            if (m.sound.tags.size() >= 4)
                break;
            if (matches(r, m.sound) &&
                std::find(m.sound.tags.begin(), m.sound.tags.end(), r.tag) == m.sound.tags.end())
                m.sound.tags.push_back(r.tag);
        }
    }

    // Level: trim brings the held part to the target, with the peak of the held
    // note and of the chord kept below the limit. Trim is a gain after the
    // engine, so the renders at unity give it.
    for (Made& m : made)
        m.sound.params["trim"] = std::clamp(round3(0.5 + trimDb(d, m.profile) / 48.0), 0.0, 1.0);

    for (const Made& m : made)
        out.emplace_back(m.folder->name + "/" + m.sound.name, tv8::synths::toJson(m.sound));
    std::sort(out.begin(), out.end());
    return true;
}

} // namespace tv8gen
