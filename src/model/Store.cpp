/*
 * Keeps string settings in memory under one mutex and writes them as one JSON object file. Every
 * edit sets dirty and bumps changeCount. flush copies the entries under the lock and writes them
 * outside it. It clears dirty only if no edit arrived during the write. A file that existed but
 * could not be loaded is moved aside to ".bad" by the first write, so it is not overwritten.
 */
#include "model/Store.h"

#include "model/Json.h"
#include "model/SafeWrite.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tv8::model {

namespace {

enum class ReadResult { Ok, Missing, Failed };

// ENOENT is reported as Missing, which is separate from any other open or read failure. A read
// interrupted by a signal is retried.
ReadResult readFile(const std::string& path, std::string& text)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? ReadResult::Missing : ReadResult::Failed;
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0) {
            text.append(buf, static_cast<std::size_t>(n));
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            ::close(fd);
            return ReadResult::Failed;
        }
    }
    ::close(fd);
    return ReadResult::Ok;
}

// The entries are written as an object of string members in their stored order, without checking
// for duplicate keys.
std::string fileText(const std::vector<std::pair<std::string, std::string>>& items)
{
    json::Value object;
    object.kind = json::Kind::Object;
    object.obj.reserve(items.size());
    for (const auto& [key, value] : items) {
        json::Value v;
        v.kind = json::Kind::String;
        v.str = value;
        object.obj.emplace_back(key, std::move(v)); // keys are unique already
    }
    return json::stringify(object, 1);
}

} // namespace

// A successful load goes through changed(), so dirty is reset afterwards to keep an untouched
// store from being rewritten. A file that existed but failed to read or parse sets keepBadFile_.
Store::Store(std::string path_) : path(std::move(path_))
{
    if (path.empty())
        return;
    std::string text;
    const ReadResult read = readFile(path, text);
    if (read == ReadResult::Ok && fromJson(text)) {
        std::lock_guard lock(mutex);
        dirty = false;
        return;
    }
    keepBadFile_ = read != ReadResult::Missing;
}

void Store::changed()
{
    dirty = true;
    ++changeCount;
}

// The root is parsed before taking the lock, so a parse failure leaves the entries untouched.
// Members that are not strings are dropped.
bool Store::fromJson(const std::string& text)
{
    json::Value root;
    if (!json::parse(text, root, nullptr) || root.kind != json::Kind::Object)
        return false;
    std::vector<std::pair<std::string, std::string>> loaded;
    loaded.reserve(root.obj.size());
    for (auto& [key, value] : root.obj)
        if (value.kind == json::Kind::String)
            loaded.emplace_back(std::move(key), std::move(value.str));
    std::lock_guard lock(mutex);
    items = std::move(loaded);
    changed();
    return true;
}

std::optional<std::string> Store::getItem(const std::string& key) const
{
    std::lock_guard lock(mutex);
    for (const auto& item : items)
        if (item.first == key)
            return item.second;
    return std::nullopt;
}

void Store::setItem(const std::string& key, const std::string& value)
{
    std::lock_guard lock(mutex);
    for (auto& item : items)
        if (item.first == key) {
            // Writing an equal value marks nothing, so the next flush does not rewrite the file.
            if (item.second == value)
                return;
            item.second = value;
            changed();
            return;
        }
    items.emplace_back(key, value);
    changed();
}

// Removing a key that is not present changes nothing and leaves the store clean.
void Store::removeItem(const std::string& key)
{
    std::lock_guard lock(mutex);
    for (auto it = items.begin(); it != items.end(); ++it)
        if (it->first == key) {
            items.erase(it);
            changed();
            return;
        }
}

std::vector<std::string> Store::keys() const
{
    std::lock_guard lock(mutex);
    std::vector<std::string> out;
    out.reserve(items.size());
    for (const auto& item : items)
        out.push_back(item.first);
    return out;
}

void Store::clear()
{
    std::lock_guard lock(mutex);
    items.clear();
    // An empty store is also marked changed, so the next flush still writes the file.
    changed();
}

std::string Store::toJson() const
{
    std::lock_guard lock(mutex);
    return fileText(items);
}

bool Store::flush()
{
    std::vector<std::pair<std::string, std::string>> copy;
    std::int64_t seen = 0;
    {
        // The copy and changeCount are taken together under the lock. The file is then written
        // without the lock, so edits are not blocked by disk I/O.
        std::lock_guard lock(mutex);
        if (path.empty() || !dirty)
            return true;
        copy = items;
        seen = changeCount;
    }
    const std::string text = fileText(copy);
    // The temporary keeps its fixed name beside the file, so a kill leaves at most one.
    SafeWriteOptions options;
    options.tempPath = path + ".tmp";
    // The hook runs inside writeFileSafely. If the rename fails for any reason other than ENOENT,
    // it returns false, and ENOENT counts as the old file already being gone. After one successful
    // move, later flushes skip it.
    options.beforeReplace = [this] {
        if (!keepBadFile_)
            return true;
        if (::rename(path.c_str(), (path + ".bad").c_str()) != 0 && errno != ENOENT)
            return false;
        keepBadFile_ = false;
        return true;
    };
    if (!writeFileSafely(path, text, options))
        return false;

    std::lock_guard lock(mutex);
    // An edit made during the write raises changeCount above `seen`, for example from 5 to 6.
    // Dirty then stays set, and the next flush writes that edit.
    if (changeCount == seen)
        dirty = false;
    return true;
}

} // namespace tv8::model
