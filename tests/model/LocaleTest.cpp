#include "model/Json.h"
#include "model/ScriptNumber.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

bool commaLocaleActive()
{
    const lconv* lc = std::localeconv();
    return lc && std::string(lc->decimal_point) == ",";
}

// Switches the whole process to a locale that writes "1,5". Machines without such a locale
// installed still have its source when the locales package is present: build it into a
// private folder and point LOCPATH there.
bool useCommaLocale(const std::string& scratch)
{
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "de_DE", "fr_FR"})
        if (std::setlocale(LC_ALL, name) && commaLocaleActive())
            return true;
    if (!std::filesystem::exists("/usr/share/i18n/locales/de_DE"))
        return false;
    const std::string cmd = "localedef -i de_DE -f UTF-8 " + scratch + "/de_DE.UTF-8 >/dev/null 2>&1";
    (void)std::system(cmd.c_str()); // warnings give a non-zero status; the result decides
    ::setenv("LOCPATH", scratch.c_str(), 1);
    return std::setlocale(LC_ALL, "de_DE.UTF-8") && commaLocaleActive();
}

} // namespace

TEST(NumbersUnderCommaLocale, TextFormsKeepThePoint)
{
    char pattern[] = "/tmp/tv8-locale-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string scratch = pattern;
    if (!useCommaLocale(scratch)) {
        std::filesystem::remove_all(scratch);
        GTEST_SKIP() << "no locale with a decimal comma could be set";
    }
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    ASSERT_STREQ(probe, "1,5"); // the process locale really writes a comma

    EXPECT_EQ(tv8::json::jsNumber(1.5), "1.5");
    EXPECT_EQ(tv8::json::jsNumber(-2.5e-10), "-2.5e-10");
    EXPECT_EQ(tv8::json::jsNumber(0.1 + 0.2), "0.30000000000000004");
    EXPECT_EQ(tv8::model::parseFloatJs("1.5"), 1.5);
    EXPECT_EQ(tv8::model::parseFloatJs("1,5"), 1);
    EXPECT_EQ(tv8::model::parseIntJs("1.5"), 1);

    tv8::json::Value v;
    std::string error;
    ASSERT_TRUE(tv8::json::parse("[1.5,2.25e1]", v, &error)) << error;
    ASSERT_EQ(v.arr.size(), 2u);
    EXPECT_EQ(v.arr[0].num, 1.5);
    EXPECT_EQ(v.arr[1].num, 22.5);
    EXPECT_EQ(tv8::json::stringify(v, 0), "[1.5,22.5]");
    EXPECT_FALSE(tv8::json::parse("[1,5.5,]", v, &error));

    std::setlocale(LC_ALL, "C");
    ::unsetenv("LOCPATH");
    std::filesystem::remove_all(scratch);
}
