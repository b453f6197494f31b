#pragma once
// The calls the view stand-ins record, oldest first, for the tests of the views that use
// them. Message thread. Goes when the last view stand-in goes.
#include <string>
#include <vector>

namespace tv8::gui::standin {

std::vector<std::string>& calls();
void record(const std::string& call);

} // namespace tv8::gui::standin
