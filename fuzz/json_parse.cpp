// Any byte string: the reader must neither crash nor throw, a parsed value must write out and
// read back to the same text, and the store must take or refuse the text cleanly.
#include "model/Json.h"
#include "model/Store.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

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
    return 0;
}
