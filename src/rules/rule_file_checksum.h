// The verification checksum of a rule file's lines: 24 upper-case hex digits.
// Empty lines and "//" comment lines do not count, so the header that carries
// the checksum is outside what it covers.
#pragma once

#include <string>
#include <vector>

namespace kv::rules {

std::string ComputeChecksum(const std::vector<std::string>& lines, bool decodeFirst);

}  // namespace kv::rules
