// Runs the idea generator on a project file, so that its results can be heard before any
// panel exists:
//
//   gen_idea IN.tavrin [--seed N] [--tick KEY]... [--untick KEY]... [--convert I]
//            [-o OUT]
//
// Opens IN on a hub with a silent port and a store without a file, OPENs the generator,
// applies the ticks in the order given (KEY is bass, chords, melody, pad, perc or drums),
// GENERATEs and lists the eight variations with their words, similarity to the idea and
// score. With --convert I (1..8, default 1) that variation is converted and the result is
// written to OUT.tavrin and OUT.mid (OUT defaults to "gen_idea"). The hub's random source
// and the MIDI render's are seeded from --seed (default 1), so the same arguments give the
// same files.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/base/EventLoop.h"
#include "app/base/Random.h"
#include "app/base/SilentIo.h"
#include "app/base/Tavrin.h"
#include "app/files/Files.h"
#include "app/gen/Gen.h"
#include "model/Json.h"
#include "model/Store.h"
#include "project/Project.h"
#include "project/ProjectReader.h"
#include "project/ProjectWriter.h"

namespace {

struct Args {
    std::string in;
    std::string out = "gen_idea";
    std::uint64_t seed = 1;
    int convert = 1;
    std::vector<std::pair<std::string, bool>> ticks;
};

int usage()
{
    std::fprintf(stderr, "usage: gen_idea IN.tavrin [--seed N] [--tick KEY]... [--untick KEY]... "
                         "[--convert I] [-o OUT]\n");
    return 2;
}

bool readFile(const std::string& path, std::string& text)
{
    std::ifstream f(path, std::ios::binary);
    if (!f)
        return false;
    text.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    return true;
}

bool writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream f(path, std::ios::binary);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(f);
}

std::function<double()> seeded(std::uint64_t seed)
{
    auto r = std::make_shared<tv8::Random>(seed);
    return [r] { return r->next(); };
}

std::string number(double x)
{
    return tv8::json::jsNumber(x);
}

} // namespace

int main(int argc, char** argv)
{
    Args a;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--seed" && hasValue)
            a.seed = std::strtoull(argv[++i], nullptr, 10);
        else if (arg == "--tick" && hasValue)
            a.ticks.emplace_back(argv[++i], true);
        else if (arg == "--untick" && hasValue)
            a.ticks.emplace_back(argv[++i], false);
        else if (arg == "--convert" && hasValue)
            a.convert = std::atoi(argv[++i]);
        else if (arg == "-o" && hasValue)
            a.out = argv[++i];
        else if (a.in.empty() && !arg.empty() && arg[0] != '-')
            a.in = arg;
        else
            return usage();
    }
    if (a.in.empty())
        return usage();

    std::string text;
    if (!readFile(a.in, text)) {
        std::fprintf(stderr, "cannot read %s\n", a.in.c_str());
        return 1;
    }
    const auto t0 = std::chrono::steady_clock::now();

    tv8::app::SilentIo port;
    tv8::app::EventLoop loop;
    tv8::model::Store store("");
    tv8::app::Tavrin hub(port, loop, store, nullptr, seeded(a.seed));
    std::lock_guard lock(hub.mutex);

    const auto report = hub.files().projectOpen(text);
    for (const auto& w : report.warnings)
        std::printf("warning: %s\n", w.c_str());
    if (!report.ok) {
        for (const auto& f : report.failures)
            std::fprintf(stderr, "failure: %s\n", f.c_str());
        return 1;
    }

    hub.gen().genOpen();
    std::printf("%s\n", hub.gen().genView().status.c_str());
    for (const auto& [key, on] : a.ticks)
        hub.gen().genSetDev(key, on);
    auto view = hub.gen().genView();
    std::string ticked;
    for (const auto& c : view.cats)
        if (c.ticked)
            ticked += (ticked.empty() ? "" : ", ") + c.key;
    std::printf("developing: %s\n", ticked.empty() ? "nothing" : ticked.c_str());
    if (!view.canGo) {
        std::fprintf(stderr, "nothing to generate\n");
        return 1;
    }

    hub.gen().genGo();
    view = hub.gen().genView();
    std::printf("%s\n", view.status.c_str());
    const auto& picks = hub.gen().vars();
    for (std::size_t i = 0; i < view.vars.size(); ++i) {
        const auto& v = view.vars[i];
        std::printf("%zu  %s%s  toIdea %s  score %s\n", i + 1, v.minor ? "minor" : "major",
                    v.flipped ? " (flip)" : "", v.simKnown ? number(v.sim).c_str() : "-",
                    number(picks[i].score).c_str());
        for (const auto& w : v.words)
            std::printf("     %s\n", w.c_str());
    }

    if (a.convert < 1 || a.convert > static_cast<int>(view.vars.size())) {
        std::fprintf(stderr, "--convert takes 1..%zu\n", view.vars.size());
        return 1;
    }
    hub.gen().genSelect(a.convert - 1);
    hub.gen().genConvertClick();
    std::printf("%s\n", hub.gen().genView().status.c_str());

    tv8::app::Files::MidiExportInfo info;
    const std::string mid = tv8::app::Files::midiRender(hub.files().projectCapture(), &info, seeded(a.seed));
    const std::string tavrin = tv8::project::serialize(hub.files().projectCapture());
    if (mid.empty()) {
        std::fprintf(stderr, "MIDI export: %s\n", info.error.c_str());
        return 1;
    }
    if (!writeFile(a.out + ".tavrin", tavrin) || !writeFile(a.out + ".mid", mid)) {
        std::fprintf(stderr, "cannot write %s.tavrin / .mid\n", a.out.c_str());
        return 1;
    }
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    std::printf("wrote %s.tavrin (%zu bytes) and %s.mid (%zu bytes, %s bars) in %.1f ms\n",
                a.out.c_str(), tavrin.size(), a.out.c_str(), mid.size(),
                number(info.bars).c_str(), ms);
    return 0;
}
