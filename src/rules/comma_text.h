// Comma text: the field syntax of rule lines. Fields are separated by commas
// and by unquoted characters of code 32 or below; double quotes group a field
// and a doubled quote inside stands for one.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kv::rules {

std::vector<std::string> splitCommaText(std::string_view text);

// The fields joined again, a field quoted (inner quotes doubled) when it holds
// a comma, a quote or a character of code 32 or below, and a lone empty field
// as "", so that splitting gives the same fields back.
std::string joinCommaText(const std::vector<std::string>& fields);

// A field in double quotes, inner quotes doubled.
std::string quoteField(std::string_view field);

// An advanced parameter list inside one field: split on commas only (blanks
// do not separate), quotes as in comma text.
std::vector<std::string> splitParameterList(std::string_view text);
// Entries joined with "," and nothing else.
std::string joinParameterList(const std::vector<std::string>& entries);

}  // namespace kv::rules
