// Stand-in for the generator's commands until they land: nothing opens the generator yet,
// so CLOSE has nothing to do. Delete this file when the real operation exists.
#include "app/Tavrin.h"

namespace tv8::app {

void Tavrin::genClose() {}

} // namespace tv8::app
