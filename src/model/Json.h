#pragma once
// The one JSON value, reader and writer. Object members keep insertion order,
// which is also file order; numbers print in the ECMAScript form.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tv8::json {

enum class Kind : std::int32_t { Null = 0, Bool = 1, Number = 2, String = 3, Array = 4, Object = 5 };

struct Value {
    Kind kind = Kind::Null;
    bool b = false;
    double num = 0.0;
    std::string str;
    std::vector<Value> arr;
    std::vector<std::pair<std::string, Value>> obj;

    Value() = default;
    Value(const Value&) = default;
    Value(Value&&) noexcept = default;
    Value& operator=(const Value&) = default;
    Value& operator=(Value&&) noexcept = default;
    ~Value() = default;

    // First member with that key, or null when this is not an object or has none.
    const Value* get(const std::string& key) const;
    Value* get(const std::string& key);
    // Replaces in place or appends; a non-object first becomes an empty object.
    Value* set(const std::string& key, Value value);
};

// Shorthands for building documents.
Value numberValue(double x);
Value boolValue(bool b);
Value stringValue(std::string s);
Value arrayValue();  // empty
Value objectValue(); // empty

// Returns false with the first error message; `out` is only touched on success.
bool parse(const std::string& text, Value& out, std::string* error);
// Compact for indent <= 0, otherwise one member or element per line.
std::string stringify(const Value& value, int indent);
// ECMAScript Number-to-String (shortest digits that read back).
std::string jsNumber(double x);

} // namespace tv8::json
