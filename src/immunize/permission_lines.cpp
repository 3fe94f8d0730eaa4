/*
 * Holds a text permission file as its lines in order, with a deleted flag for each line and a
 * case-folded index from line text to the indexes of its live copies. Contains and Delete look
 * lines up in the index without scanning, and Text writes back every line that was not deleted,
 * spelled as it was read.
 */
#include "immunize/permission_lines.h"

#include <algorithm>

#include "rules/ansi_case.h"

namespace kv::immunize {

namespace {

std::string folded(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = rules::foldAnsiCase(c);
  return out;
}

}  // namespace

PermissionLines::PermissionLines(std::string_view text) {
  while (!text.empty()) {
    // find gives npos for a last line without LF, and min turns that into the end of the text.
    const auto end = std::min(text.find('\n'), text.size());
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    Append(std::string(line));
    // The min keeps remove_prefix inside the text when the last line has no LF.
    text.remove_prefix(std::min(end + 1, text.size()));
  }
}

bool PermissionLines::Contains(std::string_view line) const {
  const auto it = index_.find(folded(line));
  return it != index_.end() && !it->second.empty();
}

bool PermissionLines::Delete(std::string_view line) {
  const auto it = index_.find(folded(line));
  // The index entry stays after its last copy is deleted, so both lookups also test whether it is
  // empty.
  if (it == index_.end() || it->second.empty()) return false;
  // The earliest live copy is deleted first, because Append pushes indexes in order.
  deleted_[it->second.front()] = true;
  it->second.erase(it->second.begin());
  return true;
}

void PermissionLines::Append(std::string line) {
  index_[folded(line)].push_back(lines_.size());
  lines_.push_back(std::move(line));
  deleted_.push_back(false);
}

std::string PermissionLines::Text() const {
  std::string out;
  for (std::size_t i = 0; i < lines_.size(); ++i)
    if (!deleted_[i]) out += lines_[i] + "\n";
  return out;
}

std::string permissionLine(std::string_view type, int permission, std::string_view host) {
  // For example, ("cookie", 2, "ads.example.com") gives "host\tcookie\t2\tads.example.com".
  return "host\t" + std::string(type) + "\t" + std::to_string(permission) + "\t" + std::string(host);
}

}  // namespace kv::immunize
