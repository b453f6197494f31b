/*
 * Exercises the reader, Value type and writer of model/Json.h. Reader cases pin the first error
 * message for each bad input, show that a failed parse leaves the target alone and a successful
 * one leaves the error text alone, bound nesting depth, accept strtod's number forms such as hex,
 * inf and nan, and decode escapes into UTF-8 bytes. Value cases cover get, set, deep copies and
 * moves; writer cases cover scalars, escaping, indentation and reading back what was written. The
 * helpers nested, number and string build the inputs and expected values.
 */
#include "model/Json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using tv8::json::Kind;
using tv8::json::parse;
using tv8::json::stringify;
using tv8::json::Value;

namespace {

// nested(2, "1") is "[[1]]".
std::string nested(int depth, const std::string& inner)
{
    return std::string(static_cast<std::size_t>(depth), '[') + inner
        + std::string(static_cast<std::size_t>(depth), ']');
}

Value number(double d)
{
    Value v;
    v.kind = Kind::Number;
    v.num = d;
    return v;
}

Value string(const std::string& s)
{
    Value v;
    v.kind = Kind::String;
    v.str = s;
    return v;
}

} // namespace

TEST(JsonReader, FailuresGiveTheFirstMessageAndLeaveOutUntouched)
{
    struct Case {
        std::string text;
        const char* message;
    };
    // Extra text after a literal reports "trailing characters" at top level but "expected , or ]"
    // inside an array, as "truex" and "[truex]" show; a lone "{" reports "expected string", not
    // "unexpected end".
    const Case cases[] = {
        {"", "unexpected end"},
        {" \t\r\n ", "unexpected end"},
        {"[", "unexpected end"},
        {"[1,", "unexpected end"},
        {"{", "expected string"},
        {"{1:2}", "expected string"},
        {"{\"a\",1}", "expected :"},
        {"{\"a\":1 \"b\":2}", "expected , or }"},
        {"{\"a\":1", "expected , or }"},
        {"[1,]", "bad value"},
        {"x", "bad value"},
        {"-", "bad value"},
        {"\f", "bad value"},
        {"[1 2]", "expected , or ]"},
        {"[1", "expected , or ]"},
        {"[truex]", "expected , or ]"},
        {"\"abc", "unterminated string"},
        {"\"a\\x\"", "bad escape"},
        {"\"a\\", "bad escape"},
        {"\"\\u12", "bad \\u"},
        {"\"\\u12g4\"", "bad \\u"},
        {"\"\\ud83d\\u12\"", "bad \\u"},
        {"\"\\ud83d\\uzzzz\"", "bad \\u"},
        {"1 2", "trailing characters"},
        {"truex", "trailing characters"},
        {"nullnull", "trailing characters"},
        {nested(201, "1"), "too deep"},
        {"{\"a\":" + nested(200, "1") + "}", "too deep"},
    };
    for (const auto& c : cases) {
        // Starts as a string, so any change made by a failing parse would show.
        Value out = string("keep");
        std::string error;
        EXPECT_FALSE(parse(c.text, out, &error)) << c.text;
        EXPECT_EQ(error, c.message) << c.text;
        EXPECT_EQ(out.kind, Kind::String) << c.text;
        EXPECT_EQ(out.str, "keep") << c.text;
        // The same input must also fail when no error string is given.
        EXPECT_FALSE(parse(c.text, out, nullptr)) << c.text;
    }
}

TEST(JsonReader, SuccessKeepsTheCallersErrorText)
{
    Value out;
    std::string error = "earlier";
    ASSERT_TRUE(parse(" [ ] ", out, &error));
    EXPECT_EQ(error, "earlier");
    EXPECT_EQ(out.kind, Kind::Array);
}

TEST(JsonReader, DepthLimitCountsContainers)
{
    Value out;
    // 201 nested empty arrays parse, while 1 inside 201 arrays, or inside an object and 200
    // arrays, is too deep; 7 inside 200 arrays parses to the chain walked below.
    EXPECT_TRUE(parse(nested(201, ""), out, nullptr));
    ASSERT_TRUE(parse(nested(200, "7"), out, nullptr));
    const Value* v = &out;
    for (int i = 0; i < 200; ++i) {
        ASSERT_EQ(v->kind, Kind::Array);
        ASSERT_EQ(v->arr.size(), 1u);
        v = &v->arr[0];
    }
    EXPECT_EQ(v->kind, Kind::Number);
    EXPECT_EQ(v->num, 7);
}

TEST(JsonReader, NumbersInEveryStrtodForm)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* text;
        double value;
    };
    // Leading plus and zeros, bare points, hex integers and floats, inf spellings, overflow to
    // infinity, underflow to 0, a leading \f\v inside a number (a lone \f is a bad value) and a
    // subnormal.
    const Case cases[] = {
        {"+1", 1},        {"007", 7},          {".5", 0.5},        {"5.", 5},
        {"0x10", 16},     {"0x1A", 26},        {"0x1p4", 16},      {"-Infinity", -inf},
        {"inf", inf},     {"INFINITY", inf},   {"1e400", inf},     {"-1e400", -inf},
        {"1e-400", 0},    {"\f\v12", 12},      {"-0", -0.0},       {"1.5e3", 1500},
        {"4.9406564584124654e-324", 4.9406564584124654e-324},
        {"0.1", 0.1},
    };
    for (const auto& c : cases) {
        Value out;
        ASSERT_TRUE(parse(c.text, out, nullptr)) << c.text;
        ASSERT_EQ(out.kind, Kind::Number) << c.text;
        EXPECT_EQ(out.num, c.value) << c.text;
        // EXPECT_EQ treats -0 and 0 as equal, so the sign is checked on its own.
        EXPECT_EQ(std::signbit(out.num), std::signbit(c.value)) << c.text;
    }
    for (const char* text : {"NaN", "nan", "-nan", "nan(123)"}) {
        Value out;
        ASSERT_TRUE(parse(text, out, nullptr)) << text;
        EXPECT_EQ(out.kind, Kind::Number);
        EXPECT_TRUE(std::isnan(out.num)) << text;
    }
}

TEST(JsonReader, LiteralsAndStructure)
{
    Value out;
    ASSERT_TRUE(parse(" { \"a\" : [ true , false , null , -2.5 ] , \"b\" : { } , \"c\" : \"x\" } ", out,
                      nullptr));
    ASSERT_EQ(out.kind, Kind::Object);
    ASSERT_EQ(out.obj.size(), 3u);
    EXPECT_EQ(out.obj[0].first, "a");
    const Value& a = out.obj[0].second;
    ASSERT_EQ(a.arr.size(), 4u);
    EXPECT_EQ(a.arr[0].kind, Kind::Bool);
    EXPECT_TRUE(a.arr[0].b);
    EXPECT_EQ(a.arr[1].kind, Kind::Bool);
    EXPECT_FALSE(a.arr[1].b);
    EXPECT_EQ(a.arr[2].kind, Kind::Null);
    EXPECT_EQ(a.arr[3].num, -2.5);
    EXPECT_EQ(out.obj[1].second.kind, Kind::Object);
    EXPECT_TRUE(out.obj[1].second.obj.empty());
    EXPECT_EQ(out.get("c")->str, "x");
}

TEST(JsonReader, RepeatedKeyKeepsFirstPlaceAndLastValue)
{
    // Small objects and objects large enough to use the key index behave alike.
    for (int extra : {0, 40}) {
        std::string text = "{\"k\":1";
        for (int i = 0; i < extra; ++i)
            text += ",\"m" + std::to_string(i) + "\":" + std::to_string(i);
        // "k" comes back after "z", yet keeps first place with value 2, so "z" stays last among
        // extra + 2 members.
        text += ",\"z\":0,\"k\":2";
        if (extra > 0)
            text += ",\"m0\":\"again\"";
        text += "}";
        Value out;
        ASSERT_TRUE(parse(text, out, nullptr)) << text;
        ASSERT_EQ(out.obj.size(), static_cast<std::size_t>(extra + 2));
        EXPECT_EQ(out.obj[0].first, "k");
        EXPECT_EQ(out.obj[0].second.num, 2);
        EXPECT_EQ(out.obj.back().first, "z");
        if (extra > 0) {
            EXPECT_EQ(out.obj[1].first, "m0");
            EXPECT_EQ(out.obj[1].second.str, "again");
        }
    }
}

TEST(JsonReader, StringBytesAndEscapes)
{
    struct Case {
        std::string text;
        std::string bytes;
    };
    const Case cases[] = {
        {"\"\\ud83d\\ude00\"", "\xF0\x9F\x98\x80"},
        {"\"\\uD83D\\uDE00\"", "\xF0\x9F\x98\x80"},
        {"\"\\ud83d\"", "\xED\xA0\xBD"},
        {"\"\\ud83d\\u0041\"", "\xED\xA0\xBD" "A"},
        {"\"\\ud83d\\ud83d\\ude00\"", "\xED\xA0\xBD\xF0\x9F\x98\x80"},
        {"\"\\ud83dx\\ude00\"", "\xED\xA0\xBDx\xED\xB8\x80"},
        {"\"\\ude00\"", "\xED\xB8\x80"},
        {"\"\\u0000\\u007f\\u0080\\u07FF\\u0800\\uffff\"",
         std::string("\0\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF", 12)},
        {"\"\\\"\\/\\\\\\b\\f\\n\\r\\t\"", "\"/\\\b\f\n\r\t"},
        {"\"a\tb\nc\x01\xFF\"", "a\tb\nc\x01\xFF"},
        {std::string("\"nul\0inside\"", 12), std::string("nul\0inside", 10)},
    };
    for (const auto& c : cases) {
        Value out;
        std::string error;
        ASSERT_TRUE(parse(c.text, out, &error)) << c.text << ": " << error;
        ASSERT_EQ(out.kind, Kind::String);
        EXPECT_EQ(out.str, c.bytes) << c.text;
    }
}

TEST(JsonValue, GetAndSet)
{
    Value v = number(3);
    // set turns a non-object into an object, returns the stored member and replaces an existing
    // key where it stands.
    Value* stored = v.set("a", number(1));
    EXPECT_EQ(v.kind, Kind::Object);
    ASSERT_EQ(v.obj.size(), 1u);
    EXPECT_EQ(stored, &v.obj[0].second);
    v.set("b", number(2));
    v.set("a", string("x"));
    ASSERT_EQ(v.obj.size(), 2u);
    EXPECT_EQ(v.obj[0].first, "a");
    EXPECT_EQ(v.obj[0].second.str, "x");
    EXPECT_EQ(v.get("b")->num, 2);
    EXPECT_EQ(v.get("c"), nullptr);

    Value arr;
    ASSERT_TRUE(parse("[1]", arr, nullptr));
    // An array yields nothing even for an index-like key, through both the mutable and the const
    // get.
    EXPECT_EQ(arr.get("0"), nullptr);
    const Value& constArr = arr;
    EXPECT_EQ(constArr.get("0"), nullptr);
}

TEST(JsonValue, CopiesAreDeepAndMovesEmptyTheSource)
{
    Value a;
    ASSERT_TRUE(parse("{\"x\":[1,{\"y\":\"long enough to live on the heap, not inline\"}]}", a, nullptr));
    Value b = a;
    // Changing the copy's nested member must leave the original's string alone, so copies share no
    // nested values.
    b.get("x")->arr[1].set("y", number(5));
    EXPECT_EQ(a.get("x")->arr[1].get("y")->str, "long enough to live on the heap, not inline");

    Value s = string("some text that is long enough to be allocated");
    s.arr.push_back(number(1));
    Value t;
    // After move assignment the source's string, array and object are all empty, though s held
    // both a string and an array.
    t = std::move(s);
    EXPECT_TRUE(s.str.empty());
    EXPECT_TRUE(s.arr.empty());
    EXPECT_TRUE(s.obj.empty());
    EXPECT_EQ(t.str, "some text that is long enough to be allocated");
}

TEST(JsonWriter, ScalarsAndStrings)
{
    Value t;
    t.kind = Kind::Bool;
    t.b = true;
    struct Case {
        Value value;
        std::string text;
    };
    const Case cases[] = {
        {Value(), "null"},
        {t, "true"},
        {number(std::numeric_limits<double>::infinity()), "null"},
        {number(-std::numeric_limits<double>::infinity()), "null"},
        {number(std::numeric_limits<double>::quiet_NaN()), "null"},
        {number(-0.0), "0"},
        {number(0.1 + 0.2), "0.30000000000000004"},
        {string("\x7F"), "\"\x7F\""},
        {string("a/b\xC3\xA9\xFF"), "\"a/b\xC3\xA9\xFF\""},
        {string("\"\\\b\f\n\r\t"), "\"\\\"\\\\\\b\\f\\n\\r\\t\""},
        {string(std::string("\x1B\x01\x1F\0", 4)), "\"\\u001b\\u0001\\u001f\\u0000\""},
    };
    // Scalars ignore indent, so 0 and 2 give the same text.
    for (const auto& c : cases)
        for (int indent : {0, 2})
            EXPECT_EQ(stringify(c.value, indent), c.text);
}

TEST(JsonWriter, Layout)
{
    Value v;
    Value a;
    a.kind = Kind::Array;
    a.arr.push_back(number(1));
    a.arr.push_back(number(2));
    v.set("a", a);
    Value emptyObject;
    emptyObject.kind = Kind::Object;
    v.set("b", emptyObject);

    // A positive indent puts each member on its own line one step deeper, with ": " after keys;
    // empty containers stay {} and [], and a negative indent writes the compact form, as 0 does.
    EXPECT_EQ(stringify(v, 2), "{\n  \"a\": [\n    1,\n    2\n  ],\n  \"b\": {}\n}");
    EXPECT_EQ(stringify(v, 0), "{\"a\":[1,2],\"b\":{}}");
    EXPECT_EQ(stringify(v, -3), "{\"a\":[1,2],\"b\":{}}");
    EXPECT_EQ(stringify(emptyObject, 4), "{}");
    Value emptyArray;
    emptyArray.kind = Kind::Array;
    EXPECT_EQ(stringify(emptyArray, 4), "[]");
}

TEST(JsonWriter, ReadsBackWhatItWrote)
{
    // Already in the writer's compact spelling, exponents such as 1e+21 and 5e-324 included, so
    // indent 0 must reproduce it byte for byte.
    const std::string text =
        "{\"n\":[0,-1.5,1e+21,5e-324,1.7976931348623157e+308],\"s\":\"\\u0001\\\"\xE2\x82\xAC\","
        "\"o\":{\"deep\":[[[]],{}]},\"t\":true,\"f\":false,\"z\":null}";
    Value v;
    ASSERT_TRUE(parse(text, v, nullptr));
    EXPECT_EQ(stringify(v, 0), text);
    for (int indent = 1; indent <= 4; ++indent) {
        Value back;
        ASSERT_TRUE(parse(stringify(v, indent), back, nullptr));
        EXPECT_EQ(stringify(back, 0), text);
    }
}
