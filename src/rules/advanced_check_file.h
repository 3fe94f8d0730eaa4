// Inside the advanced check: the file an entry list is judged on, read once
// and parsed on first need, and the signature of the keyword handlers.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_ops.h"
#include "rules/advanced_check.h"
#include "rules/authenticode.h"
#include "rules/pe_image.h"
#include "rules/pe_version.h"

namespace kv::rules::advanced {

// Whole reads for parsing and searching stop here; whole-file hashes are
// read in chunks and have no such limit.
inline constexpr std::uint64_t kMaxInspectedFileSize = 64ull << 20;

class CheckedFile {
 public:
  CheckedFile(const platform::FileOps& files, std::string path) : files_(files), path_(std::move(path)) {}

  const std::string& path() const { return path_; }
  // Null when the file does not exist or cannot be looked at.
  const platform::FileInfo* info();
  // The content (a stream's when the path names one); null when unreadable.
  const std::vector<std::uint8_t>* bytes();
  const PeImage* pe();
  const PeVersionInfo* version();
  const AuthenticodeSignature* signature();

  // The search area of the binary keywords: the whole file until set.
  std::uint64_t areaBegin = 0;
  std::optional<std::uint64_t> areaEnd;
  std::span<const std::uint8_t> area();

 private:
  const platform::FileOps& files_;
  std::string path_;
  std::optional<std::optional<platform::FileInfo>> info_;
  std::optional<std::optional<std::vector<std::uint8_t>>> bytes_;
  std::optional<std::optional<PeImage>> pe_;
  std::optional<std::optional<PeVersionInfo>> version_;
  std::optional<AuthenticodeSignature> signature_;
};

enum class Outcome { Pass, Fail, Skip };
// The end of a keyword: "!" negates, ">" is at least, "<" at most.
enum class Suffix { None, Not, AtLeast, AtMost };

struct Condition {
  std::string_view name;  // the full newer name
  Suffix suffix;
  std::string_view value;
};

struct Context {
  AdvancedChecker& checker;
  const platform::FileOps& files;
  std::unique_ptr<CheckedFile> file;

  // Logs why the entry cannot be judged; the entry fails.
  Outcome fail(const Condition& condition, std::string_view why) const;
  // Later entries judge `path` instead.
  void branchTo(std::string path) { file = std::make_unique<CheckedFile>(files, std::move(path)); }
};

using Handler = Outcome (*)(Context&, const Condition&);

Outcome outcomeOf(bool holds);
// `actual` against the number `value` as the suffix says; a value that is
// no number fails with a log line.
Outcome compareNumber(Context& context, const Condition& condition, std::uint64_t actual, std::string_view value);
std::optional<std::uint64_t> parseNumber(std::string_view text);
// "0" or "1": whether the entry asks for the stated fact (1) or its absence.
Outcome existence(const Condition& condition, bool fact);
// Upper-case MD5 of bytes, and whether a written MD5 equals it.
std::string md5Hex(std::span<const std::uint8_t> bytes);
bool sameHash(std::string_view written, std::string_view actual);
// Splits at the last `separator`; nullopt when there is none.
std::optional<std::pair<std::string_view, std::string_view>> splitLast(std::string_view text, char separator);

bool containsNoCase(std::string_view text, std::string_view part);
// Whether `named` (a path as a file stores it, quotes allowed) names the
// file `wanted`: the whole path or its last name, without regard to case.
bool namesFile(std::string_view named, std::string_view wanted);
// A path that a file names, made absolute against that file's folder.
std::string absolutePath(std::string_view named, const std::string& namingFile);

// The shortcut keywords.
Outcome checkLinkTarget(Context&, const Condition&);
Outcome checkLinkTargetBranch(Context&, const Condition&);
Outcome checkLinkParameters(Context&, const Condition&);

// The keywords of executables.
Outcome checkExportsMd5(Context&, const Condition&);
Outcome checkExportExists(Context&, const Condition&);
Outcome checkExportCount(Context&, const Condition&);
Outcome checkSectionsMd5(Context&, const Condition&);
Outcome checkSectionMd5(Context&, const Condition&);
Outcome checkSectionExists(Context&, const Condition&);
Outcome checkSectionsSize(Context&, const Condition&);
Outcome checkSectionSize(Context&, const Condition&);
Outcome checkSectionCount(Context&, const Condition&);
Outcome checkResourceMd5(Context&, const Condition&);
Outcome checkResourceExists(Context&, const Condition&);
Outcome checkResourceSize(Context&, const Condition&);
Outcome checkResourceTypeCount(Context&, const Condition&);
Outcome checkResourceTypeExists(Context&, const Condition&);
Outcome checkBitmapMd5(Context&, const Condition&);
Outcome checkIconMd5(Context&, const Condition&);
Outcome checkVersionMd5(Context&, const Condition&);
Outcome checkVersionPart1Md5(Context&, const Condition&);
Outcome checkVersionPart2Md5(Context&, const Condition&);
Outcome checkVersionExists(Context&, const Condition&);
Outcome checkVersionField(Context&, const Condition&);
Outcome checkAuthX509(Context&, const Condition&);
Outcome checkCertificateExists(Context&, const Condition&);
Outcome checkEntryPointBytes(Context&, const Condition&);
Outcome selectSectionArea(Context&, const Condition&);

}  // namespace kv::rules::advanced
