#pragma once
// Helpers of the generator tests: reference vectors written by node as hex bit patterns.
#include <bit>
#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace tv8test {

inline double fromHex(const std::string& h)
{
    return std::bit_cast<double>(static_cast<std::uint64_t>(std::stoull(h, nullptr, 16)));
}

// Every NaN compares as the one quiet NaN node prints.
inline std::uint64_t bitsOf(double x)
{
    return x != x ? 0x7ff8000000000000ull : std::bit_cast<std::uint64_t>(x);
}

// The rows of a committed vector file under tests/data/gen, split on spaces.
inline std::vector<std::vector<std::string>> genRows(const std::string& name)
{
    std::vector<std::vector<std::string>> rows;
    std::ifstream in(std::string(TV8_TEST_DATA_DIR) + "/gen/" + name);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream ls(line);
        std::vector<std::string> row;
        for (std::string w; ls >> w;)
            row.push_back(w);
        if (!row.empty())
            rows.push_back(row);
    }
    return rows;
}

// A draw source that returns the given values in order, then `rest` forever, and counts
// every draw (the number and order of draws are part of the builders' behaviour).
struct Scripted {
    std::shared_ptr<std::vector<double>> values = std::make_shared<std::vector<double>>();
    std::shared_ptr<std::size_t> draws = std::make_shared<std::size_t>(0);
    double rest = 0.99;

    std::function<double()> fn() const
    {
        return [v = values, d = draws, r = rest] {
            const std::size_t i = (*d)++;
            return i < v->size() ? (*v)[i] : r;
        };
    }
};

inline Scripted scripted(std::vector<double> values, double rest = 0.99)
{
    Scripted s;
    *s.values = std::move(values);
    s.rest = rest;
    return s;
}

} // namespace tv8test
