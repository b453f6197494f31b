// Renders every factory sound as a short phrase in its folder's register to
// WAV files (one folder per sound folder) and writes the measurements of the
// factory sound test as a CSV. Run by hand:
//   render_factory <output dir> [name filter]
// Files are 16-bit stereo at 48 kHz; the CSV is <output dir>/measures.csv.

#include "../tests/sounds/SoundMeasure.h"

#include "sounds/FactoryData.h"
#include "sounds/SoundPreset.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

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
            const float c = s > 1.0f ? 1.0f : (s < -1.0f ? -1.0f : s);
            u16(static_cast<std::uint16_t>(static_cast<std::int16_t>(c * 32767.0f)));
        }
}

// Root, fifth, octave, then a held root: enough to hear attack, pitch and tail.
std::pair<std::vector<float>, std::vector<float>> phrase(const tv8::synths::SoundPreset& s, int root)
{
    auto engine = tv8::synths::makeEngine(s.engine);
    engine->prepare(48000.0, 128);
    tv8::synths::applyParams(*engine, s);
    const struct {
        int note;
        double on, off;
    } notes[] = {{root, 0.0, 0.35}, {root + 7, 0.4, 0.75}, {root + 12, 0.8, 1.15}, {root, 1.2, 2.4}};
    const int total = static_cast<int>(3.6 * 48000 / 128) * 128;
    std::vector<float> l(total), r(total);
    for (int at = 0; at < total; at += 128) {
        const double t0 = at / 48000.0, t1 = (at + 128) / 48000.0;
        for (const auto& n : notes) {
            if (n.off >= t0 && n.off < t1)
                engine->noteOff(n.note);
            if (n.on >= t0 && n.on < t1)
                engine->noteOn(n.note, 100);
        }
        engine->render(l.data() + at, r.data() + at, 128);
    }
    return {l, r};
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: render_factory <output dir> [name filter]\n");
        return 2;
    }
    const std::string dir = argv[1];
    const std::string filter = argc > 2 ? argv[2] : "";
    std::filesystem::create_directories(dir);
    std::ofstream csv(dir + "/measures.csv");
    csv << "entry,engine,tags,held_rms_db,peak,attack_s,centroid_hz,pitch_cents,octaves,tail_s\n";
    for (const std::string& entry : tv8::presets::names()) {
        if (!filter.empty() && entry.find(filter) == std::string::npos)
            continue;
        tv8::synths::SoundPreset s;
        if (!tv8::synths::fromJson(tv8::presets::get(entry.c_str()), s, nullptr))
            continue;
        const std::string folder = entry.substr(0, entry.find('/'));
        const auto reg = tv8test::registerOf(folder);
        const auto m = tv8test::measure(tv8test::renderNote(s, reg), reg);
        std::string tags;
        for (const auto& t : s.tags)
            tags += (tags.empty() ? "" : " ") + t;
        csv << '"' << entry << "\"," << s.engine << ',' << tags << ',' << m.heldRmsDb << ','
            << m.peak << ',' << m.attack << ',' << m.centroid << ',' << m.pitchCents << ',' << m.octaves << ','
            << m.tail << '\n';
        std::filesystem::create_directories(dir + "/" + folder);
        const auto [l, r] = phrase(s, reg.note);
        writeWav(dir + "/" + entry + ".wav", l, r);
    }
    return 0;
}
