/*
 * Tests the key/value store kept in one JSON file. It covers the empty start, the exact file
 * format, insertion order, and the change counter and dirty flag. It also covers replacing all
 * entries from JSON text, moving an unreadable file aside before overwriting it, and flushes that
 * fail or race with a change. Each test works in a fresh directory made by mkdtemp in SetUp and
 * removed in TearDown.
 */
#include "model/Store.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace fs = std::filesystem;
using tv8::model::Store;

namespace {

class StoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/tv8-store-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir = pattern;
        file = dir + "/storage.json";
    }
    void TearDown() override { fs::remove_all(dir); }

    static std::string slurp(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static void spit(const std::string& path, const std::string& text)
    {
        std::ofstream(path, std::ios::binary) << text;
    }
    // Reads dirty under the store's mutex so the check does not race a flush running on another
    // thread.
    static bool isDirty(const Store& s)
    {
        std::lock_guard lock(s.mutex);
        return s.dirty;
    }

    std::string dir;
    std::string file;
};

} // namespace

TEST_F(StoreTest, MissingFileGivesEmptyCleanStoreAndNoWrite)
{
    Store s(file);
    EXPECT_TRUE(s.keys().empty());
    EXPECT_FALSE(isDirty(s));
    EXPECT_EQ(s.changeCount, 0);
    EXPECT_TRUE(s.flush());
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(StoreTest, FileFormatIsFourLinesForTwoEntries)
{
    Store s(file);
    s.setItem("a", "1");
    s.setItem("b", "x");
    EXPECT_TRUE(isDirty(s));
    ASSERT_TRUE(s.flush());
    EXPECT_FALSE(isDirty(s));
    // Each entry sits on its own line with a one-space indent, and there is no trailing newline.
    // toJson gives the same text, and no temporary file is left beside the file.
    EXPECT_EQ(slurp(file), "{\n \"a\": \"1\",\n \"b\": \"x\"\n}");
    EXPECT_EQ(s.toJson(), slurp(file));
    EXPECT_FALSE(fs::exists(file + ".tmp"));

    Store back(file);
    EXPECT_EQ(back.keys(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(back.getItem("b"), "x");
    EXPECT_EQ(back.getItem("c"), std::nullopt);
}

TEST_F(StoreTest, ChangesKeepInsertionOrderAndCountOnlyRealChanges)
{
    Store s(file);
    s.setItem("x", "1");
    s.setItem("y", "2");
    s.setItem("z", "3");
    s.setItem("x", "changed");
    EXPECT_EQ(s.keys(), (std::vector<std::string>{"x", "y", "z"}));
    // Three inserts plus one real update make four changes, and the update keeps x in its first
    // place.
    EXPECT_EQ(s.changeCount, 4);

    ASSERT_TRUE(s.flush());
    fs::remove(file);
    // The file was deleted, so any change counted here would make the flush below recreate it.
    s.setItem("y", "2"); // same value: no change at all
    s.removeItem("missing");
    EXPECT_EQ(s.changeCount, 4);
    EXPECT_FALSE(isDirty(s));
    EXPECT_TRUE(s.flush());
    EXPECT_FALSE(fs::exists(file));

    s.removeItem("x");
    EXPECT_EQ(s.keys(), (std::vector<std::string>{"y", "z"}));
    EXPECT_EQ(s.changeCount, 5);
    s.setItem("x", "back");
    EXPECT_EQ(s.keys(), (std::vector<std::string>{"y", "z", "x"}));
}

TEST_F(StoreTest, ClearOnEmptyStoreIsAChange)
{
    Store s(file);
    s.clear();
    EXPECT_TRUE(isDirty(s));
    ASSERT_TRUE(s.flush());
    EXPECT_EQ(slurp(file), "{}");
}

TEST_F(StoreTest, LoadKeepsStringMembersOnlyAndStaysClean)
{
    const std::string text = "{\"n\": 1, \"s\": \"text\", \"z\": null, \"s2\": \"\\u00e9\"}";
    spit(file, text);
    Store s(file);
    EXPECT_EQ(s.keys(), (std::vector<std::string>{"s", "s2"}));
    EXPECT_EQ(s.getItem("s2"), "\xC3\xA9");
    EXPECT_FALSE(isDirty(s));
    // Loading counts as one change but leaves the store clean; non-string members are dropped.
    EXPECT_EQ(s.changeCount, 1);
    EXPECT_TRUE(s.flush());
    EXPECT_EQ(slurp(file), text); // not rewritten until something changes
}

TEST_F(StoreTest, FromJsonReplacesEntriesOrRefusesNonObjects)
{
    Store s(file);
    s.setItem("old", "1");
    for (const char* bad : {"[1]", "\"s\"", "{\"a\":", "", "{} x"}) {
        EXPECT_FALSE(s.fromJson(bad)) << bad;
        EXPECT_EQ(s.keys(), std::vector<std::string>{"old"});
    }
    EXPECT_EQ(s.changeCount, 1);
    // A duplicate key keeps its last value and the non-string member is dropped. The whole
    // replacement counts as one change, while each refused text changed nothing.
    EXPECT_TRUE(s.fromJson("{\"k\":\"1\",\"j\":2,\"k\":\"2\"}"));
    EXPECT_EQ(s.keys(), std::vector<std::string>{"k"});
    EXPECT_EQ(s.getItem("k"), "2");
    EXPECT_EQ(s.changeCount, 2);
}

TEST_F(StoreTest, UnreadableFileGivesEmptyStoreAndIsMovedAsideBeforeOverwrite)
{
    for (const std::string& bad : {std::string("{\"a\": \"1\",}"), std::string("[\"a\"]"), std::string()}) {
        fs::remove(file + ".bad");
        spit(file, bad);
        Store s(file);
        EXPECT_TRUE(s.keys().empty());
        EXPECT_FALSE(isDirty(s));
        EXPECT_TRUE(s.flush());
        // The unreadable text stays in place while there is nothing to write. The first writing
        // flush saves it as .bad.
        EXPECT_EQ(slurp(file), bad); // nothing to write yet: the file is left alone
        EXPECT_FALSE(fs::exists(file + ".bad"));

        s.setItem("k", "v");
        ASSERT_TRUE(s.flush());
        EXPECT_EQ(slurp(file + ".bad"), bad);
        EXPECT_EQ(slurp(file), "{\n \"k\": \"v\"\n}");

        s.setItem("k", "w"); // later flushes overwrite normally and keep the saved copy
        ASSERT_TRUE(s.flush());
        EXPECT_EQ(slurp(file + ".bad"), bad);
    }
}

TEST_F(StoreTest, GoodFileIsNeverMovedAside)
{
    spit(file, "{\"a\": \"1\"}");
    Store s(file);
    s.setItem("b", "2");
    ASSERT_TRUE(s.flush());
    EXPECT_FALSE(fs::exists(file + ".bad"));
}

TEST_F(StoreTest, FailedFlushStaysDirtyAndRetries)
{
    const std::string sub = dir + "/later";
    Store s(sub + "/storage.json");
    s.setItem("a", "1");
    // The parent directory does not exist yet, so the write fails and the store stays dirty for a
    // later flush.
    EXPECT_FALSE(s.flush());
    EXPECT_TRUE(isDirty(s));
    fs::create_directory(sub);
    s.setItem("b", "2");
    ASSERT_TRUE(s.flush());
    EXPECT_FALSE(isDirty(s));
    EXPECT_EQ(slurp(sub + "/storage.json"), "{\n \"a\": \"1\",\n \"b\": \"2\"\n}");
}

TEST_F(StoreTest, EmptyPathNeverWrites)
{
    Store s("");
    s.setItem("a", "1");
    // An empty path makes flush report success without writing anything, so the store stays dirty.
    EXPECT_TRUE(s.flush());
    EXPECT_TRUE(isDirty(s));
}

TEST_F(StoreTest, ChangeDuringWriteKeepsStoreDirty)
{
    // The temporary file is a pipe: the flush blocks in its write until this thread reads,
    // which lets a change land deterministically while the file is being written.
    ASSERT_EQ(::mkfifo((file + ".tmp").c_str(), 0600), 0);
    Store s(file);
    s.setItem("big", std::string(256 * 1024, 'x')); // more than a pipe buffer holds
    bool flushed = false;
    std::thread writer([&] { flushed = s.flush(); });

    // Opening the pipe for reading waits until the flush opens it for writing. The 256 KiB value
    // cannot be written until it is read. So the setItem below lands while the flush is mid-write.
    const int fd = ::open((file + ".tmp").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    s.setItem("late", "1");
    std::string got;
    char buf[65536];
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;)
        got.append(buf, static_cast<std::size_t>(n));
    ::close(fd);
    writer.join();

    EXPECT_TRUE(flushed);
    EXPECT_EQ(got.find("late"), std::string::npos);
    // The flush succeeds with the text it had before the change, but that change keeps the store
    // dirty, so the next flush writes it.
    EXPECT_TRUE(isDirty(s));
    ASSERT_TRUE(s.flush());
    EXPECT_FALSE(isDirty(s));
    EXPECT_NE(slurp(file).find("\"late\": \"1\""), std::string::npos);
}
