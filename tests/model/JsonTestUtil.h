#pragma once
// Small helpers for the model JSON tests: text in, text out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/Json.h"

namespace tv8::testutil {

inline tv8::json::Value parsed(const std::string& text)
{
    tv8::json::Value v;
    std::string error;
    EXPECT_TRUE(tv8::json::parse(text, v, &error)) << error << " in " << text;
    return v;
}

inline std::string compact(const tv8::json::Value& v)
{
    return tv8::json::stringify(v, 0);
}

inline std::vector<std::string> keysOf(const tv8::json::Value& v)
{
    std::vector<std::string> keys;
    for (const auto& member : v.obj)
        keys.push_back(member.first);
    return keys;
}

} // namespace tv8::testutil
