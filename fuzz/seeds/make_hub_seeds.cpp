// Writes small valid seeds for the hub-reader targets into a folder: project texts from the
// project writer, MIDI files from the MIDI writer and store files as the program leaves them,
// each from a hub with some work on it (tempo, KEY, notes, drums, LOOP, mix).
// Usage: make_hub_seeds OUT_DIR (makes OUT_DIR/project, OUT_DIR/midi and OUT_DIR/store).
#include "app/base/EngineIo.h"
#include "app/base/EventLoop.h"
#include "app/base/Tavrin.h"
#include "app/drums/Drums.h"
#include "app/edit/Edit.h"
#include "app/files/Files.h"
#include "app/slots/Mix.h"
#include "app/transport/Selection.h"
#include "app/transport/Tempo.h"
#include "model/Note.h"
#include "model/Store.h"
#include "project/Project.h"
#include "project/ProjectWriter.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>

namespace {

void put(const std::filesystem::path& file, const std::string& bytes)
{
    std::ofstream(file, std::ios::binary) << bytes;
}

// Some work on the hub: the n-th seed differs from the others in every value the readers take.
void work(tv8::app::Tavrin& hub, int n)
{
    hub.tempo().setTempo(90 + 20 * n);
    hub.edit().setKey(n * 5 % 12, n % 7);
    hub.selection().setLoopRange(1 + n, 3 + 2 * n);
    hub.mix().setSlotVol(n % 4, 0.5);
    for (int i = 0; i < 4 + n; ++i) {
        tv8::model::Note note;
        note.s = i * 2;
        note.l = 1 + i % 2;
        note.p = 48 + 3 * i + n;
        note.v = 0.8;
        hub.edit().putNote(i % 4, 1 + i % (1 + n), note);
        hub.drums().drumSetStep(1 + n, i % 11, 1 + 4 * (i % 4), true);
    }
    hub.selectSlot(n % 4);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUT_DIR\n", argv[0]);
        return 2;
    }
    const std::filesystem::path out = argv[1];
    for (const char* sub : {"project", "midi", "store"})
        std::filesystem::create_directories(out / sub);
    for (int n = 0; n < 3; ++n) {
        tv8::app::NullIo port;
        tv8::app::EventLoop loop;
        tv8::model::Store store("");
        std::uint32_t seed = 7 + n;
        tv8::app::Tavrin hub(port, loop, store, nullptr, [&seed] {
            seed = seed * 1664525u + 1013904223u;
            return static_cast<double>(seed >> 8) / 16777216.0;
        });
        std::lock_guard lock(hub.mutex);
        work(hub, n);
        const std::string name = "seed" + std::to_string(n);
        put(out / "project" / (name + ".tavrin"), tv8::project::serialize(hub.files().projectCapture()));
        tv8::app::Files::MidiExportInfo info;
        const std::string midi = tv8::app::Files::midiRender(hub.files().projectCapture(), &info);
        if (midi.empty())
            std::fprintf(stderr, "no MIDI for seed %d: %s\n", n, info.error.c_str());
        else
            put(out / "midi" / (name + ".mid"), midi);
        hub.sessionSave();
        put(out / "store" / (name + ".json"), store.toJson());
    }
    return 0;
}
