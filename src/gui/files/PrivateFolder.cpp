// A private folder made without following what another user may have planted under its name.
#include "gui/files/PrivateFolder.h"

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace tv8::gui {

bool makePrivateFolder(const juce::File& folder)
{
    const std::string path = folder.getFullPathName().toStdString();
    // A few rounds: whatever is removed may be put back before mkdir runs.
    for (int round = 0; round < 4; ++round) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) == 0) {
            if (S_ISDIR(st.st_mode)) {
                if (st.st_uid != ::getuid())
                    return false;
                return (st.st_mode & 07777) == 0700 || ::chmod(path.c_str(), 0700) == 0;
            }
            // A link or a file where the folder belongs: unlink removes the name itself.
            if (::unlink(path.c_str()) != 0 && errno != ENOENT)
                return false;
            continue;
        }
        if (errno != ENOENT)
            return false;
        if (::mkdir(path.c_str(), 0700) == 0)
            return true;
        if (errno != EEXIST)
            return false;
    }
    return false;
}

} // namespace tv8::gui
