// The text permission store of older Mozilla browsers ("hostperm.1"): one
// permission a line, "host", type word, 1 (allow) or 2 (deny) and the host
// name, separated by tabs. Lines are compared whole, without regard to case;
// lines this program does not change stay as they are.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kv::immunize {

class PermissionLines {
 public:
  // Lines end at LF; a CR before it is dropped.
  explicit PermissionLines(std::string_view text);

  bool Contains(std::string_view line) const;
  // Deletes the first line equal to `line`; false when there is none.
  bool Delete(std::string_view line);
  void Append(std::string line);
  // The lines left, each ending LF.
  std::string Text() const;

 private:
  std::vector<std::string> lines_;
  std::vector<bool> deleted_;
  std::unordered_map<std::string, std::vector<std::size_t>> index_;  // folded line -> live indexes, in order
};

// "host\t<type>\t<1 or 2>\t<host name>".
std::string permissionLine(std::string_view type, int permission, std::string_view host);

}  // namespace kv::immunize
