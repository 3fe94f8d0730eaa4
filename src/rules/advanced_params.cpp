/*
 * Holds the table of advanced parameter keywords and answers lookups against it. findAdvancedParam
 * first maps an older keyword to its newer name through the conversion pairs and the size aliases,
 * then scans the table for that exact name. advancedValueProblem checks a value against the row's
 * length bounds and then its check pattern. splitAdvancedParams turns a comma list into name/value
 * entries that a caller can look up and check one by one. All tables are constant arrays, so
 * spans, pointers and views into them stay valid for the whole run.
 */
#include "rules/advanced_params.h"

#include <algorithm>

#include "rules/pattern_match.h"

namespace kv::rules {
namespace {

// One row per keyword in its newer name: name, value length bounds (MaxLength -1 for no upper
// bound), syntax text, description, check pattern and category. A keyword with a trailing "!", ">"
// or "<" is a row of its own and is found only by its full name. Lookups take the first row with
// an equal name. Patterns are matched without regard to case and anchored at both ends, so
// "[0-9A-F]{32}" for md5 accepts 32 hex digits in either case. An empty pattern leaves only the
// length check.
constexpr TValidAdvancedParam kParams[] = {
    {"filename", 1, -1, "file name", "names the file that a Directory, DownloadDir or NoOp rule tests (taken by the program)", "", AdvParamCategory::BasicAttributes},
    {"filepath", 1, 99, "path", "the file's folder equals the value", "", AdvParamCategory::BasicAttributes},
    {"fullpath", 1, 99, "path", "the file's full path equals the value", "", AdvParamCategory::BasicAttributes},
    {"size[file]", 1, -1, "size in bytes", "the file has exactly this size", "[0-9]*", AdvParamCategory::BasicAttributes},
    {"size[file]>", 1, -1, "size in bytes", "the file has at least this size", "[0-9]*", AdvParamCategory::BasicAttributes},
    {"size[file]<", 1, -1, "size in bytes", "the file has at most this size", "[0-9]*", AdvParamCategory::BasicAttributes},
    {"size[file]!", 1, -1, "size in bytes", "the file has any other size", "[0-9]*", AdvParamCategory::BasicAttributes},
    {"age[file]", 1, -1, "days", "the file is this many days old", "[0-9]*", AdvParamCategory::BasicAttributes},
    {"age[file]>", 1, -1, "days", "the file is older than this many days", "[0-9]*", AdvParamCategory::BasicAttributes},
    {"age[file]<", 1, -1, "days", "the file is newer than this many days", "[0-9]*", AdvParamCategory::BasicAttributes},
    {"timestamp[file]", 1, -1, "time stamp", "the file has this date", "", AdvParamCategory::BasicAttributes},
    {"exists[file]", 1, 1, "0 or 1", "the file exists (ordinary file functions)", "[01]", AdvParamCategory::BasicAttributes},
    {"exists[file]!", 1, 1, "0 or 1", "the file does not exist", "[01]", AdvParamCategory::BasicAttributes},
    {"attribs", 2, 12, "pairs of attribute letter and \"+\" or \"-\"", "each listed attribute is set (\"+\") or not set (\"-\"); letters A archive, D directory, H hidden, L symbolic link, R read-only, S system", "[ADHLRS+\\-]*", AdvParamCategory::BasicAttributes},
    {"md5", 32, 32, "32 hexadecimal digits", "MD5 of the whole file", "[0-9A-F]{32}", AdvParamCategory::FileHashes},
    {"endmd5", 36, 99, "bytes from end | offset to end | MD5", "MD5 of the last bytes, optionally ending that far before the end", "[0-9A-Z|]*", AdvParamCategory::FileHashes},
    {"sizemd5", 36, 99, "start offset | end offset | MD5", "MD5 of a part of the file", "[0-9A-Z|]*", AdvParamCategory::FileHashes},
    {"crc32", 8, 8, "8 hexadecimal digits", "CRC-32 of the whole file", "[0-9A-Z]*", AdvParamCategory::FileHashes},
    {"begin[searcharea]", 1, 9, "offset", "start of the search area", "[0-9]*", AdvParamCategory::BinaryMatching},
    {"end[searcharea]", 1, 9, "offset", "end of the search area", "[0-9]*", AdvParamCategory::BinaryMatching},
    {"section[searcharea]", 1, 9, "section name", "search area = position and size of that executable section", "[0-9A-Z\\.]*", AdvParamCategory::BinaryMatching},
    {"findtext[searcharea]", 1, 99, "text", "the text occurs in the area (Boyer-Moore search)", "", AdvParamCategory::BinaryMatching},
    {"findbinary[searcharea]", 1, -1, "hexadecimal bytes", "the byte string occurs in the area (Boyer-Moore search)", "[0-9A-F]*", AdvParamCategory::BinaryMatching},
    {"greptext[searcharea]", 1, 99, "regular expression", "the expression matches in the area", "", AdvParamCategory::BinaryMatching},
    {"ephex", 34, 514, "offset | hexadecimal bytes, \"??\" as wildcard byte", "these bytes stand at that offset from the executable's entry point", "[0-9]*\\|[0-9A-F\\?]*", AdvParamCategory::BinaryMatching},
    {"askregreboot", 1, 1, "0 or 1", "ask the user whether to scan again at the next start of Windows", "[01]", AdvParamCategory::FlowControl},
    {"silentregreboot", 1, 1, "0 or 1", "set the setting to scan at the next start of Windows without asking", "[01]", AdvParamCategory::FlowControl},
    {"ignore", 1, 99, "scanner ids joined by \"+\"", "the check stops (fails) when run by one of the listed scanners: 0 = this scanner (TarvexKV), 1 = the resident guard (Tempolin), 2 = the file scanner (TarvexFS)", "[0-2](\\+[0-2])*", AdvParamCategory::FlowControl},
    {"modunload", 5, 99, "file name of a process", "try to unload the found module (a DLL) from that process", "", AdvParamCategory::FlowControl},
    {"unload[module]", 5, 99, "file name", "as modunload", "", AdvParamCategory::FlowControl},
    {"close[handle]", 1, 99, "text", "try to close every handle that running processes hold on the found file", "", AdvParamCategory::FlowControl},
    {"skipcount", 1, 5, "number of lines", "skip the next lines when the rule hits (taken by the program)", "[0-9]*", AdvParamCategory::FlowControl},
    {"winver", 1, 99, "a version, optionally followed by the modifier \"+\" or \"-\"; a second such version may follow after \"|\"", "tests the installed Windows version", "", AdvParamCategory::FlowControl},
    {"iever", 1, 99, "a version, optionally followed by \"+\" or \"-\"", "tests the installed Internet Explorer version", "", AdvParamCategory::FlowControl},
    {"flagifnofile", 1, 1, "0 or 1", "report an autorun entry or browser extension even when its file is missing (taken by the program)", "[01]", AdvParamCategory::FlowControl},
    {"rescan", 1, 1, "0 or 1", "only for the HandleFile kind", "[01]", AdvParamCategory::FlowControl},
    {"build", 8, 8, "build date (8 digits)", "build date checks (taken by the program)", "[0-9]*", AdvParamCategory::FlowControl},
    {"build!", 8, 8, "build date", "build date checks (taken by the program)", "[0-9]*", AdvParamCategory::FlowControl},
    {"build>", 8, 8, "build date", "build date checks (taken by the program)", "[0-9]*", AdvParamCategory::FlowControl},
    {"build<", 8, 8, "build date", "build date checks (taken by the program)", "[0-9]*", AdvParamCategory::FlowControl},
    {"setenv", 1, 99, "name:value", "set the variable", "[0-9A-Z.]*:[^$]*", AdvParamCategory::Environment},
    {"chkenv", 1, 99, "name:value", "the variable has this value", "[0-9A-Z.]*:[^$]*", AdvParamCategory::Environment},
    {"isenv", 1, 99, "name", "the variable is set", "[0-9A-Z.]*", AdvParamCategory::Environment},
    {"clearenv", 1, 99, "0 or 1", "with 1, remove all variables", "[01]", AdvParamCategory::Environment},
    {"delenv", 1, 99, "name", "remove the variable", "[0-9A-Z.]*", AdvParamCategory::Environment},
    {"msg[crit]", 1, 128, "text", "show the text when reached; the check fails", "", AdvParamCategory::Debugging},
    {"msg[info]", 1, 128, "text", "show the text when reached; the check passes", "", AdvParamCategory::Debugging},
    {"msg[warn]", 1, 128, "text", "show the text and let the user choose to continue or cancel", "", AdvParamCategory::Debugging},
    {"md5[exports]", 32, 32, "MD5", "MD5 of the export names, upper-cased and sorted alphabetically", "[0-9A-F]*", AdvParamCategory::PeExports},
    {"exists[export]", 1, -1, "function name", "the function is exported", "", AdvParamCategory::PeExports},
    {"count[exports]", 1, -1, "number", "number of exported functions", "[0-9]*", AdvParamCategory::PeExports},
    {"count[exports]>", 1, -1, "number", "at least", "[0-9]*", AdvParamCategory::PeExports},
    {"count[exports]<", 1, -1, "number", "at most", "[0-9]*", AdvParamCategory::PeExports},
    {"md5[sections]", 32, 32, "MD5", "MD5 of the part of the file covered by its sections", "[0-9A-Z]*", AdvParamCategory::PeSections},
    {"md5[section]", 33, 41, "section name - MD5", "MD5 of one section", "[^\\n]{1,8}\\-[0-9A-Z]{32}", AdvParamCategory::PeSections},
    {"exists[section]", 0, 20, "section name", "a section of this name exists", "", AdvParamCategory::PeSections},
    {"size[sections]", 1, -1, "size", "size of the part covered by sections", "[0-9]*", AdvParamCategory::PeSections},
    {"size[section]", 1, -1, "section name - size", "size of one section", "[0-9A-Z-\\.]*\\-[0-9]*", AdvParamCategory::PeSections},
    {"count[sections]", 1, -1, "number", "number of sections", "[0-9]*", AdvParamCategory::PeSections},
    {"count[sections]>", 1, -1, "number", "at least", "[0-9]*", AdvParamCategory::PeSections},
    {"count[sections]<", 1, -1, "number", "at most", "[0-9]*", AdvParamCategory::PeSections},
    {"md5[res]", 36, 99, "type | name | MD5", "MD5 of one resource", "[0-9A-Z]*\\|[0-9A-Z]*\\|[0-9A-Z]*", AdvParamCategory::PeResources},
    {"exists[res]", 1, 99, "type | name", "a resource of this type and name exists", "[0-9A-Z|]*", AdvParamCategory::PeResources},
    {"exists[res]!", 1, 99, "type | name", "that resource is missing", "[0-9A-Z|]*", AdvParamCategory::PeResources},
    {"size[res]", 1, 99, "type | name | size", "size of one resource", "[0-9A-Z]*\\|[0-9A-Z]*\\|[0-9]*", AdvParamCategory::PeResources},
    {"size[res]>", 1, 99, "type | name | size", "at least", "[0-9A-Z]*\\|[0-9A-Z]*\\|[0-9]*", AdvParamCategory::PeResources},
    {"size[res]<", 1, 99, "type | name | size", "at most", "[0-9A-Z]*\\|[0-9A-Z]*\\|[0-9]*", AdvParamCategory::PeResources},
    {"count[restypes]", 1, 3, "number", "number of resource types", "[0-9]*", AdvParamCategory::PeResources},
    {"count[restypes]>", 1, 3, "number", "at least", "[0-9]*", AdvParamCategory::PeResources},
    {"count[restypes]<", 1, 3, "number", "at most", "[0-9]*", AdvParamCategory::PeResources},
    {"exists[restype]", 1, 3, "type number", "a resource type of this number exists", "[0-9]*", AdvParamCategory::PeResources},
    {"md5[bitmap]", 34, 99, "resource name - MD5", "MD5 of a bitmap resource", "[0-9A-Z-]*", AdvParamCategory::PeResources},
    {"md5[icon]", 32, 99, "[icon id -] MD5", "MD5 of an icon (without id: the default icon)", "[0-9A-Z-]*", AdvParamCategory::PeResources},
    {"md5[version]", 32, 32, "MD5", "checksum over all version resource fields", "[0-9A-Z]*", AdvParamCategory::PeVersions},
    {"md5[verpart1]", 32, 32, "MD5", "checksum over FileDescription, LegalCopyright and CompanyName", "[0-9A-Z]*", AdvParamCategory::PeVersions},
    {"md5[verpart2]", 32, 32, "MD5", "checksum over Comments, OriginalFilename and ProductName", "[0-9A-Z]*", AdvParamCategory::PeVersions},
    {"exists[version]!", 1, 1, "0 or 1", "the version resource is missing", "[01]", AdvParamCategory::PeVersions},
    {"field[version]", 1, 99, "field name | value", "the version field contains the value", "[A-Za-z]*\\|[^\\t]*", AdvParamCategory::PeVersions},
    {"field[version]!", 1, 99, "field name | value", "the version field does not contain the value", "[A-Za-z]*\\|[^\\t]*", AdvParamCategory::PeVersions},
    {"authx509", 3, 199, "field:data", "the file's code signature (Authenticode, X.509 certificates) has this field value", "[0-9A-Za-z:.,;/\\-& ]*", AdvParamCategory::Authenticity},
    {"exists[cert]", 1, 1, "0 or 1", "the file (\".exe\" or \".cab\") carries an Authenticode signature", "[01]", AdvParamCategory::Authenticity},
    {"exists[authx509]", 1, 1, "0 or 1", "as exists[cert]", "[01]", AdvParamCategory::Authenticity},
    {"exists[cert]!", 1, 1, "0 or 1", "the file carries no Authenticode signature", "[01]", AdvParamCategory::Authenticity},
    {"exists[authx509]!", 1, 1, "0 or 1", "as exists[cert]!", "[01]", AdvParamCategory::Authenticity},
    {"ini", 1, 99, "text", "the INI file contains this data", "", AdvParamCategory::SpecialFormats},
    {"inilinkbranch", 1, 99, "file name", "the INI file names this file; if so, all further conditions apply to that file", "", AdvParamCategory::SpecialFormats},
    {"target[link]", 1, 99, "file name", "the shortcut (\".lnk\") points to this file", "", AdvParamCategory::SpecialFormats},
    {"targetbranch[link]", 1, 99, "file name", "the shortcut points to this file; if so, all further conditions apply to that file", "", AdvParamCategory::SpecialFormats},
    {"params[link]", 1, 99, "text", "the shortcut's arguments contain this text", "", AdvParamCategory::SpecialFormats},
};

// Rows are {newer name, older name}. newerParamName searches this array before kSizeAliases, and
// advParamConvertPairs exposes only this array. Example: "exportcount>" becomes "count[exports]>",
// whose table row then gives its limits. Names are compared exactly, so "ExportCount" is not
// converted.
constexpr TAdvParamConvertPair kConvertPairs[] = {
    {"begin[searcharea]", "textbegin"},
    {"end[searcharea]", "textend"},
    {"section[searcharea]", "textsection"},
    {"findtext[searcharea]", "textinstream"},
    {"findbinary[searcharea]", "bininstream"},
    {"greptext[searcharea]", "textgrep"},
    {"md5[exports]", "exportmd5"},
    {"exists[export]", "exportfunc"},
    {"count[exports]", "exportcount"},
    {"count[exports]>", "exportcount>"},
    {"count[exports]<", "exportcount<"},
    {"md5[sections]", "secmd5"},
    {"md5[section]", "ssecmd5"},
    {"exists[section]", "secexists"},
    {"size[sections]", "secsize"},
    {"size[section]", "ssecsize"},
    {"count[sections]", "pesec"},
    {"md5[res]", "resmd5"},
    {"exists[res]", "resexists"},
    {"exists[res]!", "resexists!"},
    {"size[res]", "ressize"},
    {"size[res]>", "ressize>"},
    {"size[res]<", "ressize<"},
    {"count[restypes]", "restypecount"},
    {"exists[restype]", "restypeexists"},
    {"md5[bitmap]", "brmd5"},
    {"md5[icon]", "iconmd5"},
    {"md5[version]", "vermd5"},
    {"md5[verpart1]", "vermd5t1"},
    {"md5[verpart2]", "vermd5t2"},
    {"exists[version]!", "vermissing"},
    {"field[version]", "verfield"},
    {"field[version]!", "verfield!"},
};

// Older size names that never had a pair of their own.
constexpr TAdvParamConvertPair kSizeAliases[] = {
    {"size[file]", "filesize"}, {"size[file]>", "filesize>"}, {"size[file]<", "filesize<"}, {"size[file]!", "filesize!"}};

// Drops spaces, tabs, carriage returns and line feeds from both ends only, so " exists[file] "
// becomes "exists[file]" while "a b" keeps its inner blank. All-blank input yields an empty view,
// which splitAdvancedParams treats as a missing name.
std::string_view trimBlanks(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  // The result views the caller's buffer and lives only as long as that buffer.
  return text;
}

}  // namespace

// Each span views a static array, so callers may keep it for the whole run. kSizeAliases stays
// internal and is reached only through newerParamName and findAdvancedParam.
std::span<const TValidAdvancedParam> validAdvancedParams() { return kParams; }
std::span<const TAdvParamConvertPair> advParamConvertPairs() { return kConvertPairs; }

// The result views either a static table entry or, when no pair matches, the caller's own name, so
// it must not outlive the argument. Comparison is exact: "filesize" becomes "size[file]", but
// "FileSize" comes back unchanged.
std::string_view newerParamName(std::string_view name) {
  // kConvertPairs is searched first, then kSizeAliases; the first array holding a matching older
  // name decides.
  for (const auto& pairs : {std::span<const TAdvParamConvertPair>(kConvertPairs), std::span<const TAdvParamConvertPair>(kSizeAliases)}) {
    const auto it = std::find_if(pairs.begin(), pairs.end(), [&](const auto& p) { return p.OldName == name; });
    if (it != pairs.end()) return it->NewName;
  }
  // A newer name or any unknown text comes back unchanged, so findAdvancedParam can pass every
  // name through here.
  return name;
}

// Returns a pointer into the static table, or null when neither the name nor its newer form has a
// row. Example: "secmd5" converts to "md5[sections]" and yields that row, with lengths 32 to 32.
const TValidAdvancedParam* findAdvancedParam(std::string_view name) {
  const std::string_view newer = newerParamName(name);
  // Linear scan by exact equality on the converted name.
  const auto it = std::find_if(std::begin(kParams), std::end(kParams), [&](const auto& p) { return p.Name == newer; });
  return it == std::end(kParams) ? nullptr : &*it;
}

// Length is checked before the pattern, so an overlong value is reported by its length even if it
// would also fail the pattern, and the pattern is only matched for values of allowed length.
std::optional<std::string> advancedValueProblem(const TValidAdvancedParam& param, std::string_view value) {
  // Converted to a signed type so that comparing with a MaxLength of -1 does not turn -1 into a
  // huge unsigned bound.
  const auto length = static_cast<long long>(value.size());
  // MinLength always applies; MaxLength applies only when it is not negative. Example: an md5
  // value of 31 characters fails the 32-to-32 bound.
  if (length < param.MinLength || (param.MaxLength >= 0 && length > param.MaxLength)) {
    std::string allowed = std::to_string(param.MinLength);
    // With no maximum the range reads "1 or more", so an empty size[file] value reports "has 0
    // characters, not 1 or more"; for md5 it reads "32 to 32".
    allowed += param.MaxLength < 0 ? " or more" : " to " + std::to_string(param.MaxLength);
    return "the value of " + std::string(param.Name) + " has " + std::to_string(length) + " characters, not " + allowed;
  }
  // An empty pattern accepts any value that passed the length check, as for findtext[searcharea].
  if (param.CheckPattern.empty()) return std::nullopt;
  // The group keeps a pattern with top-level alternation wholly between the anchors, so the whole
  // value must match and not only one branch or one part of it.
  const std::string anchored = "<regexpr>^(?:" + std::string(param.CheckPattern) + ")$";
  // Case-insensitive regular-expression matching, so lower-case hex digits pass patterns written
  // with A-F.
  const MatchOutcome outcome =
      matchPattern(anchored, value, {MatchMode::RegularExpression, CaseMode::Insensitive});
  if (outcome) return std::nullopt;
  // A failed match that carries an error text returns that text instead of the mismatch message.
  if (!outcome.error.empty()) return outcome.error;
  // Example: exists[file] with value "2" passes the length bound of 1 but fails "[01]", giving:
  // the value "2" of exists[file] does not fit [01].
  return "the value \"" + std::string(value) + "\" of " + std::string(param.Name) + " does not fit " +
         std::string(param.CheckPattern);
}

// Example: " size[file]> = 100,,exists[file]=1,rescan" gives {"size[file]>", " 100"},
// {"exists[file]", "1"} and {"rescan", ""}. The empty part is skipped, and the value keeps its
// leading blank. Values cannot hold commas, and entries are not checked against the table here.
std::vector<AdvancedEntry> splitAdvancedParams(std::string_view list) {
  std::vector<AdvancedEntry> entries;
  while (!list.empty()) {
    // Each pass cuts off one part up to the next comma, or the whole rest when no comma is left.
    const std::size_t comma = list.find(',');
    const std::string_view part = list.substr(0, comma);
    // A trailing comma leaves an empty rest, which ends the loop without adding an extra entry.
    list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    // Only the first "=" ends the name; later ones stay in the value, so "a=b=c" gives the value
    // "b=c".
    const std::size_t equals = part.find('=');
    const std::string_view name = trimBlanks(part.substr(0, equals));
    // Parts that are empty, all blank, or begin with "=" have no name and are dropped together
    // with their value.
    if (name.empty()) continue;
    // Without "=" the value is empty, which the caller cannot tell apart from "name=".
    std::string value = equals == std::string_view::npos ? std::string() : std::string(part.substr(equals + 1));
    entries.push_back({std::string(name), std::move(value)});
  }
  return entries;
}

}  // namespace kv::rules
