#include "tools/item_file.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "platform/text_codec.h"

namespace kv::tools {
namespace {

using platform::equalsNoCase;
using platform::startsWithNoCase;

// A drive path such as "C:\x" (letter, colon, backslash) or a UNC path starting with two
// backslashes; "C:" alone or "C:x" is not full.
bool isFullPath(std::string_view text) {
  return (text.size() >= 3 && std::isalpha(static_cast<unsigned char>(text[0])) && text[1] == ':' && text[2] == '\\') ||
         text.starts_with("\\\\");
}

std::string withoutPrefix(std::string_view text, std::string_view prefix) {
  // Case-insensitive; the text comes back unchanged when the prefix is absent.
  return std::string(startsWithNoCase(text, prefix) ? text.substr(prefix.size()) : text);
}

std::string collapsedBackslashes(std::string text) {
  // The search starts at index 1 to keep the leading "\\" of a UNC path. Each later doubled
  // backslash loses one, so "C:\Windows\\System32" becomes "C:\Windows\System32".
  for (std::size_t at; (at = text.find("\\\\", 1)) != std::string::npos;) text.erase(at, 1);
  return text;
}

const std::string* findVariable(const std::map<std::string, std::string>& env, std::string_view name) {
  // Names match without regard to case; when several match, the first in map order wins.
  for (const auto& [key, value] : env)
    if (equalsNoCase(key, name)) return &value;
  return nullptr;
}

// Where `needle` (ASCII) first occurs in `text` without regard to case.
std::size_t findNoCase(std::string_view text, std::string_view needle) {
  const auto at = std::search(text.begin(), text.end(), needle.begin(), needle.end(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
  });
  return at == text.end() ? std::string_view::npos : static_cast<std::size_t>(at - text.begin());
}

// %NAME% replaced by its value; an unknown name stays as written.
std::string expanded(std::string_view text, const std::map<std::string, std::string>& env) {
  std::string out;
  while (!text.empty()) {
    const auto open = text.find('%');
    const auto close = open == std::string_view::npos ? open : text.find('%', open + 1);
    // A lone "%" with no closing one ends the loop, and the rest is copied unchanged.
    if (close == std::string_view::npos) break;
    out.append(text.substr(0, open));
    // An empty name ("%%") is not looked up.
    const std::string* value = close > open + 1 ? findVariable(env, text.substr(open + 1, close - open - 1)) : nullptr;
    if (value) {
      out += *value;
      text.remove_prefix(close + 1);
    } else {
      // For an unknown name the text up to, but not including, the closing % is copied, and
      // scanning restarts at that %, so it can open the next name: "%X%Y%" with only Y known gives
      // "%X" followed by Y's value.
      out.append(text.substr(open, close - open));
      text.remove_prefix(close);
    }
  }
  out.append(text);
  return out;
}

// The library a "rundll32 x.dll,Entry args" line loads; nullopt for any
// other text.
std::optional<std::string> rundllLibrary(std::string_view text) {
  // Any text starting with "rundll32" matches, so "rundll32.exe" does too. The library is what
  // follows the first blank, after further blanks are skipped, cut at the first comma, with
  // enclosing quotes dropped: 'rundll32 "x.dll",Go' gives x.dll.
  if (!startsWithNoCase(text, "rundll32")) return std::nullopt;
  const auto blank = text.find(' ');
  if (blank == std::string_view::npos) return std::nullopt;
  std::string_view rest = text.substr(blank + 1);
  while (rest.starts_with(' ')) rest.remove_prefix(1);
  rest = rest.substr(0, rest.find(','));
  if (rest.size() >= 2 && rest.front() == '"' && rest.back() == '"') rest = rest.substr(1, rest.size() - 2);
  return std::string(rest);
}

// The program names a command line may start, most likely first: the quoted
// part; the library of rundll32; the text up to and with ".exe"; for an
// unquoted line with blanks, every part before a blank, as Windows tries
// them ("C:\Program Files\My App\app -x" is "C:\Program", then
// "C:\Program Files\My", ...).
std::vector<std::string> programCandidates(const std::string& text) {
  // The whole text is always the first candidate, so a command that is itself an existing path
  // wins.
  std::vector<std::string> out{text};
  if (text.starts_with('"')) {
    const auto close = text.find('"', 1);
    // An unclosed quote takes everything after it; a quoted line gets no other candidates.
    out.push_back(text.substr(1, close == std::string::npos ? std::string::npos : close - 1));
    return out;
  }
  if (auto library = rundllLibrary(text)) out.push_back(*library);
  // The text is cut right after the first ".exe" in any case: "C:\app.exe -x" gives "C:\app.exe".
  if (const auto exe = findNoCase(text, ".exe"); exe != std::string::npos) out.push_back(text.substr(0, exe + 4));
  // Each blank adds its prefix both as written and with ".exe" appended, shortest prefix first.
  for (std::size_t blank = text.find(' '); blank != std::string::npos; blank = text.find(' ', blank + 1)) {
    out.push_back(text.substr(0, blank));
    out.push_back(text.substr(0, blank) + ".exe");
  }
  return out;
}

}  // namespace

ItemFileResolver::ItemFileResolver(const TargetFiles& files) : files_(files) {
  const platform::WindowsTarget& target = files.target();
  windowsFolder_ = target.systemRoot();
  // The target's own folder is first, so ResolveItemFile checks it before any further
  // installation.
  windowsFolders_.push_back(windowsFolder_);
  for (const auto& installation : target.installations()) windowsFolders_.push_back(installation.systemRoot);
  // ProgramFiles comes from the machine environment; when it is absent, programFiles_ stays empty
  // and ResolveItemFile skips that fallback.
  if (const std::string* folder = findVariable(environment({}), "ProgramFiles")) programFiles_ = *folder;
}

const std::map<std::string, std::string>& ItemFileResolver::environment(std::string_view sid) {
  // The empty sid is cached under "-" and is also asked of the target as "-".
  const std::string key(sid.empty() ? "-" : sid);
  auto known = environments_.find(key);
  // Each environment is read once per user; the returned reference stays valid because map nodes
  // do not move when later ones are inserted.
  if (known == environments_.end()) known = environments_.emplace(key, files_.target().environment(key)).first;
  return known->second;
}

std::vector<std::string> ItemFileResolver::searchFolders(std::string_view sid) {
  // The fixed folders come first, so a file in System32 beats one of the same name found on PATH.
  std::vector<std::string> folders{windowsFolder_ + "\\System32", windowsFolder_, windowsFolder_ + "\\system"};
  if (const std::string* path = findVariable(environment(sid), "Path")) {
    std::string_view rest = *path;
    while (!rest.empty()) {
      const auto semicolon = rest.find(';');
      std::string folder(rest.substr(0, semicolon));
      while (folder.ends_with('\\')) folder.pop_back();
      // PATH entries that are not full paths, such as ones still holding %variables%, are skipped.
      if (isFullPath(folder)) folders.push_back(std::move(folder));
      rest = semicolon == std::string_view::npos ? std::string_view() : rest.substr(semicolon + 1);
    }
  }
  return folders;
}

std::string ItemFileResolver::located(const std::string& candidate, std::string_view sid) {
  if (candidate.empty()) return {};
  // A full path is only checked, never searched for.
  if (isFullPath(candidate)) return files_.fileExists(candidate) ? candidate : std::string();
  // A relative path with a folder or drive part is not searched for in any folder, so it cannot be
  // located.
  if (candidate.find('\\') != std::string::npos || candidate.find(':') != std::string::npos) return {};
  for (const std::string& folder : searchFolders(sid))
    if (files_.fileExists(folder + "\\" + candidate)) return folder + "\\" + candidate;
  return {};
}

std::string ItemFileResolver::CommandLineFile(std::string_view commandLine, std::string_view sid) {
  std::string text(commandLine);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  text = withoutPrefix(text, "\\??\\");
  // substr(11) keeps the backslash that ends "\SystemRoot", so "\SystemRoot\System32\x.sys"
  // becomes windowsFolder_ + "\System32\x.sys".
  if (startsWithNoCase(text, "\\SystemRoot\\")) text = windowsFolder_ + text.substr(11);
  text = expanded(text, environment(sid));
  const std::vector<std::string> candidates = programCandidates(text);
  for (const std::string& candidate : candidates)
    if (std::string file = located(candidate, sid); !file.empty()) return file;
  // Nothing exists: the likeliest program name, the whole text when no part
  // of it looks like one.
  return candidates.size() > 1 ? candidates[1] : candidates[0];
}

std::string ItemFileResolver::ResolveItemFile(std::string_view stored, std::string_view context) const {
  std::string text = withoutPrefix(stored, "\\??\\");
  // The stored text is checked first, so a full path that exists is returned without any
  // rewriting.
  if (files_.fileExists(text)) return text;
  // The library of a rundll32 line is looked for like any stored name.
  if (auto library = rundllLibrary(text)) {
    if (files_.fileExists(*library)) return *library;
    // When the library is not found as it stands, it replaces the text, so the cleanup below works
    // on the library name rather than the whole rundll32 line.
    text = std::move(*library);
  }
  const std::size_t length = text.size();
  text = withoutPrefix(text, "%SystemRoot%");
  text = withoutPrefix(text, "\\SystemRoot\\");
  // A name given below the Windows folder stays a full path there when the
  // file is missing, rather than a bare relative name.
  const bool inWindows = text.size() != length;
  // Drops the leading backslash before the join: "%SystemRoot%\System32\x.dll" becomes
  // "System32\x.dll".
  if (startsWithNoCase(text, "\\System32\\")) text.erase(0, 1);
  bool programFolder = false;
  if (startsWithNoCase(text, "%ProgramFiles%")) {
    // 14 is the length of "%ProgramFiles%"; the remaining leading backslash doubles on the join
    // and is collapsed when checked and returned.
    text.erase(0, 14);
    programFolder = true;
  }
  std::vector<std::string> candidates;
  for (const std::string& windows : windowsFolders_)
    if (files_.fileExists(collapsedBackslashes(windows + "\\" + text))) candidates.push_back(windows + "\\" + text);
  // The System32 or Program Files fallback is tried only when no Windows folder holds the file.
  if (candidates.empty()) {
    for (const std::string& windows : windowsFolders_) {
      const std::string fallback = programFolder ? programFiles_ : windows + "\\System32";
      if (fallback.empty()) continue;
      if (files_.fileExists(collapsedBackslashes(fallback + "\\" + text))) candidates.push_back(fallback + "\\" + text);
    }
  }
  // Used when no candidate is on the chosen drive: the cleaned text, put below the target's
  // Windows folder when a Windows prefix was removed.
  std::string chosen = inWindows ? windowsFolder_ + "\\" + text : text;
  const auto pe = findNoCase(context, "PE_");
  // The drive is the character after "PE_" in the context ("...PE_D_..." gives D); without "PE_",
  // it is the drive of the target's Windows folder.
  const char drive = pe != std::string::npos && pe + 3 < context.size() ? context[pe + 3] : windowsFolder_.front();
  // A later match overwrites an earlier one, so the last candidate on that drive wins; candidates
  // on other drives are never chosen.
  for (const std::string& candidate : candidates)
    if (std::toupper(static_cast<unsigned char>(candidate.front())) == std::toupper(static_cast<unsigned char>(drive)))
      chosen = candidate;
  return collapsedBackslashes(chosen);
}

}  // namespace kv::tools
