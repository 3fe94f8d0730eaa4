// Registry contents in a form two independent readers can be compared in:
// one sorted line per key and per value, "KEY" or "KEY\tNAME\tTYPE\tHEX",
// key paths relative to the hive root, names folded to one case.
#pragma once

#include <string>
#include <vector>

#include "platform/reg_text.h"

namespace kv::test {

std::vector<std::string> canonicalFromOperations(const std::vector<platform::RegOperation>& ops,
                                                 const std::string& dropPrefix);
// Reads the text `hivexregedit --export HIVE '\'` prints, with a parser of
// its own (keys "[\path]", values "name=hex(N):.." and "name=dword:..").
std::vector<std::string> canonicalFromHivexregedit(const std::string& text);

}  // namespace kv::test
