// Reads a project file through the project reader and a MIDI file through the MIDI reader,
// and fails when either read fails: the smoke tests of the tools check their output with it.
//   tv8_read_back FILE.tavrin FILE.mid
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "midi/MidiFile.h"
#include "project/Project.h"
#include "project/ProjectReader.h"

namespace {

bool slurp(const char* path, std::string& out)
{
    std::ifstream f(path, std::ios::binary);
    out.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    return static_cast<bool>(f) || f.eof();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: tv8_read_back FILE.tavrin FILE.mid\n");
        return 2;
    }
    std::string text, bytes;
    if (!slurp(argv[1], text) || text.empty() || !slurp(argv[2], bytes) || bytes.empty()) {
        std::fprintf(stderr, "cannot read the files\n");
        return 1;
    }
    tv8::project::Project out;
    const auto report = tv8::project::load(text, tv8::project::Project{}, out);
    for (const auto& f : report.failures)
        std::fprintf(stderr, "project failure: %s\n", f.c_str());
    tv8::midi::File file;
    std::string error;
    const bool midiOk = tv8::midi::read(bytes, file, error);
    if (!midiOk)
        std::fprintf(stderr, "MIDI: %s\n", error.c_str());
    std::size_t notes = 0;
    for (const auto& t : file.tracks)
        notes += t.notes.size();
    std::printf("project: %zu warnings; MIDI: %zu tracks, %zu notes\n", report.warnings.size(),
                file.tracks.size(), notes);
    return report.ok && midiOk && notes > 0 ? 0 : 1;
}
