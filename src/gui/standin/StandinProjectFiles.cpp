// Stand-in for the project file commands until they land: every command only records that
// it was called, and startUp names the window as an untitled project. Delete this file when
// the real ones exist.
#include "gui/ProjectFiles.h"
#include "gui/standin/StandinCalls.h"

namespace tv8::gui {

ProjectFiles::ProjectFiles(Ctx& context, const juce::File& recoveryFolder) : ctx(context), recoveryDir(recoveryFolder) {}
ProjectFiles::~ProjectFiles() = default;

void ProjectFiles::startUp()
{
    standin::record("startUp");
    if (onTitle)
        onTitle("Tavrin 8 - Untitled");
}

void ProjectFiles::flush() { standin::record("flush"); }
void ProjectFiles::newProject() { standin::record("newProject"); }
void ProjectFiles::openDialog() { standin::record("openDialog"); }
void ProjectFiles::save() { standin::record("save"); }
void ProjectFiles::saveAs() { standin::record("saveAs"); }

} // namespace tv8::gui
