// What "--help" prints: every switch and option the program reads, one line
// each.
#pragma once

namespace kv::core {

const char* usageText();

}  // namespace kv::core
