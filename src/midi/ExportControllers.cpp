// Controller numbers of the MIDI export and their report lines.
#include "midi/ExportControllers.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <utility>

namespace tv8::midi {

const std::map<std::string, int>& standardCc()
{
    // Only the mod wheel knob has a standard controller number. Every other knob takes one from
    // freeCcs.
    static const std::map<std::string, int> table = {{"knobModWheel", 1}};
    return table;
}

const std::vector<int>& freeCcs()
{
    // The table is built once: 14, 15, 20–31, 75–83, 85–90 and 102–119, 47 numbers in the order
    // they are handed out.
    static const std::vector<int> table = [] {
        std::vector<int> t = {14, 15};
        const std::pair<int, int> runs[] = {{20, 31}, {75, 79}, {80, 83}, {85, 90}, {102, 119}};
        for (const auto& [lo, hi] : runs)
            for (int n = lo; n <= hi; ++n)
                t.push_back(n);
        return t;
    }();
    return table;
}

CcPlan planControllers(int slotNumber, const std::vector<std::string>& knobs,
                       const std::map<std::string, tv8::model::AutoParam>& params,
                       const std::vector<std::string>& paramOrder)
{
    CcPlan plan;
    // rank is a linear search. An id missing from paramOrder ranks at paramOrder.size(), so it
    // sorts after all known ids, and the stable sort keeps such ids in the order knobs lists them.
    const auto rank = [&paramOrder](const std::string& id) {
        const auto it = std::find(paramOrder.begin(), paramOrder.end(), id);
        return static_cast<std::size_t>(it - paramOrder.begin()); // unknown: past the end
    };
    plan.order = knobs;
    std::stable_sort(plan.order.begin(), plan.order.end(),
                     [&rank](const std::string& a, const std::string& b) { return rank(a) < rank(b); });

    std::set<int> used;
    // The first pass gives pitch bend its own marker and standard numbers. A second knob wanting a
    // standard number that is already taken is left for the free pass.
    for (const std::string& id : plan.order) {
        if (id == "knobPitchBend") {
            plan.number[id] = kPitchBendCc;
            continue;
        }
        const auto fixed = standardCc().find(id);
        if (fixed != standardCc().end() && !used.count(fixed->second)) {
            plan.number[id] = fixed->second;
            used.insert(fixed->second);
        }
    }
    // The second pass gives each remaining knob the first unused free number in table order. Once
    // all 47 are used, the rest get kNoCc.
    for (const std::string& id : plan.order) {
        if (plan.number.count(id))
            continue;
        int given = kNoCc;
        for (const int n : freeCcs())
            if (!used.count(n)) {
                given = n;
                break;
            }
        plan.number[id] = given;
        if (given != kNoCc)
            used.insert(given);
    }

    const std::string prefix = "SLOT " + std::to_string(slotNumber) + ":  ";
    // The report lists controllers by number. Pitch bend is mapped to -1 so it sorts first, and
    // equal numbers sort by name.
    std::vector<std::pair<int, std::string>> pairs;
    for (const std::string& id : plan.order) {
        const auto p = params.find(id);
        const std::string name = p != params.end() ? p->second.name : id;
        const int n = plan.number[id];
        // Lines for knobs that were left out are added in plan order, ahead of every controller
        // line.
        if (n == kNoCc)
            plan.lines.push_back(prefix + "no free CC for " + name + " (left out)");
        else
            pairs.push_back({n == kPitchBendCc ? -1 : n, name});
    }
    std::sort(pairs.begin(), pairs.end());
    for (const auto& [n, name] : pairs) {
        if (n < 0) {
            plan.lines.push_back(prefix + "pitch bend  " + name);
        } else {
            char cc[16];
            // The number is padded to three places, so 14 prints as "CC  14" and the names line
            // up.
            std::snprintf(cc, sizeof cc, "CC %3d", n);
            plan.lines.push_back(prefix + cc + "  " + name);
        }
    }
    return plan;
}

} // namespace tv8::midi
