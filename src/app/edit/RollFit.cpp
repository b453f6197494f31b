// SCALE TO GRID's order and pitch choice.
#include "app/edit/RollFit.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "model/ScriptNumber.h"

namespace tv8::app {

namespace {

bool onKey(const std::vector<double>& pcs, double x)
{
    const double pc = model::jsRem(model::jsRem(x, 12) + 12, 12);
    return std::find(pcs.begin(), pcs.end(), pc) != pcs.end();
}

// Distance to the first KEY pitch from x in direction d, or 0 when none lies within 11.
int reach(const std::vector<double>& pcs, double x, int d)
{
    for (int i = 1; i <= 11; ++i)
        if (onKey(pcs, x + i * d))
            return i;
    return 0;
}

} // namespace

std::vector<std::size_t> rollStartOrder(const std::vector<double>& starts)
{
    std::vector<std::size_t> order(starts.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // NaN is placed last so the comparison stays a strict weak order.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const double x = starts[a];
        const double y = starts[b];
        if (std::isnan(x) || std::isnan(y))
            return !std::isnan(x) && std::isnan(y);
        return x < y;
    });
    return order;
}

std::vector<double> rollFitPitches(const std::vector<double>& heard, const std::vector<double>& pcs)
{
    std::vector<double> out(heard.size());
    for (std::size_t i = 0; i < heard.size(); ++i) {
        const double x = heard[i];
        out[i] = x;
        if (onKey(pcs, x))
            continue;
        const int a = reach(pcs, x, -1);
        const int b = reach(pcs, x, 1);
        if (a == 0 && b == 0)
            continue;
        bool up;
        if (a == 0 || (b != 0 && b < a))
            up = true;
        else if (b == 0 || b > a)
            up = false;
        else if (i > 0 && heard[i - 1] != x)
            up = x > heard[i - 1];
        else if (i + 1 < heard.size() && heard[i + 1] != x)
            up = heard[i + 1] > x;
        else
            up = false;
        out[i] = up ? x + b : x - a;
    }
    return out;
}

} // namespace tv8::app
