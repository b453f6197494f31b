// Any byte string: the reader must neither crash nor throw, a parsed value must write out and
// read back to the same text, and the store must take or refuse the text cleanly. The drum
// settings readers take the same text: every voice comes back on engine fm with its values
// inside the knob ranges, and the chip state inside 0..1. The session reader takes the parsed
// value: it never throws, and the numbers the transport indexes with stay in their ranges.
#include "app/base/EngineIo.h"
#include "app/base/EventLoop.h"
#include "app/base/Tavrin.h"
#include "app/edit/Edit.h"
#include "app/files/Files.h"
#include "app/transport/Selection.h"
#include "model/Json.h"
#include "model/Store.h"
#include "sounds/DrumSettings.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

// One hub for the whole run: building one per input would drown the reader in set-up.
tv8::app::Tavrin& sessionHub()
{
    static tv8::app::NullIo port;
    static tv8::app::EventLoop loop;
    static tv8::model::Store store("");
    static tv8::app::Tavrin hub(port, loop, store, nullptr, [] { return 0.5; });
    return hub;
}

bool inPatterns(double x)
{
    return x >= 1 && x <= 16;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    tv8::json::Value v;
    std::string error;
    if (tv8::json::parse(text, v, &error)) {
        const std::string compact = tv8::json::stringify(v, 0);
        tv8::json::Value back;
        if (!tv8::json::parse(compact, back, nullptr))
            std::abort();
        if (tv8::json::stringify(back, 0) != compact)
            std::abort();
        if (!tv8::json::parse(tv8::json::stringify(v, 3), back, nullptr))
            std::abort();
    } else if (error.empty()) {
        std::abort();
    }

    tv8::model::Store store("");
    const bool taken = store.fromJson(text);
    if (taken != (tv8::json::parse(text, v, nullptr) && v.kind == tv8::json::Kind::Object))
        std::abort();
    if (taken) {
        tv8::model::Store again("");
        if (!again.fromJson(store.toJson()) || again.toJson() != store.toJson())
            std::abort();
    }

    const tv8::synths::DrumFmVoices fm = tv8::synths::drumFmFromText(&text);
    for (tv8::mix::DrumFmState s : fm) {
        if (s.engine != tv8::mix::kDrumFm || s.algo < 0 || s.algo > 3)
            std::abort();
        for (const tv8::synths::DrumFmKnob& k : tv8::synths::DRUM_FM_KNOBS) {
            const double x = *tv8::synths::fmField(s, k.name);
            if (!(x >= k.min && x <= k.max))
                std::abort();
        }
    }
    const bool parsed = tv8::json::parse(text, v, nullptr);
    const tv8::mix::DrumChipState chip = tv8::synths::drumChipFromJson(parsed ? &v : nullptr);
    for (const double x : {chip.era, chip.bits, chip.rate})
        if (!(x >= 0 && x <= 1))
            std::abort();

    if (parsed) {
        tv8::app::Tavrin& hub = sessionHub();
        std::lock_guard lock(hub.mutex);
        hub.files().sessionFromJson(v);
        const double root = hub.edit().keyRoot();
        if (hub.activeSlot < 0 || hub.activeSlot > 3 || !(root >= 0 && root < 12))
            std::abort();
        const tv8::app::Selection& sel = hub.selection();
        for (double x : {hub.editingSeq, hub.selectedStep, sel.selLo(), sel.selHi(), sel.loopLo(), sel.loopHi()})
            if (!inPatterns(x))
                std::abort();
        tv8::json::Value back;
        if (!tv8::json::parse(tv8::json::stringify(hub.files().sessionToJson(), 0), back, nullptr) ||
            !hub.files().sessionFromJson(back))
            std::abort();
    }
    return 0;
}
