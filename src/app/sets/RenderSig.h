#pragma once
// The render signature: 16 lowercase hex digits of a 64-bit FNV-1a variant (the standard
// prime, started from 0x14650fb0739d0383) over the bytes of a text, each taken 0..255.
#include <string>

namespace tv8::app {

std::string renderSigOfText(const std::string& text);

} // namespace tv8::app
