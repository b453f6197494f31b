// Any byte string as the store file read at start: the hub built over it must not crash and
// must come up with the slot, KEY, tempo, patterns and LOOP in range, whatever the stored
// session, tempo, clock division, mix, drum and panel values hold. (A store that is not a JSON
// object reads as empty; a stored value that is refused keeps the default, with no message.)
// Seeds: a store file the program wrote (make_hub_seeds, see docs/development.md).
#include "HubFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    tv8fuzz::HubRig& r = tv8fuzz::rig();
    const std::string text(reinterpret_cast<const char*>(data), size);
    // A text that is not a JSON object reads as an empty store: the rig's own first hub, built
    // over an empty store, stands for all of them.
    if (!r.store.fromJson(text))
        return 0;
    r.restart();
    r.checkRanges();
    return 0;
}
