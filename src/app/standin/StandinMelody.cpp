// Stand-in for the melody builder until it lands: nBars empty lists, no draws. Delete
// this file when the real builder exists.
#include "app/gen/GenFrame.h"

namespace tv8::app::gen {

std::vector<GLine> devMelody(const Analysis&, const Mood&, const Proj& proj, const std::vector<GLine>*,
                             GenRng&, const std::string&, double)
{
    return std::vector<GLine>(static_cast<std::size_t>(proj.nBars));
}

} // namespace tv8::app::gen
