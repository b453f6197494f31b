// Stand-in for the bass, chord and pad builders until they land: nBars empty lists, no
// draws. Delete this file when the real builders exist.
#include "app/gen/GenFrame.h"

namespace tv8::app::gen {

std::vector<GLine> devBass(const Analysis&, const Mood&, const Proj& proj, const std::vector<GLine>*,
                           GenRng&, const std::string&, double)
{
    return std::vector<GLine>(static_cast<std::size_t>(proj.nBars));
}

std::vector<GLine> devChords(const Analysis&, const Mood&, const Proj& proj, const std::vector<GLine>*,
                             GenRng&, const std::string&, double, bool)
{
    return std::vector<GLine>(static_cast<std::size_t>(proj.nBars));
}

} // namespace tv8::app::gen
