// Any byte string as a pad map file: the reader must neither crash nor throw, a
// refused text must leave the map as it was, and an accepted map must write
// out and read back to the same text.
#include "sounds/PadMap.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    tv8::synths::PadMap map;
    map.engine = "before";
    std::string error;
    if (!tv8::synths::fromJson(text, map, &error)) {
        if (error.empty() || map.engine != "before")
            std::abort();
        return 0;
    }
    const std::string written = tv8::synths::toJson(map);
    tv8::synths::PadMap back;
    if (!tv8::synths::fromJson(written, back, nullptr) || tv8::synths::toJson(back) != written)
        std::abort();
    for (int p = 0; p < 4; ++p)
        (void)tv8::synths::padActive(map, {}, p);
    return 0;
}
