// Where the file and folder patterns of rules lead. A pattern is an optional
// mode prefix ("<wc>", "<regexpr>", ...), a drive, folder components and a
// last name; the separator is the backslash, or the doubled backslash in a
// "<regexpr>" pattern that holds one. Every component after the drive is
// matched, without regard to case and anchored at both ends, against the
// subfolders reached so far, so any of them may hold wildcards. Walks go
// through the scan's directory cache and never enter links or junctions.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "scan/directory_cache.h"
#include "scan/scan_context.h"

namespace kv::scan {

// A walk reaches at most this many folders; a pattern of wildcards over a
// large disk stops there.
inline constexpr std::size_t kMaxWalkFolders = 100000;

// The mode prefix a pattern begins with: a text in angle brackets of at most
// ten characters that is no placeholder. Empty without one.
std::string_view patternModePrefix(std::string_view pattern);

// Whether the placeholders of a rule's text gave the expansion `expanded`
// at least one folder name of their own. A folder placeholder that comes out
// empty or as a bare drive root would leave a pattern meant for a folder on
// the root, and such an expansion names nothing. Drive placeholders may name
// the root.
bool placeholdersNamedFolders(std::string_view ruleText, std::string_view expanded);

// The files `pattern` names; its last name is matched against the files of
// each folder reached.
std::vector<FoundFile> findFiles(ScanContext& scan, DirectoryCache& directories, std::string_view pattern);
// The folders `pattern` names (each with a trailing backslash); its last
// name is matched against subfolders like the others. A drive root is never
// one of them.
std::vector<std::string> findFolders(ScanContext& scan, DirectoryCache& directories, std::string_view pattern);

// `name` (a pattern, perhaps with a mode prefix) below `folder`, as one
// pattern: the prefix goes first, and for a regular expression the folder's
// names are quoted and joined by the doubled backslash.
std::string patternInFolder(std::string_view folder, std::string_view name);

}  // namespace kv::scan
