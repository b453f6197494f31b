#pragma once
// Files replaced whole or not at all: the bytes go into a temporary file beside the target,
// every write's count is checked, the file is synced and its size compared with the bytes
// before a rename makes it the target. A full disk, a read-only folder or a kill at any
// moment leaves the old file as it was. Any thread; two writes of one target at once each
// use a temporary of their own, and the last rename wins.
#include <functional>
#include <string>

namespace tv8::model {

struct SafeWriteOptions {
    // Empty: a fresh temporary named as ours (below). Otherwise this fixed path, truncated and
    // reused (the store's own "path.tmp").
    std::string tempPath;
    // Runs after the temporary is complete and synced, just before the rename; false stops the
    // write there (the store moves an unreadable old file aside in it).
    std::function<bool()> beforeReplace;
};

// Writes `bytes` to the file at `path` as described above. False, with the target untouched
// and the temporary removed, when any step fails; `why` (when given) then says which.
// Before writing, stale temporaries of ours in the target's folder are removed.
bool writeFileSafely(const std::string& path, const std::string& bytes, const SafeWriteOptions& options = {},
                     std::string* why = nullptr);

// For files written in place (MIDI exports): `bytes` straight into the file at `path`, created
// or emptied first, every write's count checked, synced and the size compared. False on any
// shortfall, which then leaves the file short or empty: it is reported, never taken for success.
bool writeFileDirectly(const std::string& path, const std::string& bytes, std::string* why = nullptr);

// Text with every line feed not already after a carriage return written as "\r\n".
std::string withCrLf(const std::string& text);

// Our temporaries are hidden files named "." + target name + "." + pid + "-" + count +
// ".tv8-temp". One whose writer is gone is stale: its process no longer runs and it is more
// than a minute old (a live save takes far less), or it is more than an hour old (the pid may
// have been reused). Temporaries of the older "." + stem + "_temp" + hex + ".tavrin" form had no
// pid: stale after an hour. Only regular files with these exact names are ever removed.
bool isOurTemporaryName(const std::string& name);
void removeStaleTemporaries(const std::string& folder);

} // namespace tv8::model
