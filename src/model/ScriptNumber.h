#pragma once
// Number conversions with ECMAScript semantics: parseFloat / parseInt (radix 10), independent
// of the process locale, and the arithmetic helpers whose results seeds and hashes rely on
// (Math.round, Math.min / Math.max, ToInt32, ToUint32 and the % operator).
#include <cstdint>
#include <string>

namespace tv8::model {

double parseFloatJs(const std::string& text);
double parseIntJs(const std::string& text);

// Math.round: halves go up (-2.5 -> -2), -0.5..-0 give -0, NaN and infinities pass through.
double jsRound(double x) noexcept;

// Math.min / Math.max of two values: NaN if either is NaN, and -0 below +0.
double jsMin(double a, double b) noexcept;
double jsMax(double a, double b) noexcept;

// ToInt32 / ToUint32: truncate, wrap modulo 2^32; NaN and infinities give 0.
std::int32_t toInt32(double x) noexcept;
std::uint32_t toUint32(double x) noexcept;

// The % operator: the result keeps the dividend's sign; x % 0, Infinity % y and NaN give NaN.
double jsRem(double a, double b) noexcept;

} // namespace tv8::model
