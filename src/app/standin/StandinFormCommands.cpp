// Stand-in for the FORM commands until they land: no position was ever rendered, so every
// position reads -1 (exact without sets). Delete this file when the real operations exist.
#include "app/Tavrin.h"

namespace tv8::app {

std::array<int, 16> Tavrin::formStatus()
{
    std::array<int, 16> codes;
    codes.fill(-1);
    return codes;
}

} // namespace tv8::app
