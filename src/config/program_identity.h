// What the program calls itself in reports, logs and its product key.
#pragma once

namespace kv::config {

inline constexpr const char* kProgramTitle = "Tarvex - Kolvane";
inline constexpr const char* kProgramVersion = "1.6.2";

}  // namespace kv::config
