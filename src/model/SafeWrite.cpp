#include "model/SafeWrite.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <string_view>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace tv8::model {

namespace {

constexpr const char* kTempEnd = ".tv8-temp";
constexpr double kLiveSaveSeconds = 60;  // no save of ours takes this long
constexpr double kAnyTempSeconds = 3600; // older than this, whoever wrote it is gone

std::atomic<unsigned> tempCount{0};

std::string folderOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string nameOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool endsWith(const std::string& s, const std::string& end)
{
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

bool allOf(const std::string& s, std::size_t from, std::size_t to, const char* chars)
{
    if (from >= to)
        return false;
    for (std::size_t i = from; i < to; ++i)
        if (std::string_view(chars).find(s[i]) == std::string_view::npos)
            return false;
    return true;
}

// The writer's pid of one of our temporaries: > 0 for the current form, 0 for the older form
// without one, -1 when the name is not one of ours.
long long writerOf(const std::string& name)
{
    if (name.size() < 2 || name[0] != '.')
        return -1;
    if (endsWith(name, kTempEnd)) {
        // "." + target + "." + pid + "-" + count + ".tv8-temp", the target not empty.
        const std::size_t end = name.size() - std::string(kTempEnd).size();
        const std::size_t dot = name.rfind('.', end - 1);
        if (dot == std::string::npos || dot < 2 || dot >= end)
            return -1;
        const std::size_t dash = name.find('-', dot + 1);
        if (dash == std::string::npos || dash >= end || !allOf(name, dot + 1, dash, "0123456789") ||
            !allOf(name, dash + 1, end, "0123456789") || dash - dot - 1 > 9)
            return -1;
        const long long pid = std::stoll(name.substr(dot + 1, dash - dot - 1));
        return pid > 0 && pid <= INT_MAX ? pid : -1;
    }
    // JUCE's hidden temporary beside a project: "." + stem + "_temp" + hex + ".tavrin".
    const std::string oldEnd = ".tavrin";
    if (!endsWith(name, oldEnd))
        return -1;
    const std::size_t end = name.size() - oldEnd.size();
    const std::size_t mark = name.rfind("_temp", end);
    if (mark == std::string::npos || mark < 1 || end - (mark + 5) > 8 ||
        !allOf(name, mark + 5, end, "0123456789abcdef"))
        return -1;
    return 0;
}

bool writeAll(int fd, const std::string& bytes)
{
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0) { // no progress and no error: take it as a full disk rather than spin
            errno = ENOSPC;
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

// fsync, where "this kind of file cannot be synced" (EINVAL) counts as nothing to do.
bool syncFd(int fd)
{
    while (::fsync(fd) != 0) {
        if (errno == EINVAL)
            return true;
        if (errno != EINTR)
            return false;
    }
    return true;
}

bool failed(std::string* why, const std::string& step, int error)
{
    if (why)
        *why = step + ": " + std::error_code(error, std::generic_category()).message();
    return false;
}

} // namespace

std::string withCrLf(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 32);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            out += '\r';
        out += text[i];
    }
    return out;
}

bool isOurTemporaryName(const std::string& name)
{
    return writerOf(name) >= 0;
}

void removeStaleTemporaries(const std::string& folder)
{
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr)
        return;
    const int dfd = ::dirfd(dir);
    const std::time_t now = std::time(nullptr);
    std::vector<std::string> stale;
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        const long long pid = writerOf(name);
        if (pid < 0)
            continue;
        struct stat st {};
        if (::fstatat(dfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
            continue;
        const double age = std::difftime(now, st.st_mtime);
        bool gone = age > kAnyTempSeconds;
        if (!gone && pid > 0 && age > kLiveSaveSeconds && pid != ::getpid())
            gone = ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
        if (gone)
            stale.push_back(name);
    }
    // Removed after the listing: unlinking while reading a folder may skip entries.
    for (const std::string& name : stale)
        ::unlinkat(dfd, name.c_str(), 0);
    ::closedir(dir);
}

bool writeFileSafely(const std::string& path, const std::string& bytes, const SafeWriteOptions& options,
                     std::string* why)
{
    // A folder of that name would be replaced by the rename when empty: never write over one.
    struct stat target {};
    if (::stat(path.c_str(), &target) == 0 && S_ISDIR(target.st_mode))
        return failed(why, "a folder has that name", EISDIR);

    const std::string folder = folderOf(path);
    std::string temp = options.tempPath;
    int fd = -1;
    if (temp.empty()) {
        // Stale temporaries go first: on a nearly full disk their space may be what this
        // write needs.
        removeStaleTemporaries(folder);
        const std::string stem = folder + "/." + nameOf(path) + "." + std::to_string(::getpid()) + "-";
        for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
            temp = stem + std::to_string(tempCount.fetch_add(1)) + kTempEnd;
            fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd < 0 && errno != EEXIST)
                break;
        }
    } else {
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    }
    if (fd < 0)
        return failed(why, "cannot create " + temp, errno);

    auto giveUp = [&](const std::string& step, int error) {
        ::unlink(temp.c_str());
        return failed(why, step, error);
    };
    // Every write's count is checked: a full disk shows as a short write, then an error.
    if (!writeAll(fd, bytes)) {
        const int error = errno;
        ::close(fd);
        return giveUp("cannot write " + temp, error);
    }
    // The data must be on disk before the rename makes it the file, or a power loss could
    // leave an empty file where the old one was.
    if (!syncFd(fd)) {
        const int error = errno;
        ::close(fd);
        return giveUp("cannot sync " + temp, error);
    }
    // The file as the system now holds it must be all of the bytes. (A pipe or device used as
    // the temporary has no size to compare.)
    struct stat written {};
    if (::fstat(fd, &written) != 0 ||
        (S_ISREG(written.st_mode) && static_cast<unsigned long long>(written.st_size) != bytes.size())) {
        ::close(fd);
        return giveUp("short file " + temp, EIO);
    }
    if (::close(fd) != 0)
        return giveUp("cannot close " + temp, errno);
    if (options.beforeReplace && !options.beforeReplace())
        return giveUp("cannot prepare " + path, errno != 0 ? errno : EIO);
    if (::rename(temp.c_str(), path.c_str()) != 0)
        return giveUp("cannot replace " + path, errno);

    // Make the rename itself durable. A folder that cannot be opened for reading cannot be
    // synced; the new file is in place all the same.
    const int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        const bool synced = syncFd(dfd);
        const int error = errno;
        ::close(dfd);
        if (!synced)
            return failed(why, "cannot sync " + folder, error);
    }
    if (why)
        why->clear();
    return true;
}

bool writeFileDirectly(const std::string& path, const std::string& bytes, std::string* why)
{
    struct stat target {};
    if (::stat(path.c_str(), &target) == 0 && S_ISDIR(target.st_mode))
        return failed(why, "a folder has that name", EISDIR);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return failed(why, "cannot create " + path, errno);
    bool ok = writeAll(fd, bytes) && syncFd(fd);
    int error = ok ? 0 : errno;
    struct stat written {};
    if (ok && (::fstat(fd, &written) != 0 ||
               (S_ISREG(written.st_mode) && static_cast<unsigned long long>(written.st_size) != bytes.size()))) {
        ok = false;
        error = EIO;
    }
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (!ok)
        return failed(why, "cannot write " + path, error);
    if (why)
        why->clear();
    return true;
}

} // namespace tv8::model
