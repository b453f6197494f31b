#pragma once
// Text-to-number conversions with ECMAScript parseFloat / parseInt (radix 10) semantics,
// independent of the process locale.
#include <string>

namespace tv8::model {

double parseFloatJs(const std::string& text);
double parseIntJs(const std::string& text);

} // namespace tv8::model
