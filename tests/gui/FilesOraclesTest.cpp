// The files the file commands write, checked by outside programs: node reads the recovery
// pair and the stored recent list back to the same text, Python formats the same instants
// as the file times under two time zones, and strace sees the project, "current.tavrin" and
// a style written through a temporary file renamed onto them, and "state.json" and a MIDI
// export written in place.
// Each check is skipped when its program is missing.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>

#include "FilesTestUtil.h"
#include "app/transport/Tempo.h"

using tv8test::output;

using tv8test::FilesRig;

namespace {

// Asks the shell through `command -v`, which exits 0 only when the program is found. Its output is
// discarded.
bool have(const char* tool)
{
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// Single quotes make the shell pass spaces and double quotes in the path through as one argument.
std::string quoted(const juce::File& f)
{
    return "'" + f.getFullPathName().toStdString() + "'";
}

struct ZoneScope {
    std::string old;
    // Separates an unset TZ from an empty one, so the destructor can restore either state.
    bool had;
    explicit ZoneScope(const char* zone)
    {
        const char* o = std::getenv("TZ");
        had = o != nullptr;
        old = o ? o : "";
        setenv("TZ", zone, 1);
        // tzset makes the C library reread TZ, so local-time conversions in this process follow
        // the new zone.
        tzset();
    }
    ~ZoneScope()
    {
        if (had)
            setenv("TZ", old.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
};

} // namespace

TEST(FilesOracles, NodeReadsThePairAndTheRecentListBackToTheSameText)
{
    if (!have("node"))
        GTEST_SKIP() << "node is not installed";
    FilesRig r;
    {
        std::lock_guard lock(r.hub().mutex);
        r.hub().tempo().setTempo(123.456);
        // Non-ASCII letters, a double quote, a backslash and a tab: each must be escaped the way
        // JSON.stringify escapes it.
        r.hub().slots[0].name = "Bäss \"lo\" \\ \t end";
    }
    ASSERT_TRUE(r.files->writeTo(r.dir.getChildFile(juce::CharPointer_UTF8("s\xc3\xbc\xc3\x9f \"q\".tavrin"))));
    r.files->addRecent(r.dir.getChildFile("back\\slash.tavrin"));
    const juce::File recentCopy = r.dir.getChildFile("recent.json");
    // The stored recent list is copied into a file so node can read it like the other two. A
    // missing entry gives empty text.
    recentCopy.replaceWithText(juce::String::fromUTF8(
        r.rig.runtime.store().getItem(tv8::gui::ProjectFiles::kRecentKey).value_or("").c_str()));
    const juce::File script = r.dir.getChildFile("roundtrip.js");
    // Each file is parsed and stringified again. The texts are equal only if the file is exactly
    // JSON.stringify's compact output, with the same escapes, no extra whitespace, and the same
    // key order.
    script.replaceWithText("const fs = require('fs');\n"
                           "let bad = 0;\n"
                           "for (const f of process.argv.slice(2)) {\n"
                           "  const t = fs.readFileSync(f, 'utf8');\n"
                           "  if (JSON.stringify(JSON.parse(t)) !== t) { console.log('differs: ' + f); bad++; }\n"
                           "}\n"
                           "console.log(bad ? 'bad' : 'same');\n");
    const std::string got = output("node " + quoted(script) + " " + quoted(r.recovery().getChildFile("state.json"))
                                   + " " + quoted(r.recovery().getChildFile("current.tavrin")) + " "
                                   + quoted(recentCopy));
    EXPECT_EQ(got, "same\n");
}

TEST(FilesOracles, TimesMatchPythonsIsoFormatInTwoZones)
{
    if (!have("python3"))
        GTEST_SKIP() << "python3 is not installed";
    // Milliseconds since 1970: a round second, .999, a leap day, around a year's end, and now.
    std::vector<juce::int64> instants = {1700000000000, 1700000000999, 1709164800123, 1704067199999, 1704067200000,
                                         946684800001, juce::Time::currentTimeMillis()};
    std::string args;
    for (auto ms : instants)
        args += " " + std::to_string(ms);
    // Builds the UTC instant from whole seconds plus the milliseconds, converts it to the zone in
    // TZ, and prints it with milliseconds. An offset of +00:00 becomes Z, so UTC gives a Z suffix
    // and Asia/Kolkata gives +05:30.
    const char* const py =
        "import sys, datetime as d\n"
        "for a in sys.argv[1:]:\n"
        "    ms = int(a)\n"
        "    t = d.datetime.fromtimestamp(ms // 1000, d.timezone.utc) + d.timedelta(milliseconds=ms % 1000)\n"
        "    print(t.astimezone().isoformat(timespec='milliseconds').replace('+00:00', 'Z'))\n";
    for (const char* zone : {"UTC", "Asia/Kolkata"}) {
        SCOPED_TRACE(zone);
        // TZ is set both here, for isoAt, and on python's command line, so both sides convert in
        // the same zone.
        ZoneScope tz(zone);
        std::string want = output(std::string("TZ=") + zone + " python3 -c \"" + py + "\"" + args);
        std::string got;
        for (auto ms : instants)
            got += tv8::gui::isoAt(juce::Time(ms)).toStdString() + "\n";
        EXPECT_EQ(got, want);
    }
}

// Run by the strace test below in a traced child; skipped otherwise.
TEST(FilesOracles, WritesForTheTrace)
{
    const char* dir = std::getenv("TV8_TRACE_DIR");
    if (dir == nullptr)
        GTEST_SKIP() << "run by StraceSeesTemporaryFilesRenamedOntoTheTargets";
    // The rig is rooted in the given folder, so the traced paths are known in advance: the
    // recovery pair lives under rig.recovery and styles under Styles.
    FilesRig r{juce::File(dir)};
    r.setTempo(99);
    ASSERT_TRUE(r.files->writeTo(juce::File(dir).getChildFile("song.tavrin")));
    r.files->quiet = true;
    ASSERT_TRUE(r.files->saveStyle("Traced"));
    ASSERT_TRUE(r.files->exportMidi(juce::File(dir).getChildFile("song.mid")));
}

TEST(FilesOracles, StraceSeesTemporaryFilesRenamedOntoTheTargets)
{
    if (!have("strace"))
        GTEST_SKIP() << "strace is not installed";
    FilesRig r; // only for its scratch folder
    const juce::File log = r.dir.getChildFile("trace.log");
    const juce::File work = r.dir.getChildFile("work");
    work.createDirectory();
    // Reruns this same executable through /proc/<pid>/exe with only WritesForTheTrace selected. -f
    // follows every thread and child, and the trace records only renames and openat calls.
    const std::string command = "TV8_TRACE_DIR=" + quoted(work) + " strace -f -qq -e trace=rename,renameat,renameat2,openat -o "
                                + quoted(log) + " /proc/" + std::to_string(getpid())
                                + "/exe --gtest_filter=FilesOracles.WritesForTheTrace >/dev/null 2>&1";
    const int rc = std::system(command.c_str());
    // A failure with no log means strace could not attach at all. Once a log exists, the traced
    // run must have succeeded.
    if (rc != 0 && !log.existsAsFile())
        GTEST_SKIP() << "strace could not trace here";
    ASSERT_EQ(rc, 0);
    const juce::StringArray lines = juce::StringArray::fromLines(log.loadFileAsString());
    // True for a successful rename whose target is this exact quoted path and whose source,
    // earlier on the same line, lies in the target's own folder.
    auto renamedOnto = [&](const juce::File& target) {
        const juce::String to = "\"" + target.getFullPathName() + "\"";
        for (const auto& l : lines)
            if (l.contains("rename") && l.contains(to) && l.contains("= 0")
                && l.upToFirstOccurrenceOf(to, false, false).contains(target.getParentDirectory().getFullPathName()))
                return true;
        return false;
    };
    // The closing quote makes the match exact, so a temporary file whose name merely starts with
    // the target's path does not count.
    auto openedForWriting = [&](const juce::File& target) {
        const juce::String name = "\"" + target.getFullPathName() + "\"";
        for (const auto& l : lines)
            if (l.contains("openat(") && l.contains(name) && l.contains("O_CREAT"))
                return true;
        return false;
    };
    const juce::File song = work.getChildFile("song.tavrin");
    const juce::File recovery = work.getChildFile("rig.recovery");
    EXPECT_TRUE(renamedOnto(song)) << log.loadFileAsString();
    EXPECT_FALSE(openedForWriting(song));
    EXPECT_TRUE(renamedOnto(recovery.getChildFile("current.tavrin")));
    EXPECT_FALSE(openedForWriting(recovery.getChildFile("current.tavrin")));
    // "state.json" too: written in place, a kill could leave it empty.
    EXPECT_TRUE(renamedOnto(recovery.getChildFile("state.json")));
    EXPECT_FALSE(openedForWriting(recovery.getChildFile("state.json")));
    const juce::File style = work.getChildFile("Styles/Traced.json");
    EXPECT_TRUE(renamedOnto(style));
    EXPECT_FALSE(openedForWriting(style));
    // The MIDI export is the one write expected in place: created directly and never renamed onto.
    EXPECT_TRUE(openedForWriting(work.getChildFile("song.mid")));
    EXPECT_FALSE(renamedOnto(work.getChildFile("song.mid")));
}
