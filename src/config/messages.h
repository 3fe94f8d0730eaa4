// The message table: every text the program shows in a dialog, a status bar,
// a log line or a report caption, addressed by index or by key.
#pragma once

#include <cstddef>
#include <map>
#include <span>
#include <string>
#include <string_view>

namespace kv::config {

inline constexpr std::size_t kMessageCount = 312;

struct MessageEntry {
  std::string_view key;
  std::string_view english;  // "%0D%0A" marks a line break
};

// The built-in entries in index order.
std::span<const MessageEntry, kMessageCount> messageTable();

// The entry's text in the current language (English until a translation is
// installed, and for keys the translation lacks or leaves empty), with every
// "%0D%0A" turned into CR LF. An index out of range throws std::out_of_range.
std::string MessageByIndex(std::size_t index);
// The same by key (case-sensitive, trailing ":" included); empty for a key
// that is not in the table.
std::string Message(std::string_view key);
// The same with its first "%d" replaced by the number.
std::string MessageWithNumber(std::string_view key, long long number);

// Replaces the current translation: key -> text. An empty map means English.
void setMessageTranslation(std::map<std::string, std::string, std::less<>> translation);

}  // namespace kv::config
