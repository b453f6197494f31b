#pragma once
// strtod in the "C" locale, whatever the process locale is: file texts always use "." as
// the decimal point, also when the user's locale writes a comma.
namespace tv8::model {

// Same contract as std::strtod (whitespace, sign, hex, inf/nan forms, ERANGE results).
double strtodC(const char* text, char** end) noexcept;

} // namespace tv8::model
