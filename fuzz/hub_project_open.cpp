// Any byte string as project text opened into the live hub, as Open and the recovery restore
// at start do (both call Files::projectOpen): no crash, a refusal says why, and whatever was
// taken leaves the slot, KEY, tempo, patterns and LOOP in range.
// Seeds: the files in tests/data/project and a project the writer wrote (make_hub_seeds, see
// docs/development.md).
#include "HubFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    tv8fuzz::HubRig& r = tv8fuzz::rig();
    tv8::app::Tavrin& hub = r.reset();
    const std::string text(reinterpret_cast<const char*>(data), size);
    // projectOpen reads the text over a factory record it builds on a private hub each time,
    // which takes far longer than the reading: the text is first read over the rig's factory
    // record, and a text that this refuses, which projectOpen refuses the same way without
    // changing anything, goes no further.
    tv8::project::Project record;
    tv8::project::Report report = tv8::project::load(text, r.factory, record);
    if (report.ok) {
        std::lock_guard lock(hub.mutex);
        report = hub.files().projectOpen(text);
        r.changed = true;
    }
    if (!report.ok) {
        tv8fuzz::expect(!report.failures.empty(), "a refused project gives no reason");
        for (const std::string& f : report.failures)
            tv8fuzz::expect(!f.empty(), "a refused project gives an empty reason");
    }
    r.checkRanges();
    return 0;
}
