#pragma once
// The small persistent settings store: string keys to string values, kept in memory in
// insertion order and written to one JSON file through a temporary file and a rename.
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tv8::model {

class Store {
public:
    // Loads the file at `path`; a missing or unreadable file gives an empty store. An empty
    // path gives a store that is never written.
    explicit Store(std::string path);
    ~Store() = default; // does not write: the owner flushes first
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // Replaces all entries by the string members of a JSON object text; false (and no change)
    // when the text is not a JSON object.
    bool fromJson(const std::string& text);
    std::optional<std::string> getItem(const std::string& key) const;
    void setItem(const std::string& key, const std::string& value);
    void removeItem(const std::string& key);
    std::vector<std::string> keys() const;
    void clear();
    // The file text of the current entries.
    std::string toJson() const;
    // Writes the entries when they changed; true when nothing needed writing or the write
    // succeeded. Never run two flushes of one store at once: they share the temporary file.
    bool flush();

    std::string path;
    std::vector<std::pair<std::string, std::string>> items; // guarded by mutex
    mutable std::mutex mutex;
    bool dirty = false;             // guarded by mutex
    std::int64_t changeCount = 0;   // guarded by mutex

private:
    // The file at `path` existed but could not be read as a JSON object: the first flush moves
    // it to path + ".bad" instead of overwriting what the user may still want back.
    bool keepBadFile_ = false;

    void changed(); // caller holds the lock
};

} // namespace tv8::model
