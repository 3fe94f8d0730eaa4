// The built program run from a shell against an installation, with a program
// folder, data folder and account of its own, and the results it wrote to
// results.xml read back.
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/real_fixtures.h"
#include "support/temp_dir.h"

namespace kv::test {

// One <result> of results.xml; `kind` is its main type (4 spyware, 5 usage
// track, 1 status).
struct XmlResult {
  int kind = 0;
  std::string product;
  std::string description;
  std::string location;
  std::string ruleId;
};
inline constexpr int kSpywareResult = 4;
inline constexpr int kUsageTrackResult = 5;

std::vector<XmlResult> readXmlResults(const std::filesystem::path& xml);
// The spyware results by rule ID; the service check's, which have none, as
// "services:" and their key.
std::set<std::string> spywareFound(const std::vector<XmlResult>& results);

class ProgramSession {
 public:
  // Copies the built program folder and the installation built from
  // `description` (see support/built_installations.h), and starts the
  // program once, since the first start of an account never scans.
  explicit ProgramSession(const std::filesystem::path& description);

  const std::filesystem::path& root() const { return dir_.path(); }
  std::filesystem::path program() const { return dir_.path() / "program"; }
  std::filesystem::path target() const { return dir_.path() / "target"; }
  std::filesystem::path data() const { return dir_.path() / "data"; }

  // Checks the usage-track group and Tracks.uti for the next scans.
  void checkUsageTracks() const;
  // Runs the program on the target with `args`; standard error joins the output.
  CommandResult run(const std::string& args) const;
  // An unattended scan; throws when it fails, naming its output.
  std::vector<XmlResult> scan() const;
  // The names of the backup archives the fixes left.
  std::vector<std::string> backupNames() const;

 private:
  TempDir dir_;
};

}  // namespace kv::test
