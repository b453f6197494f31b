// Rounding and saturating conversion of file numbers to whole numbers.
#include "project/WholeNumber.h"

#include <cmath>
#include <limits>

#include "model/Energy.h"

namespace tv8::project {

double roundWhole(double x)
{
    return tv8::seq::energy::roundHalfAway(x);
}

std::int32_t toWhole(double x)
{
    const double r = roundWhole(x);
    if (std::isnan(r))
        return 0;
    // Compared as doubles: both limits are exact in double.
    if (r <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    if (r >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(r);
}

} // namespace tv8::project
