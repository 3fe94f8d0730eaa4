// A Mozilla-family preferences file (prefs.js): lines of
// user_pref("name", value); with a string, boolean or integer value. The
// file is kept line by line, so rewriting a preference changes its line
// alone and every line that is no preference (comments, other statements,
// what does not parse) is written back as it was.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kv::browsers {

// Files larger than this are not preferences files of a browser.
inline constexpr std::size_t kMaxPrefsFile = 16u << 20;

struct TMozillaPrefsItem {
  enum class Type { string, boolean, integer };
  std::string name;
  Type type = Type::string;
  std::string value;  // a string's text without quotes or escapes
};

class TMozillaPrefsList {
 public:
  static TMozillaPrefsList parse(std::string_view text);

  const std::vector<TMozillaPrefsItem>& items() const { return items_; }
  // The preference of that name (compared without regard to case).
  const TMozillaPrefsItem* find(std::string_view name) const;
  // Sets a string preference; a new one is added at the end.
  void setString(std::string_view name, std::string_view value);

  // The file's text: unchanged lines as read, changed ones written anew.
  std::string text() const;

 private:
  struct Line {
    std::string raw;                  // without its line break
    std::string ending;               // its own line break, "" for a last line without one
    std::optional<std::size_t> item;  // the preference it holds
    bool changed = false;
  };
  std::vector<Line> lines_;
  std::vector<TMozillaPrefsItem> items_;
  std::string lineBreak_ = "\n";  // for lines added
};

}  // namespace kv::browsers
