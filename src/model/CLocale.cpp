#include "model/CLocale.h"

#include <clocale>
#include <cstdlib>
#include <locale.h>

namespace tv8::model {

namespace {
locale_t cLocale() noexcept
{
    // Created once and never freed: it lives as long as the process.
    static const locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return loc;
}
} // namespace

double strtodC(const char* text, char** end) noexcept
{
    if (locale_t loc = cLocale())
        return strtod_l(text, end, loc);
    return std::strtod(text, end); // newlocale("C") cannot really fail; keep a sane fallback
}

} // namespace tv8::model
