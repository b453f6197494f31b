// Stand-in for the FORM render's signature and work test until they land; both follow the
// render's rules. Delete this file when the real operations exist.
#include "app/Tavrin.h"

#include <cinttypes>
#include <cstdio>

#include "model/PatternJson.h"

namespace tv8::app {

std::string Tavrin::tv8RenderSig(const model::Pattern& pattern)
{
    const std::string text = json::stringify(model::toJson(pattern, false), 0);
    std::uint64_t h = 0x14650fb0739d0383ULL;
    for (const char c : text) {
        h ^= static_cast<unsigned char>(c);
        h *= 0x100000001b3ULL;
    }
    char out[17];
    std::snprintf(out, sizeof out, "%016" PRIx64, h);
    return out;
}

bool Tavrin::tv8Worked(const model::Pattern* p)
{
    if (!p || p->part.notes.empty())
        return false;
    if (p->chaos && (p->chaos->live || !p->chaos->undo.empty()))
        return true;
    if (!p->xf)
        return false;
    const model::XfSnap* ref = p->xf->orig ? &*p->xf->orig
                               : p->xf->undo.empty() ? nullptr
                                                      : &p->xf->undo.front();
    if (!ref)
        return false;
    const auto& notes = p->part.notes;
    if (notes.size() != ref->notes.size())
        return true;
    for (std::size_t i = 0; i < notes.size(); ++i) {
        const model::Note& a = *notes[i];
        const model::Note& b = ref->notes[i];
        if (!(a.s == b.s && a.l == b.l && a.p == b.p && a.v == b.v))
            return true;
    }
    return false;
}

} // namespace tv8::app
