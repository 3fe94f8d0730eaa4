// The data a fix writes into a registry value, in the type the value already
// has: a change must not turn an expandable string into a plain one or a
// number into text, or the program that reads it breaks.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/reg_types.h"

namespace kv::fix {

// Either the value to write or why there is none.
struct DataToWrite {
  std::optional<platform::RegValue> value;
  std::string problem;
};

// `text` as the data of value `name`:
//   "W=" + decimal      a DWORD of the number's low 16 bits (70000 gives 4464)
//   "B=" + decimal      one byte of binary data (0 to 255)
//   "dword:" + hex      a DWORD, as a .reg file writes it
//   anything else       in the type of `present`: a string, an expandable
//                       string, a multi-string of one item, or a number for a
//                       DWORD or QWORD value; a string when there is no value
// A number that does not parse, or a value type text cannot stand for
// (binary and the rest), gives a problem instead.
DataToWrite dataToWrite(std::string_view name, std::string_view text, const std::optional<platform::RegValue>& present);

}  // namespace kv::fix
