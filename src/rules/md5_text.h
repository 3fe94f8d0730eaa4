// MD5 digests (RFC 1321) as hexadecimal text.
#pragma once

#include <string>
#include <string_view>

namespace kv::rules {

std::string md5UpperHex(std::string_view bytes);
std::string md5LowerHex(std::string_view bytes);

}  // namespace kv::rules
