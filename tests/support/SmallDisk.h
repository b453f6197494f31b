#pragma once
// A small file system of its own (a tmpfs mounted on a fresh folder) for the tests of writes
// on a full disk or into a read-only folder. Mounting needs root: without it `mounted` is false
// and the test skips. Files are made and filled before the disk is filled up or made read-only.
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace tv8test {

class SmallDisk {
public:
    explicit SmallDisk(std::size_t bytes = 256 * 1024)
    {
        char pattern[] = "/tmp/tv8-disk-XXXXXX";
        if (::mkdtemp(pattern) == nullptr)
            return;
        dir = pattern;
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
        mounted = ::mount("tmpfs", dir.c_str(), "tmpfs", 0, options.c_str()) == 0;
    }
    ~SmallDisk()
    {
        if (mounted)
            ::umount2(dir.c_str(), MNT_DETACH);
        if (!dir.empty())
            ::rmdir(dir.c_str());
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    // Bytes a new file may still take.
    std::size_t freeBytes() const
    {
        struct statvfs s {};
        return ::statvfs(dir.c_str(), &s) == 0 ? static_cast<std::size_t>(s.f_bavail) * s.f_frsize : 0;
    }

    // Fills the disk with a filler file until about `leave` bytes (whole pages) stay free.
    bool fillLeaving(std::size_t leave)
    {
        const std::string filler = dir + "/.filler";
        const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0)
            return false;
        const std::vector<char> block(4096, 'f');
        while (::write(fd, block.data(), block.size()) > 0) {
        }
        struct stat st {};
        ::fstat(fd, &st);
        const off_t keep = st.st_size > static_cast<off_t>(leave) ? st.st_size - static_cast<off_t>(leave) : 0;
        const bool ok = ::ftruncate(fd, keep) == 0;
        ::close(fd);
        return ok;
    }

    bool makeReadOnly()
    {
        return ::mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }

    std::string dir;
    bool mounted = false;
};

// The situations a save must survive, for the tables of the tests.
enum class DiskTrouble { NothingFree, AFewKbFree, ReadOnly };

struct DiskCase {
    const char* name;
    DiskTrouble trouble;
};

inline const DiskCase kDiskCases[] = {
    {"0 bytes free", DiskTrouble::NothingFree},
    {"4 KB free", DiskTrouble::AFewKbFree},
    {"read-only folder", DiskTrouble::ReadOnly},
};

// Puts the disk into the trouble of the case; false when that could not be arranged.
inline bool makeTrouble(SmallDisk& disk, DiskTrouble trouble)
{
    switch (trouble) {
    case DiskTrouble::NothingFree:
        return disk.fillLeaving(0) && disk.freeBytes() == 0;
    case DiskTrouble::AFewKbFree:
        return disk.fillLeaving(4096) && disk.freeBytes() > 0 && disk.freeBytes() <= 4096;
    case DiskTrouble::ReadOnly:
        return disk.makeReadOnly();
    }
    return false;
}

// The names in a folder, sorted; the bytes of a file.
inline std::vector<std::string> namesIn(const std::string& dir)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

inline std::string bytesIn(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace tv8test
