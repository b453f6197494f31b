#pragma once
// The version the About window and the application report.

namespace tv8::gui {

inline constexpr const char* kAppVersion = "1.0.0";

} // namespace tv8::gui
