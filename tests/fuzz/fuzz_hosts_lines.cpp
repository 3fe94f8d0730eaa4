// Any bytes as a hosts file, and its lines as entries to insert and hosts to
// remove. The model must always keep one block, a single start marker
// above a single end marker, and a saved text must load back unchanged.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/hosts_file.h"
#include "platform/hosts_lines.h"

namespace {

void checkBlock(const kv::platform::THostsFile& hosts) {
  if (hosts.StartIndex() < 0 || hosts.EndIndex() <= hosts.StartIndex()) __builtin_trap();
  int markers = 0;
  for (const std::string& line : hosts.Lines()) {
    const std::string_view trimmed = kv::platform::TrimLine(line);
    markers += trimmed == hosts.StartMarker() || trimmed == hosts.EndMarker();
  }
  if (markers != 2) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  kv::platform::THostsFile hosts;
  hosts.LoadText(text);
  checkBlock(hosts);
  const std::string saved = hosts.Text();
  hosts.LoadText(saved);
  if (hosts.Text() != saved) __builtin_trap();

  const std::vector<std::string> lines = hosts.Lines();
  std::vector<std::string> names;
  std::string address;
  for (const std::string& line : lines) {
    std::vector<std::string> found;
    kv::platform::SplitHosts(line, found, address);
    for (const std::string& name : found)
      if (name.empty() || name.find_first_of(" \t#") != std::string::npos) __builtin_trap();
    if (!found.empty()) names.push_back(found.front());
  }
  hosts.InsertEntries(lines);
  checkBlock(hosts);
  hosts.RemoveHosts(names);
  checkBlock(hosts);
  for (const std::string& name : names)
    if (!name.starts_with("//") && hosts.HasHost(name)) __builtin_trap();
  hosts.RemoveBlockEntries();
  checkBlock(hosts);
  if (hosts.EndIndex() != hosts.StartIndex() + 1) __builtin_trap();
  return 0;
}
