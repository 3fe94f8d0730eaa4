// How the internals check decides that a file an entry names is missing:
// every path is looked up on the target's drives, a path on a drive this run
// does not map (or a network path) is unknown and never counts as missing,
// and a command line is taken apart to the program or library it starts.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tools/listed_files.h"
#include "tools/target_files.h"

namespace kv::tools {

class InternalsFiles {
 public:
  // `sid`: whose environment expands variables (empty for the machine's).
  // `listed`, when given, answers for files from folder listings kept for
  // the whole check.
  InternalsFiles(const TargetFiles& files, std::string sid, ListedFiles* listed = nullptr);

  // Forgets the unknown paths met so far; call before each entry.
  void Begin() { unknown_ = false; }
  // Whether a path met since Begin lay where this run cannot look: the
  // entry is then never reported.
  bool Unknown() const { return unknown_; }

  // Whether `text` is a full path naming an existing file (a folder does
  // not count); anything else is not one.
  bool Exists(std::string_view text);
  // Exists, or exists with ".exe" appended.
  bool ExistsOrExe(std::string_view text) { return Exists(text) || Exists(std::string(text) + ".exe"); }
  // Whether a file or a folder is there.
  bool FileOrFolderExists(std::string_view text);

  std::string Expanded(std::string_view text) const;
  // The folders of PATH, then the Windows folder and the system folder,
  // each with a trailing backslash.
  const std::vector<std::string>& SearchFolders() const { return searchFolders_; }
  const std::string& WindowsFolder() const { return windowsFolder_; }
  const std::string& SystemFolder() const { return systemFolder_; }

  // The existing file a command line starts; empty when none is found.
  std::string CommandLineFile(std::string_view commandLine);
  // Whether an uninstall command line names an uninstaller that is there
  // (a Windows installer line always counts as there).
  bool UninstallerPresent(std::string_view uninstallString);

 private:
  const TargetFiles& files_;
  ListedFiles* listed_;
  std::string sid_;
  std::string windowsFolder_;
  std::string systemFolder_;
  std::vector<std::string> searchFolders_;
  bool unknown_ = false;
};

// The program of a command line: a quoted start loses its quotes and what
// follows them; otherwise the text is cut after its first "EXE ".
std::string WithoutQuotesAndArguments(std::string_view text);
// The library of "rundll32 lib.dll,Entry": the text after the first blank,
// cut before its first comma; the text itself when it is no such line.
std::string RundllLibrary(std::string_view text);

}  // namespace kv::tools
