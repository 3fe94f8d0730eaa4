// A browser's INI file as its lines, changed in place: lines the program
// does not change (comments, blank lines, lines before the first section)
// stay as they were. Section and value names compare without regard to case.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kv::immunize {

class IniText {
 public:
  // Lines end at CR LF, CR or LF; a UTF-8 byte-order mark is kept aside.
  explicit IniText(std::string_view text);

  bool HasSection(std::string_view section) const;
  // The section's lines that are neither blank nor comments, as written.
  std::vector<std::string> SectionLines(std::string_view section) const;
  // The value of "name=value" in the section (the first one).
  std::optional<std::string> Value(std::string_view section, std::string_view name) const;
  // Replaces the first value of the name, or adds it at the end of the
  // section; a missing section is appended.
  void SetValue(std::string_view section, std::string_view name, std::string_view value);
  // False when the section has no value of the name.
  bool DeleteValue(std::string_view section, std::string_view name);
  // Deletes every section of the name with its lines.
  void EraseSection(std::string_view section);
  void AppendLine(std::string line) { lines_.push_back(std::move(line)); }

  // Lines ending CR LF, the byte-order mark first when there was one.
  std::string Text() const;

 private:
  // [first line after the header, end) of the first section of the name;
  // nullopt when there is none.
  std::optional<std::pair<std::size_t, std::size_t>> Find(std::string_view section) const;
  std::optional<std::size_t> FindValue(std::string_view section, std::string_view name) const;

  bool bom_ = false;
  std::vector<std::string> lines_;
};

}  // namespace kv::immunize
