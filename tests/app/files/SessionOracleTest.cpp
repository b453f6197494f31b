// The session against ECMAScript, by tables that tests/data/session/make_vectors.mjs wrote
// with node: the KEY root rule, the default lane colour, and stored session texts that must
// come out byte for byte (the script checks them for stable parse/stringify and member order).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "app/files/BusyHubTestUtil.h"
#include "app/TavrinTestUtil.h"
#include "app/automation/Automation.h"
#include "app/edit/Edit.h"
#include "app/files/Files.h"
#include "model/Json.h"

using tv8::app::Tavrin;
using tv8::json::Value;

namespace {

const std::string kDir = std::string(TV8_TEST_DATA_DIR) + "/session/";

std::string fileText(const std::string& name)
{
    std::ifstream in(kDir + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

Value parsed(const std::string& t)
{
    Value v;
    EXPECT_TRUE(tv8::json::parse(t, v, nullptr)) << t;
    return v;
}

// Set TV8_WRITE_SESSION_TEXTS=1 to write the stored texts anew (then run the script).
void compareOrWrite(const std::string& name, const std::string& text)
{
    if (std::getenv("TV8_WRITE_SESSION_TEXTS")) {
        std::ofstream(kDir + name, std::ios::binary) << text;
        return;
    }
    EXPECT_TRUE(fileText(name) == text) << name << " differs from the hub's text";
}

} // namespace

TEST(SessionOracle, KeyRootRoundsAndWrapsAsTheScriptDoes)
{
    tv8test::HubRig rig;
    Tavrin& h = rig.make();
    std::istringstream lines(fileText("keyroot.txt"));
    std::string input, want;
    int rows = 0;
    while (lines >> input >> want) {
        SCOPED_TRACE(input);
        ASSERT_TRUE(h.files().sessionFromJson(parsed("{\"v\":1,\"keyRoot\":" + input + ",\"slots\":[1,1,1,1]}")));
        EXPECT_EQ(tv8::json::jsNumber(h.edit().keyRoot()), want);
        ++rows;
    }
    EXPECT_GT(rows, 300);
}

TEST(SessionOracle, ADefaultLaneColourIsTheScriptsText)
{
    tv8test::HubRig rig;
    Tavrin& h = rig.make();
    const std::string id = tv8test::busyLaneIds(h)[0];
    std::istringstream lines(fileText("lanecolor.txt"));
    std::string line;
    int rows = 0;
    while (std::getline(lines, line)) {
        const auto tab = line.find('\t');
        ASSERT_NE(tab, std::string::npos);
        const std::string hue = line.substr(0, tab);
        SCOPED_TRACE(hue);
        ASSERT_TRUE(h.files().sessionFromJson(parsed("{\"v\":1,\"lanes\":[{\"id\":\"" + id + "\",\"hue\":" + hue +
                                             "}],\"slots\":[1,1,1,1]}")));
        ASSERT_EQ(h.automation().lanes().size(), 1u);
        EXPECT_EQ(h.automation().lanes()[0].color, line.substr(tab + 1));
        ++rows;
    }
    EXPECT_GT(rows, 10);
}

TEST(SessionOracle, StoredTextsComeOutByteForByte)
{
    tv8test::HubRig rig;
    Tavrin& h = rig.make();
    tv8test::makeBusy(h);
    const std::string busy = tv8::json::stringify(h.files().sessionToJson(), 0);
    compareOrWrite("busy.json", busy);
    // And the stored text reads back into a fresh hub as itself.
    tv8test::HubRig back;
    Tavrin& b = back.make();
    tv8test::busyLaneIds(b);
    ASSERT_TRUE(b.files().sessionFromJson(parsed(fileText("busy.json"))));
    EXPECT_TRUE(tv8::json::stringify(b.files().sessionToJson(), 0) == fileText("busy.json"));
}
