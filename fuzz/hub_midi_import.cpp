// Any byte string as a MIDI file imported into the live hub: no crash, a refusal says why and
// changes nothing it reports, and an import leaves the slot, KEY, tempo, patterns and LOOP in
// range with the tempo it reports.
// Seeds: the files in tests/data/midi and a file the MIDI writer wrote (make_hub_seeds, see
// docs/development.md).
#include "HubFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    tv8fuzz::HubRig& r = tv8fuzz::rig();
    tv8::app::Tavrin& hub = r.reset();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    tv8::app::Files::MidiImportInfo info;
    double bpm = 0;
    {
        std::lock_guard lock(hub.mutex);
        info = hub.files().midiImport(bytes);
        bpm = hub.tempo().bpm();
    }
    r.changed = info.ok; // a refused file changes nothing
    if (!info.ok) {
        tv8fuzz::expect(!info.error.empty(), "a refused MIDI file gives no reason");
    } else {
        tv8fuzz::expect(info.patterns >= 1 && info.patterns <= 16, "an import reports patterns outside 1..16");
        tv8fuzz::expect(info.tempo == bpm, "an import reports another tempo than it set");
    }
    r.checkRanges();
    return 0;
}
