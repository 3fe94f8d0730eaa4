// Changing an exclusion list from the window: entries are plain text,
// trimmed, each at most once (compared without regard to case), new ones
// after the old so the file keeps its order.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kv::core {

bool containsExclusion(const std::vector<std::string>& list, std::string_view entry);
// False when the trimmed entry is empty or listed already.
bool addExclusion(std::vector<std::string>& list, std::string_view entry);
// Removes every line equal to the trimmed entry; false when there was none.
bool removeExclusion(std::vector<std::string>& list, std::string_view entry);
// Adds or removes, as a check box on the entry's row says.
void setExcluded(std::vector<std::string>& list, std::string_view entry, bool excluded);

}  // namespace kv::core
