/*
 * Tests for writeFileSafely, which writes a hidden temporary beside the target and then puts it in
 * the target's place, and for writeFileDirectly, isOurTemporaryName and withCrLf. Each test works
 * in a fresh folder from Folder, or on a small mounted file system from SmallDisk when root
 * allows. The checks cover the bytes written, the reason returned through why, which old
 * temporaries a save removes by owner pid and age, and whether a full, read-only or size-limited
 * disk keeps the old file with no temporary left. Size-limit cases run the write in a forked child
 * so the limit and the ignored SIGXFSZ stay out of the test process.
 */
#include "model/SafeWrite.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/SmallDisk.h"

namespace fs = std::filesystem;
using tv8::model::writeFileSafely;

namespace {

using tv8test::namesIn;

std::string slurp(const std::string& path)
{
    return tv8test::bytesIn(path);
}

void spit(const std::string& path, const std::string& text)
{
    // Binary mode writes the bytes unchanged, including the \r\n in the texts.
    std::ofstream(path, std::ios::binary) << text;
}

// Sets a file's modification time `seconds` into the past.
void age(const std::string& path, int seconds)
{
    // Access and modification times are both set, with zero nanoseconds. AT_SYMLINK_NOFOLLOW dates
    // a symlink itself rather than its target, which the link case below depends on.
    const timespec when[2] = {{std::time(nullptr) - seconds, 0}, {std::time(nullptr) - seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), when, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// The pid of a process that has ended.
pid_t deadPid()
{
    // The child exits at once and is reaped, so the stale-temporary tests can use its pid as a
    // writer that is no longer running.
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

struct Folder {
    Folder()
    {
        // mkdtemp replaces the six X's in place with a unique suffix and creates the folder. The
        // destructor removes the folder and everything in it.
        char pattern[] = "/tmp/tv8-safe-XXXXXX";
        dir = ::mkdtemp(pattern);
    }
    ~Folder() { fs::remove_all(dir); }
    std::string dir;
};

// Bigger than the few KB left free, like a real project.
const std::string kNewText = [] {
    // Loops until there are at least 40000 bytes. Every line already ends in \r\n, so a CRLF
    // conversion leaves the text unchanged.
    std::string t;
    for (int i = 0; t.size() < 40000; ++i)
        t += "{\"step\":" + std::to_string(i) + ",\"note\":60}\r\n";
    return t;
}();
// Short and distinct, so after a failed write the tests can tell it apart from kNewText.
const std::string kOldText = "the old work, which must survive\r\n";

} // namespace

TEST(SafeWrite, ReplacesTheFileWholeAndLeavesNoTemporary)
{
    Folder f;
    const std::string target = f.dir + "/song.tavrin";
    std::string why = "unset";
    // why starts as "unset", so the empty check below proves that a successful write clears it.
    ASSERT_TRUE(writeFileSafely(target, kNewText, {}, &why)) << why; // a new file
    EXPECT_TRUE(why.empty());
    spit(target, kOldText);
    ASSERT_TRUE(writeFileSafely(target, kNewText)); // over an old one
    EXPECT_EQ(slurp(target), kNewText);
    // An empty text replaces the target with an empty file and does not count as a failure.
    ASSERT_TRUE(writeFileSafely(target, "")); // empty text is a text
    EXPECT_EQ(slurp(target), "");
    EXPECT_EQ(namesIn(f.dir), std::vector<std::string>{"song.tavrin"});

    // Never over a folder, and not into a folder that does not exist.
    fs::create_directory(f.dir + "/folder.tavrin");
    // Writing over a folder fails, fills why and leaves the folder in place.
    EXPECT_FALSE(writeFileSafely(f.dir + "/folder.tavrin", kNewText, {}, &why));
    EXPECT_FALSE(why.empty());
    EXPECT_TRUE(fs::is_directory(f.dir + "/folder.tavrin"));
    EXPECT_FALSE(writeFileSafely(f.dir + "/missing/song.tavrin", kNewText));
    EXPECT_EQ(namesIn(f.dir), (std::vector<std::string>{"folder.tavrin", "song.tavrin"}));
}

TEST(SafeWrite, TheTemporaryIsHiddenBesideTheTargetAndNamedAsOurs)
{
    Folder f;
    const std::string target = f.dir + "/song.tavrin";
    tv8::model::SafeWriteOptions options;
    std::vector<std::string> seen;
    // beforeReplace runs after the temporary is written and before it takes the target's place. On
    // this first write the target does not exist yet, so the listing holds only the temporary.
    options.beforeReplace = [&] {
        seen = namesIn(f.dir);
        return true;
    };
    ASSERT_TRUE(writeFileSafely(target, kNewText, options));
    ASSERT_EQ(seen.size(), 1u);
    // rfind at position 0 is a starts-with test: the name must begin with a dot, the target name
    // and another dot.
    EXPECT_EQ(seen[0].rfind(".song.tavrin.", 0), 0u) << seen[0];
    EXPECT_TRUE(tv8::model::isOurTemporaryName(seen[0])) << seen[0];

    // A step before the rename that fails stops the write: old file kept, temporary gone.
    spit(target, kOldText);
    // Returning false aborts the write before the replace.
    options.beforeReplace = [] { return false; };
    EXPECT_FALSE(writeFileSafely(target, kNewText, options));
    EXPECT_EQ(slurp(target), kOldText);
    EXPECT_EQ(namesIn(f.dir), std::vector<std::string>{"song.tavrin"});
}

TEST(SafeWrite, OnlyTheExactNamesOfOurTemporariesAreOurs)
{
    // Two forms count. The first is dot, target name, dot, a positive pid in range, dash, counter,
    // ".tv8-temp". The older one is dot, name, "_temp", one to eight hex digits, ".tavrin". A
    // missing dot, pid, counter or name, a zero, non-digit or oversized pid, a trailing suffix,
    // too many or no digits, or another extension all fail.
    const std::pair<const char*, bool> cases[] = {
        {".song.tavrin.4242-0.tv8-temp", true},
        {".s.json.1-17.tv8-temp", true},
        {".song_temp1a2b3c4d.tavrin", true}, // the older form
        {".my song_temp0.tavrin", true},
        {"song.tavrin", false},
        {".song.tavrin", false},
        {"song.tavrin.4242-0.tv8-temp", false}, // not hidden
        {"..4242-0.tv8-temp", false},            // no target name
        {".song.tavrin.42a2-0.tv8-temp", false},
        {".song.tavrin.4242.tv8-temp", false},
        {".song.tavrin.-0.tv8-temp", false},
        {".song.tavrin.0-0.tv8-temp", false}, // no process has pid 0
        {".song.tavrin.99999999999-0.tv8-temp", false},
        {".song.tavrin.4242-0.tv8-temp.bak", false},
        {".song_temp.tavrin", false},
        {".song_tempXYZ.tavrin", false},
        {".song_temp123456789.tavrin", false},
        {"song_temp1a2b.tavrin", false},
        {".song_temp1a2b.json", false},
    };
    for (const auto& [name, ours] : cases)
        EXPECT_EQ(tv8::model::isOurTemporaryName(name), ours) << name;
}

TEST(SafeWrite, ASaveRemovesOnlyStaleTemporariesOfOurs)
{
    Folder f;
    // This process's own pid. Its temporaries stay even at two minutes old.
    const std::string me = std::to_string(::getpid());
    const std::string gone = std::to_string(deadPid());
    // getppid names the parent of the test process, which is still running during the test.
    const std::string alive = std::to_string(::getppid());
    struct Entry {
        const char* what;
        std::string name;
        int ageSeconds;
        bool removed;
    };
    // Traced from the expectations: a dead writer's temporary goes at 120 seconds but not at 0. A
    // live writer's goes at 7200 but not at 120. This process's own stays at 120. The older form
    // goes at 7200 but not at 600. Names that are not ours stay at any age.
    const Entry entries[] = {
        {"a dead writer's, two minutes old", ".song.tavrin." + gone + "-3.tv8-temp", 120, true},
        {"a dead writer's, just made", ".song.tavrin." + gone + "-4.tv8-temp", 0, false},
        {"a live writer's, two minutes old", ".other.tavrin." + alive + "-1.tv8-temp", 120, false},
        {"a live writer's, two hours old", ".other.tavrin." + alive + "-2.tv8-temp", 7200, true},
        {"this process's own, two minutes old", ".song.tavrin." + me + "-9999.tv8-temp", 120, false},
        {"the older form, two hours old", ".song_temp1a2b.tavrin", 7200, true},
        {"the older form, ten minutes old", ".song_temp3c4d.tavrin", 600, false},
        {"the user's own file, old", "notes.txt", 7200, false},
        {"a hidden file of the user, old", ".song.tavrin", 7200, false},
    };
    for (const Entry& e : entries) {
        spit(f.dir + "/" + e.name, "x");
        age(f.dir + "/" + e.name, e.ageSeconds);
    }
    // A folder and a link with our names are not files of ours.
    const std::string folderName = ".dir.tavrin." + gone + "-1.tv8-temp";
    const std::string linkName = ".link.tavrin." + gone + "-1.tv8-temp";
    fs::create_directory(f.dir + "/" + folderName);
    age(f.dir + "/" + folderName, 7200);
    fs::create_symlink(f.dir + "/notes.txt", f.dir + "/" + linkName);
    age(f.dir + "/" + linkName, 7200);

    // The save is to song.tavrin, yet the temporary of .other.tavrin is also removed, so the
    // cleanup is not limited to the target's own temporaries.
    ASSERT_TRUE(writeFileSafely(f.dir + "/song.tavrin", kNewText));
    for (const Entry& e : entries)
        EXPECT_EQ(fs::exists(f.dir + "/" + e.name), !e.removed) << e.what;
    EXPECT_TRUE(fs::is_directory(f.dir + "/" + folderName));
    EXPECT_TRUE(fs::is_symlink(f.dir + "/" + linkName));
    // Removing a link must not touch the file it points to.
    EXPECT_EQ(slurp(f.dir + "/notes.txt"), "x");
}

TEST(SafeWrite, AFullOrReadOnlyDiskKeepsTheOldFileAndSaysSo)
{
    // Each case mounts a fresh small file system and has makeTrouble apply the named trouble to
    // it.
    for (const auto& c : tv8test::kDiskCases) {
        SCOPED_TRACE(c.name);
        tv8test::SmallDisk disk;
        if (!disk.mounted)
            GTEST_SKIP() << "cannot mount a small file system here (needs root)";
        const std::string target = disk.dir + "/song.tavrin";
        spit(target, kOldText);
        ASSERT_TRUE(tv8test::makeTrouble(disk, c.trouble));
        std::string why;
        // The write fails and gives a reason, and the old bytes remain.
        EXPECT_FALSE(writeFileSafely(target, kNewText, {}, &why));
        EXPECT_FALSE(why.empty());
        EXPECT_EQ(slurp(target), kOldText);
        // No temporary is left (the read-only disk was never filled).
        const std::vector<std::string> left = c.trouble == tv8test::DiskTrouble::ReadOnly
                                                  ? std::vector<std::string>{"song.tavrin"}
                                                  : std::vector<std::string>{".filler", "song.tavrin"};
        EXPECT_EQ(namesIn(disk.dir), left);
    }
}

TEST(SafeWrite, AStaleTemporaryGivesBackItsSpaceBeforeTheWrite)
{
    tv8test::SmallDisk disk;
    if (!disk.mounted)
        GTEST_SKIP() << "cannot mount a small file system here (needs root)";
    const std::string target = disk.dir + "/song.tavrin";
    spit(target, kOldText);
    // A dead pid and an age of 120 seconds make this temporary one the save may remove.
    const std::string stale = disk.dir + "/.song.tavrin." + std::to_string(deadPid()) + "-0.tv8-temp";
    spit(stale, kNewText); // what a killed save left
    age(stale, 120);
    // With 0 bytes left, the write can succeed only if the stale temporary, as large as kNewText,
    // is removed before the new temporary is written.
    ASSERT_TRUE(disk.fillLeaving(0));
    ASSERT_TRUE(writeFileSafely(target, kNewText));
    EXPECT_EQ(slurp(target), kNewText);
    EXPECT_FALSE(fs::exists(stale));
}

// Without a file system of our own, a file size limit stands in for a full disk: the write
// stops short at the limit, as on a disk with that much space left.
TEST(SafeWrite, AWriteCutShortByAFileSizeLimitKeepsTheOldFile)
{
    // A limit of 0 stops the first byte, and 4096 stops the write partway through the 40000-byte
    // text.
    for (const rlim_t limit : {rlim_t{0}, rlim_t{4096}}) {
        SCOPED_TRACE(limit);
        Folder f;
        const std::string target = f.dir + "/song.tavrin";
        spit(target, kOldText);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit lim{limit, limit};
            if (::setrlimit(RLIMIT_FSIZE, &lim) != 0)
                ::_exit(3);
            ::_exit(writeFileSafely(target, kNewText) ? 1 : 0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the write was taken for success";
        EXPECT_EQ(slurp(target), kOldText);
        // No temporary is left after the cut-short write.
        EXPECT_EQ(namesIn(f.dir), std::vector<std::string>{"song.tavrin"});
    }
}

// Files written in place (MIDI exports) cannot keep the old file, but a shortfall must still
// be reported: 0 bytes or a few KB left, a folder in the way, a missing folder.
TEST(SafeWrite, ADirectWriteReportsEveryShortfall)
{
    Folder f;
    const std::string target = f.dir + "/song.mid";
    std::string why = "unset";
    ASSERT_TRUE(tv8::model::writeFileDirectly(target, kNewText, &why)) << why;
    EXPECT_TRUE(why.empty());
    // There is no temporary here, so writing the shorter kOldText must truncate the file and leave
    // nothing of the longer text.
    ASSERT_TRUE(tv8::model::writeFileDirectly(target, kOldText)); // shorter: no tail of the old
    EXPECT_EQ(slurp(target), kOldText);
    EXPECT_EQ(namesIn(f.dir), std::vector<std::string>{"song.mid"});
    fs::create_directory(f.dir + "/folder.mid");
    EXPECT_FALSE(tv8::model::writeFileDirectly(f.dir + "/folder.mid", kNewText, &why));
    EXPECT_FALSE(why.empty());
    EXPECT_FALSE(tv8::model::writeFileDirectly(f.dir + "/missing/song.mid", kNewText));

    // Only the reported result is checked, because a direct write cannot keep the old file.
    for (const rlim_t limit : {rlim_t{0}, rlim_t{4096}}) {
        SCOPED_TRACE(limit);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit lim{limit, limit};
            if (::setrlimit(RLIMIT_FSIZE, &lim) != 0)
                ::_exit(3);
            ::_exit(tv8::model::writeFileDirectly(target, kNewText) ? 1 : 0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the write was taken for success";
    }
}

TEST(SafeWrite, LineFeedsBecomeCrLfOnce)
{
    // Each lone \n becomes \r\n, while a \n already after \r and a bare \r are left alone. Every
    // \n in the output then has \r before it, so converting again changes nothing.
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"a", "a"},
        {"\n", "\r\n"},
        {"a\nb\n", "a\r\nb\r\n"},
        {"a\r\nb", "a\r\nb"},
        {"a\rb", "a\rb"},
        {"\n\n", "\r\n\r\n"},
        {"\r\r\n", "\r\r\n"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(tv8::model::withCrLf(in), out) << in;
}
