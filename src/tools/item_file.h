// From the text an entry stores to the file it names on the target's
// drives: command lines of startup places ("rundll32 x.dll,Entry", quoted
// and unquoted paths with blanks, variables, "\??\" and "\SystemRoot\"), and
// library paths of helpers and providers.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "tools/target_files.h"

namespace kv::tools {

class ItemFileResolver {
 public:
  explicit ItemFileResolver(const TargetFiles& files);

  // The file a command line starts, for the user `sid` (variables from that
  // user's environment; empty for the machine): the first candidate that is
  // an existing file, each candidate taken as it is when it is a full path
  // and otherwise looked for in the system folder, the Windows folder, its
  // "system" folder and the PATH folders. When none exists, the last
  // candidate that names the program stays.
  std::string CommandLineFile(std::string_view commandLine, std::string_view sid = {});

  // A library path stored in the registry: the text itself when it is an
  // existing file; the library of a rundll32 line; else the text cleaned of
  // "\??\", "%SystemRoot%", "\SystemRoot\" and "%ProgramFiles%" and looked
  // for below the Windows folder, then the system (or program files)
  // folder. `context` is the key the text was read from: a key of a further
  // installation ("PE_D_...") keeps the choice on that installation's drive.
  // When no file is found the cleaned text stays, below the Windows folder
  // when it named that folder.
  std::string ResolveItemFile(std::string_view stored, std::string_view context) const;

 private:
  const std::map<std::string, std::string>& environment(std::string_view sid);
  std::vector<std::string> searchFolders(std::string_view sid);
  std::string located(const std::string& candidate, std::string_view sid);

  const TargetFiles& files_;
  std::string windowsFolder_;
  std::vector<std::string> windowsFolders_;  // the target's, then every further installation's
  std::string programFiles_;
  std::map<std::string, std::map<std::string, std::string>> environments_;  // by user
};

}  // namespace kv::tools
