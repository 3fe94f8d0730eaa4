/*
 * Turns rule patterns into the files and folders they name. A pattern loses its mode prefix and is
 * split into names at its separator. walk then goes level by level from the drive, asking the
 * directory cache for one subfolder when a name is plain and testing every listed subfolder
 * otherwise. findFiles matches the last name against each reached folder's files, while
 * findFolders walks every name as a folder.
 */
#include "scan/file_walk.h"

#include <iterator>
#include <optional>

#include "platform/text_codec.h"
#include "platform/win_path.h"
#include "scan/rule_evaluation.h"

namespace kv::scan {
namespace {

constexpr std::string_view kRegexPrefix = "<regexpr>";
constexpr std::string_view kDoubledBackslash = "\\\\";
// Brackets are counted: "<regexpr>" has nine characters and qualifies, while "<abcdefghij>" has
// twelve and is no prefix.
constexpr std::size_t kMaxModePrefix = 10;

bool isRegex(std::string_view prefix) { return prefix == kRegexPrefix; }

// The doubled backslash is chosen only for a regex body that holds one; every other pattern splits
// at the single backslash.
std::string_view separatorOf(std::string_view prefix, std::string_view body) {
  return isRegex(prefix) && body.find(kDoubledBackslash) != std::string_view::npos ? kDoubledBackslash : "\\";
}

// The non-empty names of `text` between separators.
std::vector<std::string_view> splitNames(std::string_view text, std::string_view separator) {
  std::vector<std::string_view> names;
  while (!text.empty()) {
    const auto at = text.find(separator);
    const std::string_view name = text.substr(0, at);
    if (!name.empty()) names.push_back(name);
    if (at == std::string_view::npos) break;
    text.remove_prefix(at + separator.size());
  }
  return names;
}

// The names of a path or pattern, drives not counted.
std::size_t folderNameCount(std::string_view text) {
  // A name ending in a colon counts as a drive, so C:\Windows\Temp gives 2 and \x.dll gives 1.
  std::size_t count = 0;
  for (const std::string_view name : splitNames(text, "\\"))
    if (!name.ends_with(':')) ++count;
  return count;
}

// One name of a pattern, matched against the names of a folder: a plain name
// is looked up, anything else is made ready once for all of them.
class NameMatcher {
 public:
  // A name is literal only with no prefix and no * or ?, so even a <wc> prefix makes it a pattern.
  // A regex name is anchored as ^(?:name)$, so it must match a whole name rather than part of one.
  NameMatcher(std::string_view prefix, std::string_view name) {
    if (prefix.empty() && name.find_first_of("*?") == std::string_view::npos)
      text_ = name;
    else if (isRegex(prefix))
      pattern_.emplace(std::string(kRegexPrefix) + "^(?:" + std::string(name) + ")$");
    else
      pattern_.emplace(std::string(prefix) + std::string(name));
  }

  bool literal() const { return !pattern_; }
  const std::string& text() const { return text_; }
  bool operator()(ScanContext& scan, std::string_view name) const { return matches(scan, *pattern_, name); }

 private:
  std::string text_;
  std::optional<rules::PatternMatcher> pattern_;
};

// The folders reached from the drive through `names`; nullopt when the first
// name is no drive.
std::optional<std::vector<std::string>> walk(ScanContext& scan, DirectoryCache& directories, std::string_view prefix,
                                             const std::vector<std::string_view>& names) {
  if (names.empty()) return std::nullopt;
  // The first name plus a backslash must parse as a local drive root such as C:\; a UNC root or
  // any other first name gives nullopt.
  const std::string root = std::string(names.front()) + "\\";
  const auto drive = platform::WinPath::parse(root);
  if (!drive || !drive->isRoot() || drive->isUnc()) return std::nullopt;
  std::vector<std::string> reached{drive->str()};
  // Each pass replaces the reached folders by their matching subfolders, and the loop ends early
  // once a level reaches none.
  for (std::size_t i = 1; i < names.size() && !reached.empty(); ++i) {
    const NameMatcher matcher(prefix, names[i]);
    std::vector<std::string> next;
    for (const std::string& folder : reached) {
      if (matcher.literal()) {
        if (auto sub = directories.subfolder(folder, matcher.text())) next.push_back(folder + *sub + "\\");
        continue;
      }
      for (const std::string& sub : directories.listing(folder).subfolders) {
        // Once this level holds kMaxWalkFolders folders, the rest of every listing is skipped, so
        // wildcards cannot grow a level past the cap.
        if (next.size() >= kMaxWalkFolders) break;
        if (matcher(scan, sub)) next.push_back(folder + sub + "\\");
      }
    }
    reached = std::move(next);
  }
  return reached;
}

}  // namespace

std::string_view patternModePrefix(std::string_view pattern) {
  // A text starting with "<$" is a placeholder, not a mode.
  if (!pattern.starts_with('<') || pattern.starts_with("<$")) return {};
  const auto close = pattern.find('>');
  if (close == std::string_view::npos || close + 1 > kMaxModePrefix) return {};
  return pattern.substr(0, close + 1);
}

bool placeholdersNamedFolders(std::string_view ruleText, std::string_view expanded) {
  ruleText.remove_prefix(patternModePrefix(ruleText).size());
  expanded.remove_prefix(patternModePrefix(expanded).size());
  std::string literal;
  bool folderPlaceholder = false;
  while (!ruleText.empty()) {
    // The literal text is the rule text with each closed <$...> removed; an unclosed "<$" stays as
    // written.
    const auto at = ruleText.find("<$");
    const auto close = at == std::string_view::npos ? at : ruleText.find('>', at);
    if (close == std::string_view::npos) {
      literal += ruleText;
      break;
    }
    literal += ruleText.substr(0, at);
    if (ruleText.substr(at, close - at).find("DRIVE") == std::string_view::npos) folderPlaceholder = true;
    ruleText.remove_prefix(close + 1);
  }
  // For <$WINDIR>\x.dll the literal \x.dll has 1 name. C:\Windows\x.dll has 2 and passes, while
  // C:\x.dll has 1 and fails.
  return !folderPlaceholder || folderNameCount(expanded) > folderNameCount(literal);
}

std::vector<FoundFile> findFiles(ScanContext& scan, DirectoryCache& directories, std::string_view pattern) {
  const std::string_view prefix = patternModePrefix(pattern);
  const std::string_view body = pattern.substr(prefix.size());
  const std::string_view separator = separatorOf(prefix, body);
  // The last separator parts folders from the file name: C:\Temp\*.tmp walks C: then Temp and
  // matches *.tmp. A pattern with no separator, or with a trailing one, names no file.
  const auto last = body.rfind(separator);
  if (last == std::string_view::npos) return {};
  const std::string_view name = body.substr(last + separator.size());
  const std::vector<std::string_view> folderNames = splitNames(body.substr(0, last), separator);
  if (name.empty()) return {};
  const auto folders = walk(scan, directories, prefix, folderNames);
  if (!folders) return {};

  const NameMatcher matcher(prefix, name);
  std::vector<FoundFile> found;
  std::vector<std::size_t> matched;
  for (const std::string& folder : *folders) {
    matched.clear();
    if (matcher.literal()) {
      if (const auto index = directories.file(folder, matcher.text())) matched.push_back(*index);
    } else {
      const std::vector<CachedFile>& files = directories.listing(folder).files;
      for (std::size_t i = 0; i < files.size(); ++i)
        if (matcher(scan, files[i].name)) matched.push_back(i);
    }
    if (matched.empty()) continue;
    std::vector<FoundFile> inFolder = directories.found(folder, matched);
    std::move(inFolder.begin(), inFolder.end(), std::back_inserter(found));
  }
  return found;
}

std::vector<std::string> findFolders(ScanContext& scan, DirectoryCache& directories, std::string_view pattern) {
  const std::string_view prefix = patternModePrefix(pattern);
  const std::string_view body = pattern.substr(prefix.size());
  const std::vector<std::string_view> names = splitNames(body, separatorOf(prefix, body));
  // A drive alone gives fewer than two names, which keeps the root out of the result.
  if (names.size() < 2) return {};
  return walk(scan, directories, prefix, names).value_or(std::vector<std::string>{});
}

std::string patternInFolder(std::string_view folder, std::string_view name) {
  const std::string_view prefix = patternModePrefix(name);
  const std::string_view rest = name.substr(prefix.size());
  // Outside regex mode the folder is joined as plain text, so <wc> with C:\Temp and *.log gives
  // <wc>C:\Temp\*.log.
  if (!isRegex(prefix)) return std::string(prefix) + withTrailingBackslash(folder) + std::string(rest);
  // The drive stays as written: the walk takes it literally.
  std::string text(prefix);
  // Each folder name after the drive is wrapped in \Q and \E so its characters match literally.
  // Every name is followed by a doubled backslash, so separatorOf later splits the pattern there.
  const std::vector<std::string_view> parts = splitNames(folder, "\\");
  for (std::size_t i = 0; i < parts.size(); ++i)
    text += (i == 0 ? std::string(parts[i]) : "\\Q" + std::string(parts[i]) + "\\E") + "\\\\";
  return text + std::string(rest);
}

}  // namespace kv::scan
