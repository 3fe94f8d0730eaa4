/*
 * Runs the built program from a shell inside a scratch folder and reads back the results.xml it
 * writes. The constructor copies the program and the built installation, then does the first
 * start, which must exit cleanly before any scan. run builds one shell line whose XDG variables
 * point into the session folder, so the program's runtime, config and data folders stay inside it.
 * scan and backupNames go through run, and readXmlResults parses results.xml with plain string
 * searches rather than an XML parser.
 */
#include "program_session.h"

#include <sstream>
#include <stdexcept>

#include "config/ini_file.h"
#include "config/messages.h"
#include "core/exit_codes.h"
#include "file_text.h"
#include "program_runs.h"
#include "support/built_installations.h"

namespace kv::test {
namespace fs = std::filesystem;

namespace {

// Handles the entities in list order with &amp; last, so "&amp;lt;" becomes "&lt;" and not "<".
// Each search resumes one past the one-character replacement.
std::string unescaped(std::string text) {
  static constexpr std::pair<const char*, const char*> kEntities[] = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
  for (const auto& [entity, plain] : kEntities)
    for (auto at = text.find(entity); at != std::string::npos; at = text.find(entity, at + 1))
      text.replace(at, std::string_view(entity).size(), plain);
  return text;
}

// Returns the unescaped text between the first opening tag and the next closing tag, or an empty
// string when the tag is absent. Without a closing tag, substr clamps the count and takes the rest
// of the block.
std::string element(const std::string& block, const std::string& name) {
  const std::string open = "<" + name + ">";
  const auto start = block.find(open);
  if (start == std::string::npos) return {};
  const auto end = block.find("</" + name + ">", start);
  return unescaped(block.substr(start + open.size(), end - start - open.size()));
}

}  // namespace

// Each block runs from one result marker to the next marker, or to the end of the text. For
// `<result class="4">`, stoi reads the digits after the quote and stops at the closing quote,
// giving kind 4. stoi throws when no digits follow.
std::vector<XmlResult> readXmlResults(const fs::path& xml) {
  const std::string text = fileText(xml);
  const std::string marker = "<result class=\"";
  std::vector<XmlResult> results;
  for (auto at = text.find(marker); at != std::string::npos;) {
    const auto next = text.find(marker, at + 1);
    const std::string block = text.substr(at, next == std::string::npos ? std::string::npos : next - at);
    XmlResult r;
    r.kind = std::stoi(block.substr(marker.size()));
    r.product = element(block, "product");
    r.description = element(block, "description");
    r.location = element(block, "location");
    r.ruleId = element(block, "ruleid");
    results.push_back(r);
    at = next;
  }
  return results;
}

std::set<std::string> spywareFound(const std::vector<XmlResult>& results) {
  std::set<std::string> found;
  for (const XmlResult& r : results)
    if (r.kind == kSpywareResult) found.insert(r.ruleId.empty() ? "services:" + r.location : r.ruleId);
  return found;
}

ProgramSession::ProgramSession(const fs::path& description) {
  fs::copy(kProgramDir, program(), fs::copy_options::recursive);
  copyBuiltInstallation(description, target());
  // Any exit status other than clean throws, and the message carries the program's combined output
  // for the test log.
  const auto first = run("");
  if (first.status != core::kExitClean) throw std::runtime_error("first start failed: " + first.out);
}

void ProgramSession::checkUsageTracks() const {
  const fs::path file = data() / "Configuration.ini";
  config::IniFile settings = config::loadIniFile(file);
  // Loads, changes and saves the whole file, so other settings stay. Writes "1" for Tracks.uti and
  // for the entry named by the Internal3 message.
  settings.write("Filesets", "Tracks.uti", "1");
  settings.write("Filesets", config::Message("Internal3"), "1");
  config::saveIniFile(file, settings);
}

CommandResult ProgramSession::run(const std::string& args) const {
  // Every path goes through quoted, which wraps it in single quotes, so blanks in the temporary
  // folder path survive the shell.
  const std::string environment = "XDG_RUNTIME_DIR=" + quoted(root()) + " XDG_CONFIG_HOME=" +
                                  quoted(root() / "config") + " XDG_DATA_HOME=" + quoted(root() / "share");
  return runCommand(environment + " " + quoted(program() / "tarvexkv") + " --target=" + quoted(target()) +
                    " --data=" + quoted(data()) + " /taskbarhide " + args + " 2>&1");
}

std::vector<XmlResult> ProgramSession::scan() const {
  // Removing the old file first means a run that writes no results.xml cannot be read as fresh
  // results; fs::remove reports no error when the file is absent.
  fs::remove(program() / "results.xml");
  const auto r = run("/autocheck /createresultsxml /autoclose");
  if (r.status != core::kExitClean) throw std::runtime_error("scan failed: " + r.out);
  return readXmlResults(program() / "results.xml");
}

std::vector<std::string> ProgramSession::backupNames() const {
  const auto list = run("/listbackups");
  std::vector<std::string> names;
  std::istringstream lines(list.out);
  // Keeps only the lines that contain ".zip" followed by a tab, and takes the text before the
  // first tab; "a.zip\t3 items" yields "a.zip".
  for (std::string line; std::getline(lines, line);)
    if (line.find(".zip\t") != std::string::npos) names.push_back(line.substr(0, line.find('\t')));
  return names;
}

}  // namespace kv::test
