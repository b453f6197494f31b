#pragma once
// The hub's automation state: the automatable parameters, the shown lanes and the knobs a
// view holds. A lane's values live in the patterns. Owned by the hub through
// Tavrin::automation and touched only with the hub's lock held.
#include <map>
#include <set>
#include <string>
#include <vector>

#include "model/AutoParam.h"

namespace tv8::app {

struct AutomationState {
    std::map<std::string, AutoParam> autoParams;
    std::vector<std::string> autoParamOrder;
    std::vector<AutoLane> lanes;
    std::set<std::string> touched;
};

} // namespace tv8::app
