// The drum texts: kits.txt and beats.txt into the compact "drum_kits" and
// "drum_beats" arrays. Lanes are checked here so that a typo fails the build.

#include "FactoryGen.h"

#include "model/Json.h"

#include <cstdlib>
#include <set>

namespace tv8gen {

namespace {

using tv8::json::Value;

// A Value whose kind is Object, so that later set calls add keys to it.
Value object()
{
    Value v;
    v.kind = tv8::json::Kind::Object;
    return v;
}

// Only spaces are removed; an empty or all-space string gives an empty string.
std::string trim(const std::string& s)
{
    const auto a = s.find_first_not_of(' ');
    const auto b = s.find_last_not_of(' ');
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// Splits at every '|' and trims each part, so there is always at least one field: "a | 0.4 | b"
// gives "a", "0.4", "b", and "a||b" gives "a", "", "b".
std::vector<std::string> fields(const std::string& line)
{
    std::vector<std::string> out;
    std::size_t at = 0;
    for (;;) {
        const auto bar = line.find('|', at);
        out.push_back(trim(line.substr(at, bar == std::string::npos ? std::string::npos : bar - at)));
        if (bar == std::string::npos)
            return out;
        at = bar + 1;
    }
}

// The whole string must parse: "0.5x" fails because end stops at 'x', and an empty string fails
// even though strtod sets out to 0.
bool number(const std::string& s, double& out)
{
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    return !s.empty() && *end == '\0';
}

// Eleven keys; a kit is accepted only when its voices object holds eleven distinct keys, so every
// key here must appear in each kit.
const char* const kVoiceKeys[] = {"BD", "SD", "LT", "MT", "HT", "RS", "HC", "CH", "OH", "CY", "RD"};
// The 17 numbers after a voice key fill these five names and then the twelve of kFm, in this
// order.
const char* const kParams[] = {"level", "tune", "tone", "decay", "send"};
const char* const kFm[] = {"algo", "pEnv", "pTime", "ratio", "fmAmt", "fmDec",
                           "fb",   "warp", "noise", "dec",   "drive", "blend"};

bool isVoiceKey(const std::string& s)
{
    for (const char* k : kVoiceKeys)
        if (s == k)
            return true;
    return false;
}

// A "kit" line opens a kit; each voice line after it is added to the latest kit, and a voice line
// before any kit fails.
bool kitsText(const std::string& path, std::string& out, std::string& error)
{
    std::string text;
    if (!readFile(path, text)) {
        error = "cannot read " + path;
        return false;
    }
    Value kits;
    kits.kind = tv8::json::Kind::Array;
    for (const std::string& line : descriptionLines(text)) {
        if (line.rfind("kit ", 0) == 0) {
            // After "kit ": name | echo wet | about, so exactly three fields with a numeric middle
            // one.
            const auto f = fields(line.substr(4));
            double wet = 0;
            if (f.size() != 3 || !number(f[1], wet)) {
                error = path + ": bad kit line: " + line;
                return false;
            }
            Value kit = object();
            kit.set("name", tv8::json::stringValue(f[0]));
            kit.set("about", tv8::json::stringValue(f[2]));
            kit.set("voices", object());
            Value echo = object();
            echo.set("knobDrumEchoWet", tv8::json::numberValue(wet));
            kit.set("echo", echo);
            kits.arr.push_back(std::move(kit));
            continue;
        }
        const auto w = words(line);
        // 18 words: the voice key, 5 params and 12 fm values.
        if (kits.arr.empty() || w.size() != 18 || !isVoiceKey(w[0])) {
            error = path + ": bad voice line: " + line;
            return false;
        }
        Value voice = object();
        Value params = object();
        Value fm = object();
        for (std::size_t i = 1; i < w.size(); ++i) {
            double x = 0;
            if (!number(w[i], x)) {
                error = path + ": bad number in: " + line;
                return false;
            }
            // Words 1 to 5 go to kParams[0..4]; words 6 to 17 go to kFm[0..11].
            if (i <= 5)
                params.set(kParams[i - 1], tv8::json::numberValue(x));
            else
                fm.set(kFm[i - 6], tv8::json::numberValue(x));
        }
        voice.set("params", params);
        voice.set("fm", fm);
        kits.arr.back().get("voices")->set(w[0], voice);
    }
    for (const Value& kit : kits.arr)
        if (kit.get("voices")->obj.size() != 11) {
            error = path + ": a kit without all eleven voices";
            return false;
        }
    out = tv8::json::stringify(kits, 0);
    return true;
}

// Each line is style | name | bpm | lanes, where the lanes are word pairs of a voice key followed
// by its steps.
bool beatsText(const std::string& path, std::string& out, std::string& error)
{
    std::string text;
    if (!readFile(path, text)) {
        error = "cannot read " + path;
        return false;
    }
    Value beats;
    beats.kind = tv8::json::Kind::Array;
    std::set<std::string> seen;
    for (const std::string& line : descriptionLines(text)) {
        const auto f = fields(line);
        double bpm = 0;
        const auto lanes = f.size() == 4 ? words(f[3]) : std::vector<std::string>();
        if (f.size() != 4 || !number(f[2], bpm) || lanes.empty() || lanes.size() % 2 != 0) {
            error = path + ": bad beat line: " + line;
            return false;
        }
        Value beat = object();
        beat.set("style", tv8::json::stringValue(f[0]));
        beat.set("name", tv8::json::stringValue(f[1]));
        beat.set("bpm", tv8::json::numberValue(bpm));
        Value laneObject = object();
        for (std::size_t i = 0; i < lanes.size(); i += 2) {
            const std::string& steps = lanes[i + 1];
            // A lane needs a known voice key not already used in this beat, and exactly 16 steps,
            // each one of X, x, o or '.'.
            if (!isVoiceKey(lanes[i]) || laneObject.get(lanes[i]) || steps.size() != 16 ||
                steps.find_first_not_of("Xxo.") != std::string::npos) {
                error = path + ": bad lane in: " + line;
                return false;
            }
            laneObject.set(lanes[i], tv8::json::stringValue(steps));
        }
        // seen holds the serialized lanes of every earlier beat, so two beats with the same lanes
        // fail the build, as does a beat without a BD lane.
        if (!laneObject.get("BD") || !seen.insert(tv8::json::stringify(laneObject, 0)).second) {
            error = path + ": no BD lane, or the lanes of an earlier beat: " + line;
            return false;
        }
        beat.set("lanes", laneObject);
        beats.arr.push_back(std::move(beat));
    }
    out = tv8::json::stringify(beats, 0);
    return true;
}

} // namespace

// Beats are read before kits, and the first failure stops the run with its message in error and
// out unchanged; on success the beats entry is appended before the kits entry.
bool drumTexts(const std::string& dir, NamedTexts& out, std::string& error)
{
    std::string beats, kits;
    if (!beatsText(dir + "/beats.txt", beats, error) || !kitsText(dir + "/kits.txt", kits, error))
        return false;
    out.emplace_back("drum_beats", beats);
    out.emplace_back("drum_kits", kits);
    return true;
}

} // namespace tv8gen
