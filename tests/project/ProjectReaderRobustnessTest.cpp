// The reader on damaged files: every truncation of a busy file, and every member
// of a busy file replaced by a value of each JSON kind. Nothing may crash, a
// failure must take nothing, and what is read must be a record that writes and
// reads back unchanged. Each test prints the time it takes.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <limits>
#include <variant>

#include "project/ProjectReader.h"
#include "project/ProjectWriter.h"
#include "ProjectTestUtil.h"

namespace {

using namespace tv8test;
using tv8::project::Project;
using tv8::project::Report;

// Prints the elapsed milliseconds when it goes out of scope, so it times the rest of the test from
// where it is declared.
struct Timer {
    const char* what;
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    ~Timer()
    {
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        std::printf("[ time     ] %s: %.0f ms\n", what, ms);
    }
};

// What holds for every record the reader writes.
void expectSound(const Project& p, const std::string& where)
{
    // Every check below is reported with the member path and value that produced the record.
    SCOPED_TRACE(where);
    EXPECT_GE(p.music.loopFrom, 1);
    EXPECT_LE(p.music.loopFrom, p.music.loopTo);
    EXPECT_LE(p.music.loopTo, 16);
    EXPECT_GE(p.editor.activeSlot, 0);
    EXPECT_LE(p.editor.activeSlot, 3);
    for (const auto& v : p.music.drums.voices) {
        EXPECT_GE(v.fm.algo, 0);
        EXPECT_LE(v.fm.algo, 3);
    }
    for (const auto& s : p.music.slots) {
        EXPECT_TRUE(s.sets.playing == "orig" || s.sets.playing == "cap" || s.sets.playing == "build");
        for (const auto* song : {&s.sets.original, &s.sets.captured, &s.sets.build}) {
            ASSERT_EQ(song->size(), 16u);
            for (const auto& pat : *song)
                ASSERT_NE(pat, nullptr);
        }
    }
}

TEST(ProjectReaderRobustness, EveryTruncationOfABusyFileFailsCleanly)
{
    // The read uses factory-like defaults but writes into a record that starts as a different busy
    // project, so any partial read would change its serialized text.
    const Project defaults = factoryLike();
    const std::string text = tv8::project::serialize(busyProject(3, 1));
    const Project before = busyProject(1, 1);
    const std::string beforeText = tv8::project::serialize(before);
    Timer t{"every truncation of a busy file"};
    Project out = before;
    std::size_t bad = 0;
    // Every prefix shorter than the full text, the empty one included, must fail with a single
    // not-readable-JSON failure. After the sixth bad cut the loop stops to keep the output short.
    for (std::size_t n = 0; n < text.size(); ++n) {
        const Report r = tv8::project::load(text.substr(0, n), defaults, out);
        if (r.ok || r.failures.size() != 1 || r.failures[0].rfind("the file is not readable JSON", 0) != 0) {
            ADD_FAILURE() << "cut at " << n;
            if (++bad > 5)
                break;
        }
    }
    // All the failed loads together must have left out untouched.
    EXPECT_EQ(tv8::project::serialize(out), beforeText);
    std::printf("[ size     ] %zu truncations\n", text.size());
}

using Step = std::variant<std::string, std::size_t>;
using Path = std::vector<Step>;

// Follows the first depth steps of path from root. A name step looks up the member with get, and
// an index step takes that array entry. With depth = path.size() - 1 it yields the parent of the
// member the path names.
Value* walk(Value& root, const Path& path, std::size_t depth)
{
    Value* cur = &root;
    for (std::size_t i = 0; i < depth; ++i)
        cur = std::holds_alternative<std::string>(path[i]) ? cur->get(std::get<std::string>(path[i]))
                                                           : &cur->arr[std::get<std::size_t>(path[i])];
    return cur;
}

// Renders a path as .name and [index] steps, such as .music.slots[0]; mayFail compares against
// this text.
std::string show(const Path& path)
{
    std::string out;
    for (const Step& s : path)
        out += std::holds_alternative<std::string>(s) ? "." + std::get<std::string>(s)
                                                      : "[" + std::to_string(std::get<std::size_t>(s)) + "]";
    return out;
}

// Every member of the format; pattern contents (the model's reader) and the
// opaque objects are replaced whole but not entered.
void collect(const Value& v, Path& path, std::vector<Path>& out)
{
    // Records each path below the root before looking inside it. A member named in opaque is
    // recorded but not entered. When such a member holds an array at a depth under six, each entry
    // is recorded as its own path too, except for segments. An opaque name holding an array at
    // depth six or more is entered like any other member.
    static const char* const opaque[] = {"original", "captured", "build", "sound", "voice", "chip", "reverb",
                                         "segments", "random", "extensions"};
    if (!path.empty()) {
        out.push_back(path);
        if (std::holds_alternative<std::string>(path.back()))
            for (const char* o : opaque)
                if (std::get<std::string>(path.back()) == o && (v.kind != Kind::Array || path.size() < 6)) {
                    // Song arrays: each pattern entry is a member too.
                    if (v.kind == Kind::Array && std::string(o) != "segments")
                        for (std::size_t i = 0; i < v.arr.size(); ++i) {
                            path.emplace_back(i);
                            out.push_back(path);
                            path.pop_back();
                        }
                    return;
                }
    }
    // Members and entries are visited in stored order.
    if (v.kind == Kind::Object)
        for (const auto& [k, m] : v.obj) {
            path.emplace_back(k);
            collect(m, path, out);
            path.pop_back();
        }
    else if (v.kind == Kind::Array)
        for (std::size_t i = 0; i < v.arr.size(); ++i) {
            path.emplace_back(i);
            collect(v.arr[i], path, out);
            path.pop_back();
        }
}

TEST(ProjectReaderRobustness, EveryMemberTakesEveryKindOfValue)
{
    const Project defaults = factoryLike();
    const Value root = parsed(tv8::project::serialize(busyProject(2, 2)));
    std::vector<Path> paths;
    Path path;
    collect(root, path, paths);
    const double inf = std::numeric_limits<double>::infinity();
    // Each replacement is one JSON kind or an edge of one: null, a boolean, zero, a negative
    // fraction, huge numbers, NaN, an infinity, a string that is a valid playing-set name, and
    // lists and objects, empty or not.
    const std::vector<std::pair<const char*, Value>> kinds = {
        {"null", Value{}},
        {"true", boolValue(true)},
        {"0", numberValue(0)},
        {"-0.5", numberValue(-0.5)},
        {"1e300", numberValue(1e300)},
        {"-1e300", numberValue(-1e300)},
        {"NaN", numberValue(std::numeric_limits<double>::quiet_NaN())},
        {"-Infinity", numberValue(-inf)},
        {"text", stringValue("build")},
        {"empty list", parsed("[]")},
        {"list", parsed("[{},null,7]")},
        {"empty object", parsed("{}")},
        {"object", parsed("{\"s\":1,\"l\":1,\"p\":1,\"v\":1,\"rec\":true,\"id\":\"x\"}")},
    };
    // Only these members may stop the reading.
    const auto mayFail = [](const std::string& p) {
        return p == ".format" || p == ".version" || p == ".music" || p == ".music.slots";
    };
    Timer t{"every member with every kind of value"};
    std::size_t loads = 0;
    for (const Path& p : paths) {
        const std::string where = show(p);
        // The extra round with k equal to kinds.size() removes the member instead of replacing it;
        // array entries skip that round.
        for (std::size_t k = 0; k <= kinds.size(); ++k) {
            Value file = root;
            // A fresh copy of the file each round keeps every trial to a single change.
            Value* parent = walk(file, p, p.size() - 1);
            const bool erase = k == kinds.size();
            if (!erase) {
                *walk(file, p, p.size()) = kinds[k].second;
            } else if (parent->kind == Kind::Object) {
                auto& members = parent->obj;
                const std::string& key = std::get<std::string>(p.back());
                members.erase(std::find_if(members.begin(), members.end(), [&](const auto& m) { return m.first == key; }));
            } else {
                continue; // an array entry cannot go missing
            }
            const std::string name = where + " = " + (erase ? "missing" : kinds[k].first);
            // Each read starts from the defaults. Only the four members in mayFail may make a read
            // fail.
            Project out = defaults;
            const Report r = tv8::project::fromJson(file, defaults, out);
            ++loads;
            if (!r.ok) {
                EXPECT_TRUE(mayFail(where)) << name << ": " << (r.failures.empty() ? "" : r.failures[0]);
                continue;
            }
            expectSound(out, name);
            // What was read writes and reads back with no warning but the model
            // versions' and writes the same again. Songs are left out here: they
            // dominate the time, and the model reader keeps their bytes (see the
            // round trips).
            Project bare = out;
            for (auto& slot : bare.music.slots)
                slot.sets.original = slot.sets.captured = slot.sets.build = {};
            const Value once = tv8::project::toJson(bare);
            Project again;
            const Report r2 = tv8::project::fromJson(once, defaults, again);
            EXPECT_TRUE(r2.ok) << name;
            // The only warnings tolerated start with "made with a newer " or mention " pattern".
            for (const std::string& w : r2.warnings)
                EXPECT_TRUE(w.rfind("made with a newer ", 0) == 0 || w.find(" pattern") != std::string::npos)
                    << name << ": " << w;
            for (auto& slot : again.music.slots)
                slot.sets.original = slot.sets.captured = slot.sets.build = {};
            EXPECT_TRUE(tv8::json::stringify(tv8::project::toJson(again), 0) == tv8::json::stringify(once, 0)) << name;
            // Stops at the first failing member so one fault does not flood the log with failures
            // from every later trial.
            if (HasFailure())
                return;
        }
    }
    std::printf("[ size     ] %zu members, %zu reads\n", paths.size(), loads);
}

} // namespace
