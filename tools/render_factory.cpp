// Measures every factory sound as a slot plays it and prints, per sound, the
// held note's level, peak, DC, centroid and low-frequency shares, the peak of
// a phrase that ends on a four-note chord, and the spectral distance to the
// nearest sound of its folder; then the summary figures the sounds are held to.
// Optionally writes the phrases as WAV files (16-bit stereo, 48 kHz, one folder
// per sound folder) and the table as a CSV. Run by hand:
//   render_factory [--filter TEXT] [--threads N] [--velocity 1..127]
//                  [--csv FILE] [--wav DIR] [--summary]

#include "../factory/SoundMeasure.h"

#include "sounds/FactoryData.h"
#include "sounds/SlotSound.h"
#include "sounds/SoundPreset.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

namespace {

// Writes a 44-byte header for 16-bit stereo PCM at 48 kHz, then the samples. The frame count comes
// from l alone, so r must hold at least as many samples. For example, 48000 frames give 192000
// data bytes and a RIFF size of 192036.
void writeWav(const std::string& path, const std::vector<float>& l, const std::vector<float>& r)
{
    std::ofstream out(path, std::ios::binary);
    auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    const std::uint32_t frames = static_cast<std::uint32_t>(l.size());
    out.write("RIFF", 4);
    u32(36 + frames * 4);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(2);
    u32(48000);
    u32(48000 * 4);
    u16(4);
    u16(16);
    out.write("data", 4);
    u32(frames * 4);
    for (std::uint32_t i = 0; i < frames; ++i)
        for (const float s : {l[i], r[i]}) {
            // Clamps to [-1, 1], then scales and truncates toward zero: 0.5 becomes 16383 and -1
            // becomes -32767. The cast through int16 keeps the two's-complement bits for the
            // unsigned writer.
            const float c = s > 1.0f ? 1.0f : (s < -1.0f ? -1.0f : s);
            u16(static_cast<std::uint16_t>(static_cast<std::int16_t>(c * 32767.0f)));
        }
}

// Holds one preset entry. A worker thread fills p and m for its own element only; the pairing pass
// after the join fills the nearest fields.
struct Sound {
    std::string entry, folder;
    tv8::synths::SoundPreset preset;
    tv8test::Profile p;
    tv8test::Measures m; // pitch and the fixed-threshold tail, for the CSV
    // 1e9 marks a sound with no other sound in its folder; the table and summary test for it with
    // "< 1e9".
    double nearest = 1e9;
    std::size_t nearestIndex = 0;
    bool nearestClear = false; // the nearest one clearly differs in envelope or motion
};

double dbfs(double x)
{
    return tv8test::toDb(x);
}

// The same limits as the factory sound test.
constexpr double kPeakLimit = 0.891250938; // -1 dBFS
// kCloseDb selects the pairs that are listed, and kSameDb the subset merged into clusters. Both
// are band distances in dB.
constexpr double kDcLimit = 0.01;
constexpr double kLeadLowLimit = 1.0 / 3.0;
constexpr double kBassLowLeast = 0.5;
constexpr double kCloseDb = 1.5;
constexpr double kSameDb = 0.5;

} // namespace

int main(int argc, char** argv)
{
    std::string filter, csvPath, wavDir;
    // hardware_concurrency may return 0, so the outer max keeps at least one thread; the default
    // is capped at four.
    unsigned threads = std::max(1u, std::min(4u, std::thread::hardware_concurrency()));
    int velocity = 127;
    bool summaryOnly = false;
    // An option that needs a value but comes last falls through to the usage text. --threads 0 or
    // a non-number becomes 1, and --velocity 200 becomes 127.
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--filter" && hasValue)
            filter = argv[++i];
        else if (a == "--csv" && hasValue)
            csvPath = argv[++i];
        else if (a == "--wav" && hasValue)
            wavDir = argv[++i];
        else if (a == "--threads" && hasValue)
            threads = static_cast<unsigned>(std::max(1, std::atoi(argv[++i])));
        else if (a == "--velocity" && hasValue)
            velocity = std::clamp(std::atoi(argv[++i]), 1, 127);
        else if (a == "--summary")
            summaryOnly = true;
        else {
            std::fprintf(stderr, "usage: render_factory [--filter TEXT] [--threads N] [--velocity 1..127]\n"
                                 "                      [--csv FILE] [--wav DIR] [--summary]\n");
            return 2;
        }
    }

    std::vector<Sound> sounds;
    // The filter is a plain substring match. One preset that fails to parse ends the run with
    // status 1 before anything is rendered.
    for (const std::string& entry : tv8::presets::names()) {
        if (!filter.empty() && entry.find(filter) == std::string::npos)
            continue;
        Sound s;
        s.entry = entry;
        // The folder is the text before the first '/'. An entry without one has npos as the
        // length, so the whole entry becomes its folder.
        s.folder = entry.substr(0, entry.find('/'));
        std::string error;
        if (!tv8::synths::fromJson(tv8::presets::get(entry.c_str()), s.preset, &error)) {
            std::fprintf(stderr, "%s: %s\n", entry.c_str(), error.c_str());
            return 1;
        }
        sounds.push_back(std::move(s));
    }

    const auto started = std::chrono::steady_clock::now();
    // Each worker claims the next index with an atomic increment until it passes the end. Each
    // sound is therefore measured by exactly one thread and no lock is needed. Surplus threads
    // exit at once.
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < threads; ++t)
        workers.emplace_back([&] {
            for (std::size_t i = next++; i < sounds.size(); i = next++) {
                Sound& s = sounds[i];
                const auto reg = tv8test::registerOf(s.folder);
                const auto& map = tv8::synths::padMapOf(s.preset.engine);
                s.p = tv8test::profile(s.preset, reg, map, velocity);
                s.p.chordPeak = tv8test::chordPeak(s.preset, reg, map, velocity);
                if (!csvPath.empty())
                    s.m = tv8test::measure(tv8test::renderNote(s.preset, reg, map, 0.25, velocity), reg);
                if (!wavDir.empty()) {
                    // Workers may create the same folder at once; create_directories does not fail
                    // on a folder that already exists.
                    std::filesystem::create_directories(wavDir + "/" + s.folder);
                    const auto r = tv8test::renderPhrase(s.preset, reg, map, velocity);
                    writeWav(wavDir + "/" + s.entry + ".wav", r.left, r.right);
                }
            }
        });
    for (auto& w : workers)
        w.join();
    // The time covers only the rendering by the workers, not loading or the pair pass.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    // Nearest sound of the same folder, and every close pair.
    struct Pair {
        std::size_t a, b;
        double distance;
        bool clear;
    };
    std::vector<Pair> close;
    // Compares each unordered pair of the same folder once, which is quadratic in the sounds of a
    // folder.
    for (std::size_t i = 0; i < sounds.size(); ++i)
        for (std::size_t j = i + 1; j < sounds.size(); ++j) {
            if (sounds[i].folder != sounds[j].folder)
                continue;
            const double d = tv8test::bandDistance(sounds[i].p, sounds[j].p);
            const bool clear = tv8test::clearlyDiffer(sounds[i].p, sounds[j].p);
            // Updates both sounds of the pair. The strict "<" keeps the first pair found when
            // distances tie.
            for (auto [x, y] : {std::pair{i, j}, std::pair{j, i}})
                if (d < sounds[x].nearest) {
                    sounds[x].nearest = d;
                    sounds[x].nearestIndex = y;
                    sounds[x].nearestClear = clear;
                }
            if (d < kCloseDb)
                close.push_back({i, j, d, clear});
        }

    std::ofstream csv;
    if (!csvPath.empty()) {
        csv.open(csvPath);
        // Entry and nearest name are quoted. Tags are joined by spaces, so they need no quoting.
        csv << "entry,engine,tags,rms_db,peak_db,chord_peak_db,dc,centroid_hz,below200,below500,"
               "attack_s,decay_s,tail_s,motion_db,pitch_cents,octaves,nearest,nearest_db,nearest_clear\n";
    }
    if (!summaryOnly)
        std::printf("%-28s %-6s %6s %6s %6s %6s %6s %5s %5s %5s %-28s %s\n", "sound", "engine", "rms",
                    "peak", "chord", "dc", "cent", "<200", "<500", "near", "nearest", "differs");
    for (const Sound& s : sounds) {
        const auto& p = s.p;
        // A sound alone in its folder prints an empty name and a distance of 0.00. The CSV writes
        // the raw 1e9 instead.
        const std::string nearest = s.nearest < 1e9 ? sounds[s.nearestIndex].entry : "";
        if (!summaryOnly)
            std::printf("%-28s %-6s %6.1f %6.1f %6.1f %6.3f %6.0f %4.0f%% %4.0f%% %5.2f %-28s %s\n",
                        s.entry.c_str(), s.preset.engine.c_str(), p.rmsDb, dbfs(p.peak), dbfs(p.chordPeak),
                        p.dc, p.centroid, 100.0 * p.below200, 100.0 * p.below500,
                        s.nearest < 1e9 ? s.nearest : 0.0, nearest.c_str(), s.nearestClear ? "yes" : "no");
        if (csv.is_open()) {
            std::string tags;
            for (const auto& t : s.preset.tags)
                tags += (tags.empty() ? "" : " ") + t;
            csv << '"' << s.entry << "\"," << s.preset.engine << ',' << tags << ',' << p.rmsDb << ','
                << dbfs(p.peak) << ',' << dbfs(p.chordPeak) << ',' << p.dc << ',' << p.centroid << ','
                << p.below200 << ',' << p.below500 << ',' << p.attack << ',' << p.decay << ',' << p.tail
                << ',' << p.motion << ',' << s.m.pitchCents << ',' << s.m.octaves << ",\"" << nearest
                << "\"," << s.nearest << ',' << (s.nearestClear ? 1 : 0) << '\n';
        }
    }

    // ------ Summary
    auto median = [](std::vector<double> v) {
        // An empty list gives 0. An even count takes the upper middle, so {1, 2, 3, 4} gives 3.
        if (v.empty())
            return 0.0;
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    std::printf("\n%zu sounds at velocity %d in %.1f s on %u threads\n", sounds.size(), velocity, seconds,
                threads);
    // Each sound counts both in its folder and under "all". std::map prints the keys in byte
    // order.
    std::map<std::string, std::vector<double>> levels;
    for (const Sound& s : sounds)
        levels[s.folder].push_back(s.p.rmsDb), levels["all"].push_back(s.p.rmsDb);
    for (const auto& [folder, v] : levels)
        std::printf("held RMS %-4s min %6.1f  median %6.1f  max %6.1f dBFS\n", folder.c_str(),
                    *std::min_element(v.begin(), v.end()), median(v), *std::max_element(v.begin(), v.end()));

    // Counts the sounds that "over" accepts and tracks the largest "value" among them, starting
    // from 0. It names only the first six, with "..." when there are more.
    auto report = [&](const char* what, auto over, auto value, const char* unit) {
        int n = 0;
        double worst = 0.0;
        std::string names;
        for (const Sound& s : sounds) {
            if (!over(s))
                continue;
            ++n;
            worst = std::max(worst, value(s));
            if (n <= 6)
                names += (names.empty() ? "" : ", ") + s.entry;
        }
        std::printf("%-44s %4d%s", what, n, n ? "" : "\n");
        if (n)
            std::printf("  (worst %.3f%s; %s%s)\n", worst, unit, names.c_str(), n > 6 ? ", ..." : "");
    };
    report("held note peak over -1 dBFS", [](const Sound& s) { return s.p.peak > kPeakLimit; },
           [](const Sound& s) { return dbfs(s.p.peak); }, " dBFS");
    report("chord phrase peak over -1 dBFS", [](const Sound& s) { return s.p.chordPeak > kPeakLimit; },
           [](const Sound& s) { return dbfs(s.p.chordPeak); }, " dBFS");
    report("over full scale (held or chord)",
           [](const Sound& s) { return std::max(s.p.peak, s.p.chordPeak) > 1.0; },
           [](const Sound& s) { return dbfs(std::max(s.p.peak, s.p.chordPeak)); }, " dBFS");
    report("|DC| over 0.01 on the held note", [](const Sound& s) { return s.p.dc > kDcLimit; },
           [](const Sound& s) { return s.p.dc; }, "");
    report("Lead with 1/3 or more of its power < 200 Hz",
           [](const Sound& s) { return s.folder == "Lead" && s.p.below200 >= kLeadLowLimit; },
           [](const Sound& s) { return s.p.below200; }, "");
    report("Lead with half or more of its power < 200 Hz",
           [](const Sound& s) { return s.folder == "Lead" && s.p.below200 >= 0.5; },
           [](const Sound& s) { return s.p.below200; }, "");
    // The value printed is the share of power above 500 Hz, the complement of the share the test
    // uses.
    report("Bass with half or less of its power < 500 Hz",
           [](const Sound& s) { return s.folder == "Bass" && s.p.below500 <= kBassLowLeast; },
           [](const Sound& s) { return 1.0 - s.p.below500; }, " above");

    // Close pairs, and the clusters the nearly identical ones form.
    std::vector<std::size_t> parent(sounds.size());
    // A union-find over sound indices. root halves the path as it climbs, so repeated lookups stay
    // short.
    std::iota(parent.begin(), parent.end(), 0);
    auto root = [&](std::size_t x) {
        while (parent[x] != x)
            x = parent[x] = parent[parent[x]];
        return x;
    };
    int same = 0, unclear = 0;
    std::string unclearNames;
    for (const Pair& c : close) {
        if (c.distance < kSameDb) {
            ++same;
            // Only pairs under kSameDb are joined. Pairs within 1.5 dB but not 0.5 dB are counted
            // and never clustered.
            parent[root(c.a)] = root(c.b);
        }
        // Counts every close pair within 1.5 dB that is not clearly different, not just the pairs
        // under 0.5 dB. to_string gives six decimals, so 0.734 prints as "0.73".
        if (!c.clear && ++unclear <= 6)
            unclearNames += (unclearNames.empty() ? "" : "; ") + sounds[c.a].entry + " ~ " +
                            sounds[c.b].entry + " " + std::to_string(c.distance).substr(0, 4);
    }
    // Runs after all unions, so each root is final; a cluster is keyed by its root. With pairs A~B
    // and B~C under 0.5 dB, the second loop counts one cluster of three.
    std::map<std::size_t, int> clusterSize;
    for (const Pair& c : close)
        if (c.distance < kSameDb)
            clusterSize[root(c.a)] = 0;
    int inClusters = 0;
    for (std::size_t i = 0; i < sounds.size(); ++i)
        if (clusterSize.count(root(i)))
            ++clusterSize[root(i)], ++inClusters;
    int largest = 0;
    for (const auto& [r, n] : clusterSize)
        largest = std::max(largest, n);
    // Leaves out the 1e9 marks, so sounds alone in their folder do not distort the minimum or
    // median.
    std::vector<double> nearest;
    for (const Sound& s : sounds)
        if (s.nearest < 1e9)
            nearest.push_back(s.nearest);
    std::printf("pairs of a folder within 0.5 dB                %4d  in %zu clusters of %d sounds (largest %d)\n",
                same, clusterSize.size(), inClusters, largest);
    std::printf("pairs of a folder within 1.5 dB                %4zu\n", close.size());
    std::printf("  of them not clearly different                %4d%s%s%s\n", unclear, unclear ? "  (" : "",
                unclearNames.c_str(), unclear > 6 ? "; ..." : unclear ? ")" : "");
    if (!nearest.empty())
        std::printf("distance to the nearest of the folder          min %.2f  median %.2f dB\n",
                    *std::min_element(nearest.begin(), nearest.end()), median(nearest));
    // The summary only reports. The exit status is 0 whatever the figures show.
    return 0;
}
