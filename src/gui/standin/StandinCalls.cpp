// The record of the view stand-ins' calls.
#include "gui/standin/StandinCalls.h"

namespace tv8::gui::standin {

std::vector<std::string>& calls()
{
    static std::vector<std::string> list;
    return list;
}

void record(const std::string& call)
{
    calls().push_back(call);
}

} // namespace tv8::gui::standin
