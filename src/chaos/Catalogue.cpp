// The recipe catalogue: ids and display labels of each group, in table order.
#include "chaos/Live.h"

namespace tv8::chaos {

const std::vector<std::pair<std::string, std::string>>& algoNames(const std::string& group)
{
    // Each table is built on the first call; the returned reference stays valid for the rest of
    // the program.
    static const std::vector<std::pair<std::string, std::string>> rhythm = {
        {"swap", "Swap"}, {"rotate", "Rotate"}, {"retro", "Backwards"}, {"displace", "Displace"},
        {"even", "Even"}, {"push", "Anticipate"},
    };
    static const std::vector<std::pair<std::string, std::string>> melody = {
        {"respace", "Respace"}, {"colour", "Colour"}, {"scale", "Intervals"}, {"markov", "Markov"},
        {"neighbour", "Neighbour"}, {"widen", "Wider"}, {"mirror", "Mirror"},
    };
    static const std::vector<std::pair<std::string, std::string>> motif = {
        {"sequence", "Sequence"}, {"invert", "Invert"}, {"retro", "Backwards"}, {"fragment", "Ostinato"},
        {"shift", "Off-beat"}, {"stretch", "Long/short"}, {"reverse", "Line backwards"},
    };
    // Any other group name, including an unknown one, gets the motif table.
    if (group == "rhythm")
        return rhythm;
    if (group == "melody")
        return melody;
    return motif;
}

int groupIndex(const std::string& group)
{
    // Returns the group's position among the first three kGroups entries, or -1 when no entry
    // matches.
    for (int i = 0; i < 3; ++i)
        if (group == kGroups[static_cast<std::size_t>(i)])
            return i;
    return -1;
}

} // namespace tv8::chaos
