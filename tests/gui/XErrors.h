#pragma once
// JUCE installs its X error handler only inside a JUCEApplication; in a plain test or
// benchmark program Xlib's default handler would end the process on the first harmless
// error a window raises without a window manager (Xvfb: no WM_STATE atom). This installs
// one that ignores them, as JUCE's own does. Call it before JUCE's initialiser.
#include <dlfcn.h>

#include <cstdlib>

namespace tv8test {

inline void ignoreXErrors()
{
    if (std::getenv("DISPLAY") == nullptr)
        return;
    void* x11 = dlopen("libX11.so.6", RTLD_LAZY | RTLD_GLOBAL);
    if (x11 == nullptr)
        return;
    using Handler = int (*)(void*, void*);
    using SetHandler = Handler (*)(Handler);
    if (auto set = reinterpret_cast<SetHandler>(dlsym(x11, "XSetErrorHandler")))
        set([](void*, void*) { return 0; });
}

} // namespace tv8test
