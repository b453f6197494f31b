// The knob record: clamping and setting one value.
#include "app/base/Knob.h"

#include <cmath>

#include "model/ScriptNumber.h"

namespace tv8::app {

double knobClamp(double v, double lo, double hi) noexcept
{
    return model::jsMin(hi, model::jsMax(lo, v));
}

void Knob::set(double v, bool silent)
{
    const double c = knobClamp(v, min, max);
    if (std::isnan(c))
        return;
    value = c;
    if (!silent && apply)
        apply(value);
}

} // namespace tv8::app
