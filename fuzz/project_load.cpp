// Any byte string as a project file: the reader must neither crash nor throw, a
// failure must leave the output alone, and a record it read must write out and
// read back over the same defaults without a failure.
// Seeds: the files in tests/data/project.
#include "project/ProjectReader.h"
#include "project/ProjectWriter.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

const tv8::project::Project& defaults()
{
    static const tv8::project::Project p = [] {
        tv8::project::Project d;
        for (auto& s : d.music.slots)
            s.sets.original = tv8::model::freshSet();
        d.music.drums.echo = {{"knobDrumEchoWet", 0}, {"knobDrumEchoOn", 0}};
        return d;
    }();
    return p;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    tv8::project::Project out;
    out.meta.name = "untouched";
    const tv8::project::Report r = tv8::project::load(text, defaults(), out);
    if (!r.ok) {
        if (r.failures.size() != 1 || out.meta.name != "untouched")
            std::abort();
        return 0;
    }
    if (!r.failures.empty())
        std::abort();
    const std::string written = tv8::project::serialize(out);
    tv8::project::Project again;
    const tv8::project::Report r2 = tv8::project::load(written, defaults(), again);
    if (!r2.ok || tv8::project::serialize(again) != written)
        std::abort();
    return 0;
}
