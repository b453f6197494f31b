#pragma once
// A text compared with its committed golden file line by line, so that a failure names the
// first lines that differ. TV8_WRITE_GOLDENS=1 writes the file instead, after a deliberate
// change: `if (goldenWritten(path, got)) GTEST_SKIP() << "written";` then
// `expectGoldenLines(path, got);`.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace tv8test {

inline bool goldenWritten(const std::string& path, const std::string& got)
{
    if (!std::getenv("TV8_WRITE_GOLDENS"))
        return false;
    std::ofstream(path) << got;
    return true;
}

inline void expectGoldenLines(const std::string& path, const std::string& got)
{
    std::ifstream in(path);
    ASSERT_TRUE(in.good()) << path;
    std::stringstream want;
    want << in.rdbuf();
    std::istringstream a(got), b(want.str());
    std::string la, lb;
    int line = 0;
    while (std::getline(b, lb)) {
        ++line;
        ASSERT_TRUE(std::getline(a, la)) << "line " << line;
        EXPECT_EQ(la, lb) << "line " << line;
    }
    EXPECT_FALSE(std::getline(a, la));
}

} // namespace tv8test
