/*
 * Always returns the single not-running line.
 */
#include "tools/process_list.h"

namespace kv::tools {

std::vector<std::string> ProcessListLines() { return {std::string(kNotRunningText)}; }

}  // namespace kv::tools
