// Draws the idea generator's overlay over a picture of the main window, for
// tools/screenshots.sh. No control of the main view opens the generator, so a hub of its own
// (the view tests' rig: a silent port, a store in a temporary folder, a fixed random source)
// puts the project in place, opens the generator and GENERATEs; the overlay then paints at
// the picture's size, over it, with the first variation selected:
//
//   gen_overlay_shot PROJECT.tavrin WINDOW.png OUT.png
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>
#include <mutex>

#include "app/files/Files.h"
#include "app/gen/Gen.h"
#include "gui/GuiRig.h"
#include "gui/XErrors.h"
#include "gui/look/TavrinLook.h"
#include "gui/sections/gen/GenOverlay.h"
#include "project/ProjectReader.h"

namespace {

int fail(const juce::String& text)
{
    std::fprintf(stderr, "gen_overlay_shot: %s\n", text.toRawUTF8());
    return 1;
}

int run(const juce::File& project, const juce::File& behind, const juce::File& out)
{
    // The program's own look, its fonts resolved afresh from the embedded faces.
    tv8::gui::TavrinLook look;
    juce::LookAndFeel::setDefaultLookAndFeel(&look);
    juce::Typeface::clearTypefaceCache();
    struct LookOff {
        ~LookOff() { juce::LookAndFeel::setDefaultLookAndFeel(nullptr); }
    } lookOff;

    juce::Image picture = juce::ImageFileFormat::loadFrom(behind);
    if (!picture.isValid())
        return fail("cannot read the picture " + behind.getFullPathName());
    if (!project.existsAsFile())
        return fail("no project file " + project.getFullPathName());

    tv8test::GuiRig rig;
    tv8::gui::GenOverlay overlay{rig.ctx};
    overlay.setBounds(0, 0, picture.getWidth(), picture.getHeight());
    {
        std::lock_guard lock(rig.hub().mutex);
        auto& hub = rig.hub();
        const auto report = hub.files().projectOpen(project.loadFileAsString().toStdString());
        if (!report.ok)
            return fail("the project does not read: "
                        + juce::String(report.failures.empty() ? "" : report.failures.front().c_str()));
        hub.gen().genOpen();
        hub.gen().genGo();
        hub.gen().genSelect(0);
        overlay.refresh(hub);
    }

    juce::Image shot = picture.convertedToFormat(juce::Image::ARGB);
    {
        juce::Graphics g(shot);
        overlay.paintEntireComponent(g, true);
    }
    out.deleteFile();
    juce::FileOutputStream stream(out);
    juce::PNGImageFormat png;
    if (!stream.openedOk() || !png.writeImageToStream(shot.convertedToFormat(juce::Image::RGB), stream))
        return fail("cannot write " + out.getFullPathName());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: gen_overlay_shot PROJECT.tavrin WINDOW.png OUT.png\n");
        return 2;
    }
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const juce::File project = cwd.getChildFile(juce::String::fromUTF8(argv[1]));
    const juce::File behind = cwd.getChildFile(juce::String::fromUTF8(argv[2]));
    const juce::File out = cwd.getChildFile(juce::String::fromUTF8(argv[3]));
    tv8test::ignoreXErrors();
    // JUCE's list of objects deleted at shutdown made before the initialiser, so that the
    // initialiser's shutdown finds it still there.
    struct Early : juce::DeletedAtShutdown {};
    delete new Early();
    juce::ScopedJuceInitialiser_GUI juceInit;
    return run(project, behind, out);
}
