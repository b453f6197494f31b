/*
 * Holds a JSON tree as a tagged Value whose object members are an ordered list of key/value pairs,
 * and converts it to and from text. Parser moves a cursor over the input string by recursive
 * descent and records only the first error. parse moves the finished tree into the caller's value
 * only on success. write emits compact or indented text, and jsNumber formats numbers in the
 * ECMAScript style from the shortest digits that read back through strtodC.
 */
#include "model/Json.h"

#include "model/CLocale.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>
#include <unordered_map>

namespace tv8::json {

// ---------------------------------------------------------------------------------------------
// Value

const Value* Value::get(const std::string& key) const
{
    // Linear scan, so a key that appears more than once in the list is found at its first
    // occurrence.
    if (kind != Kind::Object)
        return nullptr;
    for (const auto& member : obj)
        if (member.first == key)
            return &member.second;
    return nullptr;
}

Value* Value::get(const std::string& key)
{
    // Reuses the const lookup. The cast only removes a constness that this non-const object never
    // had.
    return const_cast<Value*>(static_cast<const Value&>(*this).get(key));
}

Value* Value::set(const std::string& key, Value value)
{
    // Switching to an object clears the other containers. b and num keep their old values but are
    // not read for an object.
    if (kind != Kind::Object) {
        kind = Kind::Object;
        str.clear();
        arr.clear();
        obj.clear();
    }
    for (auto& member : obj)
        if (member.first == key) {
            member.second = std::move(value);
            return &member.second;
        }
    // The returned pointer points into obj and goes stale once a later append grows the vector;
    // the same holds for the replace path above.
    obj.emplace_back(key, std::move(value));
    return &obj.back().second;
}

// ---------------------------------------------------------------------------------------------
// Reader

namespace {

// Nesting deeper than this is rejected before recursing, which bounds the stack used by value,
// array and object together.
constexpr int kMaxDepth = 200;
// Objects with more members than this find repeated keys through a hash index instead of a
// linear scan, so large documents stay linear.
constexpr std::size_t kIndexThreshold = 16;

class Parser {
public:
    // p_ and end_ point into text, so the string must outlive the parser.
    explicit Parser(const std::string& text)
        : p_(text.c_str()), end_(text.c_str() + text.size())
    {
    }

    bool parseDocument(Value& out)
    {
        if (!value(out, 0))
            return false;
        skipBlanks();
        if (p_ != end_)
            return fail("trailing characters");
        return true;
    }

    const std::string& error() const { return error_; }

private:
    const char* p_;
    const char* const end_;
    std::string error_;

    // Keeps only the first message, since a failure returns up through every caller. Returning
    // false lets callers write return fail(...).
    bool fail(const char* message)
    {
        if (error_.empty())
            error_ = message;
        return false;
    }

    void skipBlanks()
    {
        // Only the four JSON whitespace characters count as blanks.
        while (p_ < end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\n' || *p_ == '\r'))
            ++p_;
    }

    bool literal(const char* word, std::size_t n)
    {
        // The length is checked first so memcmp never reads past end_.
        if (static_cast<std::size_t>(end_ - p_) >= n && std::memcmp(p_, word, n) == 0) {
            p_ += n;
            return true;
        }
        return false;
    }

    bool value(Value& v, int depth)
    {
        if (depth > kMaxDepth)
            return fail("too deep");
        skipBlanks();
        if (p_ == end_)
            return fail("unexpected end");
        switch (*p_) {
        case '"':
            v.kind = Kind::String;
            return string(v.str);
        case '[':
            return array(v, depth);
        case '{':
            return object(v, depth);
        default:
            break;
        }
        if (literal("true", 4)) {
            v.kind = Kind::Bool;
            v.b = true;
            return true;
        }
        if (literal("false", 5)) {
            v.kind = Kind::Bool;
            v.b = false;
            return true;
        }
        if (literal("null", 4)) {
            v.kind = Kind::Null;
            return true;
        }
        // The text is a std::string, so strtod always meets a terminating NUL.
        char* stop = nullptr;
        const double d = model::strtodC(p_, &stop);
        // If no character was consumed, there is no number here.
        if (stop == p_)
            return fail("bad value");
        v.kind = Kind::Number;
        v.num = d;
        p_ = stop;
        return true;
    }

    bool array(Value& v, int depth)
    {
        ++p_; // '['
        v.kind = Kind::Array;
        skipBlanks();
        if (p_ < end_ && *p_ == ']') {
            ++p_;
            return true;
        }
        for (;;) {
            // The element is added before it is parsed. On failure a partial array remains, but
            // parse discards the whole result.
            v.arr.emplace_back();
            if (!value(v.arr.back(), depth + 1))
                return false;
            skipBlanks();
            if (p_ < end_ && *p_ == ',') {
                ++p_;
                continue;
            }
            if (p_ < end_ && *p_ == ']') {
                ++p_;
                return true;
            }
            return fail("expected , or ]");
        }
    }

    bool object(Value& v, int depth)
    {
        ++p_; // '{'
        v.kind = Kind::Object;
        skipBlanks();
        if (p_ < end_ && *p_ == '}') {
            ++p_;
            return true;
        }
        // Stays empty until the object reaches kIndexThreshold members.
        std::unordered_map<std::string, std::size_t> index;
        std::string key;
        for (;;) {
            skipBlanks();
            if (p_ == end_ || *p_ != '"')
                return fail("expected string");
            key.clear();
            if (!string(key))
                return false;
            skipBlanks();
            if (p_ == end_ || *p_ != ':')
                return fail("expected :");
            ++p_;
            Value member;
            if (!value(member, depth + 1))
                return false;
            store(v.obj, index, key, std::move(member));
            skipBlanks();
            if (p_ < end_ && *p_ == ',') {
                ++p_;
                continue;
            }
            if (p_ < end_ && *p_ == '}') {
                ++p_;
                return true;
            }
            return fail("expected , or }");
        }
    }

    // Same result as Value::set: a repeated key replaces the earlier value in its place.
    static void store(std::vector<std::pair<std::string, Value>>& obj,
                      std::unordered_map<std::string, std::size_t>& index, const std::string& key,
                      Value&& member)
    {
        // Small objects use a linear scan. Adding the 16th member fills the index with every
        // member so far. From then on each key is found or appended through the index, so the 17th
        // distinct key is stored at position 16.
        if (obj.size() < kIndexThreshold) {
            for (auto& m : obj)
                if (m.first == key) {
                    m.second = std::move(member);
                    return;
                }
            obj.emplace_back(key, std::move(member));
            if (obj.size() == kIndexThreshold)
                for (std::size_t i = 0; i < obj.size(); ++i)
                    index.emplace(obj[i].first, i);
            return;
        }
        // emplace records the next position only for a new key. A repeated key replaces the value
        // at its recorded position, which keeps first-seen order.
        auto [it, inserted] = index.emplace(key, obj.size());
        if (!inserted) {
            obj[it->second].second = std::move(member);
            return;
        }
        obj.emplace_back(key, std::move(member));
    }

    static int hexDigit(char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    // Reads the four digits after "\u" at p_; p_ is left after them.
    bool hex4(unsigned& cp)
    {
        // On failure p_ is left at the start of the digits.
        if (end_ - p_ < 4)
            return fail("bad \\u");
        cp = 0;
        for (int i = 0; i < 4; ++i) {
            const int d = hexDigit(p_[i]);
            if (d < 0)
                return fail("bad \\u");
            cp = cp << 4 | static_cast<unsigned>(d);
        }
        p_ += 4;
        return true;
    }

    static void appendUtf8(std::string& s, unsigned cp)
    {
        // Encodes a code point as one to four UTF-8 bytes. A high or low surrogate that was not
        // joined into a pair becomes a three-byte sequence.
        if (cp < 0x80) {
            s += static_cast<char>(cp);
        } else if (cp < 0x800) {
            s += static_cast<char>(0xC0 | cp >> 6);
            s += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            s += static_cast<char>(0xE0 | cp >> 12);
            s += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
            s += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            s += static_cast<char>(0xF0 | cp >> 18);
            s += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
            s += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
            s += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }

    bool string(std::string& s)
    {
        ++p_; // opening quote
        for (;;) {
            const char* run = p_;
            // Copies the whole run up to the next quote or backslash in one append.
            while (p_ < end_ && *p_ != '"' && *p_ != '\\')
                ++p_;
            s.append(run, p_);
            if (p_ == end_)
                return fail("unterminated string");
            // This consumes the character that ended the run. If it was a backslash, the escape
            // letter comes next.
            if (*p_++ == '"')
                return true;
            if (p_ == end_)
                return fail("bad escape");
            const char c = *p_++;
            switch (c) {
            case '"': s += '"'; break;
            case '/': s += '/'; break;
            case '\\': s += '\\'; break;
            case 'b': s += '\b'; break;
            case 'f': s += '\f'; break;
            case 'n': s += '\n'; break;
            case 'r': s += '\r'; break;
            case 't': s += '\t'; break;
            case 'u': {
                unsigned cp = 0;
                if (!hex4(cp))
                    return false;
                if (cp >= 0xD800 && cp <= 0xDBFF && end_ - p_ >= 2 && p_[0] == '\\' && p_[1] == 'u') {
                    const char* second = p_;
                    p_ += 2;
                    unsigned low = 0;
                    if (!hex4(low))
                        return false;
                    if (low >= 0xDC00 && low <= 0xDFFF)
                        cp = 0x10000 + (cp - 0xD800) * 0x400 + (low - 0xDC00);
                    else
                        p_ = second; // not a pair: the second escape is read on its own
                }
                appendUtf8(s, cp);
                break;
            }
            default:
                return fail("bad escape");
            }
        }
    }
};

// ---------------------------------------------------------------------------------------------
// Writer

void quote(std::string& out, const std::string& s)
{
    static const char kHex[] = "0123456789abcdef";
    out += '"';
    const char* p = s.data();
    const char* const end = p + s.size();
    while (p < end) {
        const char* run = p;
        // Bytes below 0x20, the quote and the backslash end the run. Bytes of 0x80 and above pass
        // through unchanged, and '/' is never escaped.
        while (p < end && static_cast<unsigned char>(*p) >= 0x20 && *p != '"' && *p != '\\')
            ++p;
        out.append(run, p);
        if (p == end)
            break;
        const unsigned char c = static_cast<unsigned char>(*p++);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            out += "\\u00";
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
            break;
        }
    }
    out += '"';
}

void lineBreak(std::string& out, int indent, int level)
{
    // A non-positive indent writes no line break and no spaces, which gives the compact form.
    if (indent <= 0)
        return;
    out += '\n';
    out.append(static_cast<std::size_t>(indent) * static_cast<std::size_t>(level), ' ');
}

void write(std::string& out, const Value& v, int indent, int level)
{
    switch (v.kind) {
    case Kind::Null:
        out += "null";
        return;
    case Kind::Bool:
        out += v.b ? "true" : "false";
        return;
    case Kind::Number:
        // jsNumber would produce NaN or Infinity, which JSON cannot read back, so non-finite
        // numbers are written as null.
        if (std::isfinite(v.num))
            out += jsNumber(v.num);
        else
            out += "null";
        return;
    case Kind::String:
        quote(out, v.str);
        return;
    case Kind::Array:
        out += '[';
        for (std::size_t i = 0; i < v.arr.size(); ++i) {
            if (i > 0)
                out += ',';
            lineBreak(out, indent, level + 1);
            write(out, v.arr[i], indent, level + 1);
        }
        // An empty array stays on one line as []; the object branch below does the same with {}.
        if (!v.arr.empty())
            lineBreak(out, indent, level);
        out += ']';
        return;
    case Kind::Object:
        out += '{';
        for (std::size_t i = 0; i < v.obj.size(); ++i) {
            if (i > 0)
                out += ',';
            lineBreak(out, indent, level + 1);
            quote(out, v.obj[i].first);
            // The space after the colon appears only in indented output.
            out += indent > 0 ? ": " : ":";
            write(out, v.obj[i].second, indent, level + 1);
        }
        if (!v.obj.empty())
            lineBreak(out, indent, level);
        out += '}';
        return;
    }
    out += "null"; // a kind outside the enumeration: write something that reads back
}

} // namespace

bool parse(const std::string& text, Value& out, std::string* error)
{
    Parser parser(text);
    Value result;
    // The parser fills a local Value, so a failed parse leaves out unchanged.
    if (!parser.parseDocument(result)) {
        if (error)
            *error = parser.error();
        return false;
    }
    out = std::move(result);
    return true;
}

std::string stringify(const Value& value, int indent)
{
    std::string out;
    write(out, value, indent, 0);
    return out;
}

// ---------------------------------------------------------------------------------------------
// Numbers

namespace {

struct Decimal {
    char digits[24]; // significant digits, no point
    int count = 0;   // number of digits
    int exponent = 0; // power of ten of the first digit
};

// Splits the scientific text "d.ddde+xx" into digits and exponent.
Decimal splitScientific(const char* first, const char* last)
{
    Decimal d;
    const char* p = first;
    // Only digits are kept, so the point is skipped: "1.25e+02" gives digits 125, count 3,
    // exponent 2. Digits beyond 24 are dropped.
    for (; p < last && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9' && d.count < 24)
            d.digits[d.count++] = *p;
    if (p < last) {
        ++p;
        int sign = 1;
        if (*p == '+' || *p == '-') {
            sign = *p == '-' ? -1 : 1;
            ++p;
        }
        int e = 0;
        for (; p < last; ++p)
            e = e * 10 + (*p - '0');
        d.exponent = sign * e;
    }
    return d;
}

// The digits of a (finite, > 0) as "%.*e" gives them at the first precision that reads back.
// std::to_chars is locale-free and rounds exactly like printf; its shortest form tells the
// smallest precision worth trying, because no shorter text can read back.
Decimal shortestNearest(double a)
{
    char buf[64];
    // Without a precision, to_chars gives the shortest text that reads back. Its digit count sets
    // where the search starts.
    auto shortest = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific);
    const Decimal s = splitScientific(buf, shortest.ptr);
    // Precision counts digits after the point, so p = count - 1 starts at the shortest form's
    // length. Precision 16 gives 17 significant digits, and the loop accepts that result without a
    // check.
    for (int p = s.count - 1; p <= 16; ++p) {
        auto r = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific, p);
        Decimal d = splitScientific(buf, r.ptr);
        if (p == 16)
            return d;
        if (d.count == s.count && d.exponent == s.exponent
            && std::memcmp(d.digits, s.digits, static_cast<std::size_t>(d.count)) == 0)
            return d; // the shortest form reads back by construction
        *r.ptr = '\0';
        // Accepted only when the digits at this precision convert back to exactly a.
        if (model::strtodC(buf, nullptr) == a)
            return d;
    }
    return s; // not reached: precision 16 returns above
}

} // namespace

std::string jsNumber(double x)
{
    if (std::isnan(x))
        return "NaN";
    if (std::isinf(x))
        return x > 0 ? "Infinity" : "-Infinity";
    // Both +0 and -0 print as 0.
    if (x == 0)
        return "0";

    std::string out;
    if (x < 0)
        out += '-';
    Decimal d = shortestNearest(std::fabs(x));
    // Trailing zeros are dropped so k counts only significant digits. The exponent stays the same.
    while (d.count > 1 && d.digits[d.count - 1] == '0')
        --d.count;
    const int k = d.count;
    // n is the position of the decimal point counted from the first digit: 12.5 has digits 125 and
    // n = 2.
    const int n = d.exponent + 1;
    const std::string_view digits(d.digits, static_cast<std::size_t>(k));

    // Integers of up to 21 digits are padded with zeros: 1500 has digits 15, k = 2, n = 4.
    if (k <= n && n <= 21) {
        out += digits;
        out.append(static_cast<std::size_t>(n - k), '0');
    } else if (0 < n && n <= 21) {
        out += digits.substr(0, static_cast<std::size_t>(n));
        out += '.';
        out += digits.substr(static_cast<std::size_t>(n));
    } else if (-6 < n && n <= 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-n), '0');
        out += digits;
    } else {
        out += digits[0];
        if (k > 1) {
            out += '.';
            out += digits.substr(1);
        }
        out += 'e';
        out += n - 1 >= 0 ? '+' : '-';
        out += std::to_string(n - 1 >= 0 ? n - 1 : 1 - n);
    }
    return out;
}

// Each builder sets only the kind and its payload; the other fields keep their defaults.
Value arrayValue()
{
    Value v;
    v.kind = Kind::Array;
    return v;
}

Value objectValue()
{
    Value v;
    v.kind = Kind::Object;
    return v;
}

Value numberValue(double x)
{
    Value v;
    v.kind = Kind::Number;
    v.num = x;
    return v;
}

Value boolValue(bool b)
{
    Value v;
    v.kind = Kind::Bool;
    v.b = b;
    return v;
}

Value stringValue(std::string s)
{
    Value v;
    v.kind = Kind::String;
    v.str = std::move(s);
    return v;
}

} // namespace tv8::json
