#pragma once
// Which controller each automated knob of one slot gets in an exported MIDI file: the mod
// wheel keeps controller 1, the pitch-bend knob becomes pitch bend, every other knob takes
// the next free number of a fixed list, and the report lines say which. A pure function
// of the knob list and the parameter registry; the tables are built once, safely against
// concurrent first use.
#include <map>
#include <string>
#include <vector>

#include "model/AutoParam.h"

namespace tv8::midi {

inline constexpr int kPitchBendCc = -2;
inline constexpr int kNoCc = -1;

// Fixed controller numbers by knob id.
const std::map<std::string, int>& standardCc();
// The numbers handed out to the other knobs, in order (47 of them; 84 is not one).
const std::vector<int>& freeCcs();

struct CcPlan {
    std::vector<std::string> order;     // the knobs in registration order, unknown ids last
    std::map<std::string, int> number;  // a controller, kPitchBendCc or kNoCc per knob
    std::vector<std::string> lines;     // "SLOT n:  CC   1  PERF MOD WHEEL" and the like
};

// `knobs` are the slot's ids in order of first appearance; `paramOrder` the parameters in
// registration order, `params` their records (for the display names).
CcPlan planControllers(int slotNumber, const std::vector<std::string>& knobs,
                       const std::map<std::string, tv8::model::AutoParam>& params,
                       const std::vector<std::string>& paramOrder);

} // namespace tv8::midi
