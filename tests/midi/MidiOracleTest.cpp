// Our written files read by mido and midicsv (Debian's python3-mido and midicsv, which
// scripts/install-deps.sh installs): each must find exactly the events the File asks for.
#include "midi/MidiFile.h"
#include "MidiOracleCases.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Runs the oracle script over the files; its output split into each file's lines.
std::map<std::string, std::vector<std::string>> oracleEvents(const std::string& reader,
    const std::vector<std::string>& paths, std::string& failure)
{
    std::string cmd = "/usr/bin/python3 " TV8_TEST_DATA_DIR "/midi/oracle_events.py " + reader;
    for (const auto& p : paths)
        cmd += " '" + p + "'";
    cmd += " 2>&1";
    std::map<std::string, std::vector<std::string>> out;
    FILE* pipe = popen(cmd.c_str(), "r");
    if (!pipe) {
        failure = "cannot run " + cmd;
        return out;
    }
    std::string all;
    char buf[4096];
    while (std::size_t n = fread(buf, 1, sizeof buf, pipe))
        all.append(buf, n);
    if (pclose(pipe) != 0) {
        failure = reader + " failed (install python3-mido and midicsv): " + all;
        return out;
    }
    std::vector<std::string>* current = nullptr;
    std::size_t at = 0;
    while (at < all.size()) {
        std::size_t nl = all.find('\n', at);
        if (nl == std::string::npos)
            nl = all.size();
        const std::string line = all.substr(at, nl - at);
        at = nl + 1;
        if (line.rfind("== ", 0) == 0)
            current = &out[line.substr(3)];
        else if (current)
            current->push_back(line);
    }
    return out;
}

std::string joined(const std::vector<std::string>& lines)
{
    std::string s;
    for (const auto& l : lines)
        s += l + "\n";
    return s;
}

TEST(MidiOracle, MidoAndMidicsvFindTheEventsOurWriterMeant)
{
    // A folder of this process's own: two test runs on one machine must not write each
    // other's files.
    const fs::path dir = fs::path(testing::TempDir()) / ("tv8-midi-oracle-" + std::to_string(getpid()));
    fs::create_directories(dir);
    std::vector<std::string> paths;
    std::map<std::string, std::vector<std::string>> expected;
    for (const auto& c : tv8test::oracleCases()) {
        const std::string path = (dir / (c.name + ".mid")).string();
        std::ofstream(path, std::ios::binary) << tv8::midi::write(c.file);
        paths.push_back(path);
        expected[path] = tv8test::expectedEvents(c.file);
    }
    for (const std::string reader : {"mido", "midicsv"}) {
        std::string failure;
        const auto got = oracleEvents(reader, paths, failure);
        ASSERT_TRUE(failure.empty()) << failure;
        for (const auto& p : paths) {
            const auto it = got.find(p);
            ASSERT_NE(it, got.end()) << reader << " " << p;
            EXPECT_EQ(joined(it->second), joined(expected[p])) << reader << " " << p;
        }
    }
    fs::remove_all(dir);
}

} // namespace
