#pragma once
// The hub of the hub-reader targets: built once per process (building one takes far longer
// than reading an input), put back to the factory work before every input, and checked after
// it. A check that fails names what went out of range and aborts, so the fuzzer keeps the input.
#include "app/base/EngineIo.h"
#include "app/base/EventLoop.h"
#include "app/base/Tavrin.h"
#include "app/edit/Edit.h"
#include "app/files/Files.h"
#include "app/transport/Selection.h"
#include "app/transport/Tempo.h"
#include "app/transport/Transport.h"
#include "model/Store.h"
#include "project/Project.h"
#include "project/ProjectReader.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>

namespace tv8fuzz {

[[noreturn]] inline void fault(const char* what)
{
    std::fprintf(stderr, "hub check failed: %s\n", what);
    std::abort();
}

inline void expect(bool ok, const char* what)
{
    if (!ok)
        fault(what);
}

inline bool within(double v, double lo, double hi)
{
    return std::isfinite(v) && v >= lo && v <= hi;
}

inline bool whole(double v)
{
    return std::isfinite(v) && v == std::floor(v);
}

struct HubRig {
    tv8::app::NullIo port;
    std::unique_ptr<tv8::app::EventLoop> loop;
    tv8::model::Store store{""};
    std::uint32_t seed = 1;
    std::unique_ptr<tv8::app::Tavrin> hub;
    tv8::project::Project factory;

    HubRig()
    {
        restart(); // over an empty store
        {
            std::lock_guard lock(hub->mutex);
            factory = hub->files().projectFactory();
        }
        checkRanges();
    }

    // A new hub over the store as it is now, as at start.
    void restart()
    {
        seed = 1;
        hub.reset();
        loop = std::make_unique<tv8::app::EventLoop>();
        // A seeded source, restarted for every input, so that a crash replays.
        hub = std::make_unique<tv8::app::Tavrin>(port, *loop, store, nullptr, [this] {
            seed = seed * 1664525u + 1013904223u;
            return static_cast<double>(seed >> 8) / 16777216.0;
        });
        // As in the program, the session goes to a writer (the runtime's thread) instead of
        // being stored from the hub's own thread; here it goes nowhere.
        hub->files().setSessionWriter([](tv8::json::Value) {});
    }

    // Back to the factory work, as New does, when the last input may have changed the work
    // (a refused input changes nothing, and most inputs are refused).
    bool changed = false;
    tv8::app::Tavrin& reset()
    {
        seed = 1;
        if (changed) {
            std::lock_guard lock(hub->mutex);
            if (!hub->files().projectApply(factory).ok)
                fault("the factory work does not apply");
            changed = false;
        }
        return *hub;
    }

    // What every reader must leave in range, whether it took the input or refused it.
    void checkRanges()
    {
        tv8::app::Tavrin& h = *hub;
        std::lock_guard lock(h.mutex);
        expect(h.activeSlot >= 0 && h.activeSlot <= 3, "active slot outside 0..3");
        const double root = h.edit().keyRoot();
        expect(whole(root) && within(root, 0, 11), "key root outside 0..11");
        expect(within(h.edit().keyScale(), 0, 6.999999), "key scale outside the scale table");
        expect(within(h.tempo().bpm(), 40, 220), "tempo outside 40..220");
        const double d = h.tempo().clockDiv();
        expect(d == 24 || d == 12 || d == 8 || d == 6 || d == 4 || d == 3, "clock division not one of the six");
        expect(within(h.editingSeq, 1, 16), "edited pattern outside 1..16");
        expect(within(h.selectedStep, 1, 16), "selected step outside 1..16");
        const tv8::app::Selection& sel = h.selection();
        expect(within(sel.selLo(), 1, 16) && within(sel.selHi(), 1, 16), "selection outside 1..16");
        expect(within(h.transport().drumViewNum(), 1, 16), "shown drum pattern outside 1..16");
        const double lo = sel.loopLo();
        const double hi = sel.loopHi();
        expect(whole(lo) && whole(hi) && lo >= 1 && lo <= hi && hi <= 16, "LOOP range outside 1..16 or upside down");
        for (const tv8::app::TavrinSlot& s : h.slots) {
            expect(s.song.size() == 16, "a slot's ORIGINAL list is not 16 patterns");
            for (const auto& p : s.song)
                expect(p != nullptr, "a slot's ORIGINAL list has a hole");
        }
    }
};

inline HubRig& rig()
{
    static HubRig* r = new HubRig; // never destroyed: the fuzzer exits from inside a run
    return *r;
}

} // namespace tv8fuzz
