// One JUCE initialiser for the whole GUI test program: fonts, images and
// components need it, and no window is ever shown.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace {

// JUCE installs its X error handler only inside a JUCEApplication; in this plain
// test program Xlib's default handler would end the process on the first harmless
// error a window without a window manager raises (Xvfb). Install one that ignores
// them, as JUCE's own does.
void ignoreXErrors()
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

class JuceEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        ignoreXErrors();
        init = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
    }
    void TearDown() override { init.reset(); }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> init;
};

[[maybe_unused]] const auto* const environment = ::testing::AddGlobalTestEnvironment(new JuceEnvironment);

} // namespace
