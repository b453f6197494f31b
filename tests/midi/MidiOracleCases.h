#pragma once
// Files our writer makes for other readers (mido, midicsv, juce::MidiFile), and the event
// list each of them must find in one: absolute ticks, values as the File asks for them after
// clamping and masking. Shared by the JUCE-free tests and the JUCE cross-check.
#include "midi/MidiFile.h"

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace tv8test {

struct OracleCase {
    std::string name; // also the file's stem
    tv8::midi::File file;
};

inline std::vector<OracleCase> oracleCases()
{
    using tv8::midi::File;
    using tv8::midi::Track;
    std::vector<OracleCase> cases;

    cases.push_back({"no-tracks", File{}});

    File f0;
    f0.format = 0;
    f0.tracks.resize(1);
    f0.tracks[0].name = "Bass";
    f0.tracks[0].notes = {{0, 240, 2, 40, 100}, {480, 480, 2, 43, 90}};
    cases.push_back({"format-0", f0});
    File f1 = f0;
    f1.format = 1;
    cases.push_back({"format-1", f1});

    File edges;
    edges.tracks.resize(2);
    edges.tracks[0].name = "Lead";
    // Zero and negative lengths, velocity clamps, a note ending where the next starts.
    edges.tracks[0].notes = {{0, 480, 0, 60, 0}, {480, 0, 0, 62, 200}, {480, 480, 0, 60, 64},
        {960, -5, 0, 64, -3}, {960, 1, 16, 200, 127}};
    edges.tracks[1].name = "";
    edges.tracks[1].notes = {{0, 960, 9, 36, 127}, {240, 10, 9, 42, 1}};
    cases.push_back({"clamps-and-same-tick", edges});

    File timing;
    timing.timeSigNum = 6;
    timing.timeSigDen = 8;
    timing.tempos = {{960, 90}, {0, 140}, {480, 60000000.0 / 654321}};
    timing.tracks.resize(1);
    timing.tracks[0].notes = {{0, 1440, 3, 72, 80}};
    cases.push_back({"six-eight-unsorted-tempos", timing});

    File controls;
    controls.format = 0;
    controls.tracks.resize(1);
    controls.tracks[0].name = "Ctl";
    controls.tracks[0].notes = {{0, 100, 1, 50, 60}};
    controls.tracks[0].ccs = {{0, 1, 1, 64}, {50, 1, 130, 300}, {50, 17, 7, -5}, {100, 1, 64, 127}};
    controls.tracks[0].bends = {{0, 1, 8192}, {10, 1, -1}, {20, 1, 20000}, {100, 1, 1234}};
    cases.push_back({"cc-and-bend-clamps", controls});

    // A busier file: many tracks and events, as an export of a song would give.
    std::mt19937 rng(48);
    auto in = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    File song;
    song.timeSigNum = 3;
    song.timeSigDen = 4;
    song.tempos = {{0, 97.5}, {1920, 133}, {3840, 70.25}};
    song.tracks.resize(4);
    for (std::size_t t = 0; t < song.tracks.size(); ++t) {
        Track& tr = song.tracks[t];
        tr.name = "Voice " + std::to_string(t + 1);
        const int ch = t == 3 ? 9 : static_cast<int>(t);
        for (int step = 0; step < 64; ++step)
            if (in(0, 2))
                tr.notes.push_back({step * 120, in(0, 3) * 120, ch, in(30, 90), in(1, 127)});
        for (int i = 0; i < 10; ++i)
            tr.ccs.push_back({in(0, 7680), ch, in(0, 127), in(0, 127)});
        for (int i = 0; i < 5; ++i)
            tr.bends.push_back({in(0, 7680), ch, in(0, 16383)});
    }
    cases.push_back({"song", song});
    return cases;
}

// The events of a written file, track by track in file order, one per line:
// "T tick on|off ch key vel", "T tick cc ch controller value", "T tick bend ch value",
// "T tick tempo us", "T tick timesig num den clocks 32nds", "T tick name text", "T tick end".
inline std::vector<std::string> expectedEvents(const tv8::midi::File& f)
{
    struct E {
        std::int64_t tick;
        int order;
        std::string text;
    };
    auto tick = [](std::int64_t t) { return std::max<std::int64_t>(t, 0); };
    auto str = [](auto v) { return std::to_string(v); };
    const bool format1 = f.format != 0 || f.tracks.size() != 1;

    std::int64_t songEnd = 0;
    for (const auto& t : f.tracks)
        for (const auto& n : t.notes)
            songEnd = std::max(songEnd, n.start + n.length);

    std::vector<E> conductor;
    int power = 0;
    for (int d = f.timeSigDen; d >= 2; d /= 2)
        ++power;
    conductor.push_back({0, 0, "timesig " + str(f.timeSigNum & 0xFF) + " " + str(1 << power) + " 24 8"});
    if (f.tempos.empty())
        conductor.push_back({0, 0, "tempo 500000"});
    for (const auto& t : f.tempos)
        conductor.push_back({tick(t.tick), 0, "tempo " + str(static_cast<long long>(60000000.0 / t.bpm + 0.5))});

    std::vector<std::vector<E>> tracks;
    if (format1) {
        tracks.push_back({{0, 0, "name Tavrin 8"}});
        tracks.back().insert(tracks.back().end(), conductor.begin(), conductor.end());
    }
    for (const auto& t : f.tracks) {
        std::vector<E> evs = format1 ? std::vector<E>{} : conductor;
        evs.push_back({0, 0, "name " + t.name});
        for (const auto& n : t.notes) {
            const std::int64_t on = tick(n.start);
            const std::int64_t off = std::max(n.start + std::max<std::int64_t>(n.length, 1), on + 1);
            const std::string key = str(n.channel & 15) + " " + str(n.pitch & 127);
            evs.push_back({on, 2, "on " + key + " " + str(std::clamp(n.velocity, 1, 127))});
            evs.push_back({off, 1, "off " + key + " 64"});
        }
        for (const auto& c : t.ccs)
            evs.push_back({tick(c.tick), 1, "cc " + str(c.channel & 15) + " " + str(c.controller & 127)
                + " " + str(std::clamp(c.value, 0, 127))});
        for (const auto& b : t.bends)
            evs.push_back({tick(b.tick), 1, "bend " + str(b.channel & 15) + " " + str(std::clamp(b.value, 0, 16383))});
        tracks.push_back(evs);
    }

    std::vector<std::string> lines;
    for (std::size_t t = 0; t < tracks.size(); ++t) {
        std::vector<E>& evs = tracks[t];
        std::stable_sort(evs.begin(), evs.end(), [](const E& a, const E& b) {
            return std::tie(a.tick, a.order) < std::tie(b.tick, b.order);
        });
        std::int64_t last = 0;
        for (const E& e : evs) {
            lines.push_back(str(t) + " " + str(e.tick) + " " + e.text);
            last = e.tick;
        }
        lines.push_back(str(t) + " " + str(std::max(last, songEnd)) + " end");
    }
    return lines;
}

} // namespace tv8test
