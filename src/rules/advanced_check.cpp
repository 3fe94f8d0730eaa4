/*
 * Judges one file against a rule's list of advanced keyword=value conditions, on a Windows
 * installation seen offline through a drive map. AdvancedChecker::check builds one Context holding
 * a CheckedFile for the path. It then runs each entry's handler from kHandlers in order, and it
 * returns false at the first Fail, at an unknown keyword, or at a value the parameter table
 * rejects; Pass and Skip both go on. CheckedFile works out each fact (information, bytes, PE
 * image, version resource, signature) on first request and keeps it, so later conditions reuse it.
 * The search-area keywords set a byte window that later find and grep conditions search, so their
 * order in a rule matters.
 */
#include "rules/advanced_check.h"

#include <openssl/evp.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <ctime>
#include <functional>

#include "platform/text_codec.h"
#include "platform/win_path.h"
#include "rules/advanced_check_file.h"
#include "rules/advanced_params.h"
#include "platform/hex_text.h"
#include "rules/md5_text.h"
#include "rules/text_lines.h"
#include "rules/pattern_match.h"

namespace kv::rules {
namespace advanced {

// Each cache is an optional of an optional. The outer one marks that the work was done and the
// inner one holds its result, so a failed lookup is never retried. For a path naming a stream, the
// size is the stream's length taken from bytes(). A stream that cannot be read leaves no
// information at all.
const platform::FileInfo* CheckedFile::info() {
  if (!info_) {
    info_.emplace();
    if (path_.empty()) return nullptr;
    auto result = files_.info(path_);
    if (result) {
      platform::FileInfo info = result.value();
      const auto parsed = platform::WinPath::parse(path_);
      // The file's own information stands for its stream, but for the size.
      if (parsed && !parsed->stream().empty()) {
        const auto* content = bytes();
        if (!content) return nullptr;
        info.size = content->size();
      }
      info_->emplace(info);
    }
  }
  return *info_ ? &**info_ : nullptr;
}

// Reads with the limit kMaxInspectedFileSize. An empty path or a failed read is cached as absent,
// so every later call also returns nullptr.
const std::vector<std::uint8_t>* CheckedFile::bytes() {
  if (!bytes_) {
    bytes_.emplace();
    if (!path_.empty()) {
      auto content = files_.readFile(path_, kMaxInspectedFileSize);
      if (content) bytes_->emplace(std::move(content).value());
    }
  }
  return *bytes_ ? &**bytes_ : nullptr;
}

// Parsed from bytes() once. When there is no content, or PeImage::parse yields no image, this
// returns nullptr from then on.
const PeImage* CheckedFile::pe() {
  if (!pe_) {
    pe_.emplace();
    if (const auto* content = bytes()) *pe_ = PeImage::parse(*content);
  }
  return *pe_ ? &**pe_ : nullptr;
}

// Uses the first resource whose type id is kRtVersion. No PE image or no such resource gives
// nullptr.
const PeVersionInfo* CheckedFile::version() {
  if (!version_) {
    version_.emplace();
    if (const PeImage* image = pe()) {
      const auto it = std::find_if(image->resources().begin(), image->resources().end(),
                                   [](const PeResource& r) { return r.type.id == kRtVersion; });
      if (it != image->resources().end()) *version_ = parseVersionResource(image->resourceData(*it));
    }
  }
  return *version_ ? &**version_ : nullptr;
}

// Never returns nullptr: a file without a PE image gets an empty AuthenticodeSignature. bytes() is
// non-null here, because pe() succeeds only on content that was read.
const AuthenticodeSignature* CheckedFile::signature() {
  if (!signature_) {
    const PeImage* image = pe();
    signature_ = image ? readAuthenticode(*image, *bytes()) : AuthenticodeSignature{};
  }
  return &*signature_;
}

// The window [areaBegin, areaEnd), clipped to the content. With 100 bytes, areaBegin 90 and no
// areaEnd, it is bytes 90 to 99. An areaEnd of 200 is cut to 100. An areaBegin of 120, or
// unreadable content, gives an empty span.
std::span<const std::uint8_t> CheckedFile::area() {
  const auto* content = bytes();
  if (!content) return {};
  const std::uint64_t end = std::min<std::uint64_t>(areaEnd.value_or(content->size()), content->size());
  if (areaBegin >= end) return {};
  return std::span<const std::uint8_t>(*content).subspan(areaBegin, end - areaBegin);
}

// Logs the keyword, its value and the reason against the file's path, then returns Fail, so a
// handler can end with return c.fail(...).
Outcome Context::fail(const Condition& condition, std::string_view why) const {
  checker.log("Advanced check of \"" + file->path() + "\": " + std::string(condition.name) + "=" +
              std::string(condition.value) + ": " + std::string(why));
  return Outcome::Fail;
}

Outcome outcomeOf(bool holds) { return holds ? Outcome::Pass : Outcome::Fail; }

// Accepts only decimal digits that fill the whole text. "12" gives 12, while "", "12a", "-1", "+1"
// and values past 2^64-1 give nullopt.
std::optional<std::uint64_t> parseNumber(std::string_view text) {
  std::uint64_t number = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return number;
}

// A value that is not a number fails with a log line. Otherwise the keyword's suffix picks the
// comparison: "size[file]>" with 100 passes for a 100-byte file, because it means at least, and no
// suffix means equality.
Outcome compareNumber(Context& context, const Condition& condition, std::uint64_t actual, std::string_view value) {
  const auto wanted = parseNumber(value);
  if (!wanted) {
    return context.fail(condition, "\"" + std::string(value) + "\" is no number");
  }
  switch (condition.suffix) {
    case Suffix::AtLeast: return outcomeOf(actual >= *wanted);
    case Suffix::AtMost: return outcomeOf(actual <= *wanted);
    case Suffix::Not: return outcomeOf(actual != *wanted);
    case Suffix::None: break;
  }
  return outcomeOf(actual == *wanted);
}

// The value "1" asks for the fact to hold, and any other value asks for it not to. A "!" keyword
// inverts the fact first, so "exists[file]!" with "1" passes only when the file is missing.
Outcome existence(const Condition& condition, bool fact) {
  const bool stated = condition.suffix == Suffix::Not ? !fact : fact;
  return outcomeOf(stated == (condition.value == "1"));
}

// Uppercase hexadecimal MD5 of the bytes, viewed as characters.
std::string md5Hex(std::span<const std::uint8_t> bytes) {
  return md5UpperHex({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
}

// An empty computed hash never matches, so an empty written value cannot pass. Case is ignored on
// both sides.
bool sameHash(std::string_view written, std::string_view actual) {
  return !actual.empty() && platform::equalsNoCase(written, actual);
}

// Splits at the last separator: "10|20|ABCD" gives ("10|20", "ABCD"), which callers split again to
// get the two numbers. No separator gives nullopt.
std::optional<std::pair<std::string_view, std::string_view>> splitLast(std::string_view text, char separator) {
  const std::size_t at = text.rfind(separator);
  if (at == std::string_view::npos) return std::nullopt;
  return std::pair{text.substr(0, at), text.substr(at + 1)};
}

bool containsNoCase(std::string_view text, std::string_view part) {
  return platform::foldCase(text).find(platform::foldCase(part)) != std::string::npos;
}

// Strips one pair of enclosing quotes, then matches either the whole text or its part after the
// last "\" or "/". So a quoted C:\Tools\a.exe names "A.EXE".
bool namesFile(std::string_view named, std::string_view wanted) {
  if (named.size() >= 2 && named.front() == '"' && named.back() == '"') named = named.substr(1, named.size() - 2);
  if (platform::equalsNoCase(named, wanted)) return true;
  const std::size_t slash = named.find_last_of("\\/");
  return slash != std::string_view::npos && platform::equalsNoCase(named.substr(slash + 1), wanted);
}

// Text that WinPath::parse accepts is returned in its parsed form. Otherwise the text is joined to
// the folder of `namingFile`, and if that fails as well the unquoted text comes back unchanged.
std::string absolutePath(std::string_view named, const std::string& namingFile) {
  if (named.size() >= 2 && named.front() == '"' && named.back() == '"') named = named.substr(1, named.size() - 2);
  if (const auto parsed = platform::WinPath::parse(named)) return parsed->str();
  const auto base = platform::WinPath::parse(namingFile);
  const auto joined = base ? base->parent().join(named) : std::nullopt;
  return joined ? joined->str() : std::string(named);
}

namespace {

std::span<const std::uint8_t> asBytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Hexadecimal digits two by two; "??" (when allowed) is any byte (nullopt).
std::optional<std::vector<std::optional<std::uint8_t>>> parseHexPattern(std::string_view hex, bool wildcards) {
  if (hex.size() % 2 != 0) return std::nullopt;
  std::vector<std::optional<std::uint8_t>> bytes;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    if (wildcards && hex.substr(i, 2) == "??") {
      bytes.emplace_back();
      continue;
    }
    const auto byte = platform::bytesFromHex(hex.substr(i, 2));
    if (!byte) return std::nullopt;
    bytes.emplace_back(byte->front());
  }
  return bytes;
}

// Every byte of a file (or stream) in order; false when it cannot be read.
bool forEachChunk(const platform::FileOps& files, std::string_view path,
                  const std::function<void(std::span<const std::uint8_t>)>& chunk) {
  // A path naming a stream is read whole and passed as one chunk. A plain file goes through
  // readChunks, and the result reports whether that read succeeded.
  const auto parsed = platform::WinPath::parse(path);
  if (!parsed) return false;
  if (!parsed->stream().empty()) {
    const auto content = files.readStream(path);
    if (!content) return false;
    chunk(content.value());
    return true;
  }
  return files.readChunks(path, chunk).ok();
}

// Starts from zlib's initial value and folds in each chunk. The 32-bit result is written most
// significant byte first, so a CRC of 0x1234ABCD becomes "1234ABCD".
std::optional<std::string> fileCrc32(const platform::FileOps& files, std::string_view path) {
  uLong crc = crc32(0, nullptr, 0);
  const bool read = forEachChunk(files, path, [&](std::span<const std::uint8_t> chunk) {
    crc = crc32_z(crc, chunk.data(), chunk.size());
  });
  if (!read) return std::nullopt;
  const std::array<std::uint8_t, 4> bytes = {static_cast<std::uint8_t>(crc >> 24), static_cast<std::uint8_t>(crc >> 16),
                                             static_cast<std::uint8_t>(crc >> 8), static_cast<std::uint8_t>(crc)};
  return platform::upperHex(bytes);
}

// --- Basic attributes -----------------------------------------------------

Outcome checkFileName(Context& c, const Condition& k) {
  // An unparseable path fails. The last component is compared without regard to case.
  const auto parsed = platform::WinPath::parse(c.file->path());
  return outcomeOf(parsed && platform::equalsNoCase(parsed->fileName(), k.value));
}

Outcome checkFolder(Context& c, const Condition& k) {
  const auto parsed = platform::WinPath::parse(c.file->path());
  if (!parsed) return Outcome::Fail;
  // One trailing backslash is dropped from both sides. So "C:\Tools\" and "C:\Tools" both match a
  // file in C:\Tools, and "C:\" matches a file at the root of C:.
  const std::string_view wanted = k.value.ends_with('\\') ? k.value.substr(0, k.value.size() - 1) : k.value;
  std::string folder = parsed->parent().str();
  if (folder.ends_with('\\')) folder.pop_back();
  return outcomeOf(platform::equalsNoCase(folder, wanted));
}

Outcome checkFullPath(Context& c, const Condition& k) {
  return outcomeOf(platform::equalsNoCase(c.file->path(), k.value));
}

Outcome checkFileSize(Context& c, const Condition& k) {
  const auto* info = c.file->info();
  if (!info) return Outcome::Fail;
  return compareNumber(c, k, info->size, k.value);
}

// Whole days since the last write, against the checker's clock.
Outcome checkFileAge(Context& c, const Condition& k) {
  // Days are floored, so a file written 47 hours ago is 1 day old. A write time later than the
  // checker's clock counts as 0 days.
  const auto* info = c.file->info();
  if (!info) return Outcome::Fail;
  const auto written = platform::systemFromFileTime(info->lastWriteTime);
  const auto age = std::chrono::floor<std::chrono::days>(c.checker.now() - written).count();
  return compareNumber(c, k, age < 0 ? 0 : static_cast<std::uint64_t>(age), k.value);
}

// The UTC date of the last write, written "YYYY-MM-DD" or "YYYYMMDD": the
// target's time zone is not known offline.
Outcome checkTimestamp(Context& c, const Condition& k) {
  const auto* info = c.file->info();
  if (!info) return Outcome::Fail;
  // Both spellings are formatted from the same UTC date, and the value must equal one of them
  // exactly. The time of day plays no part.
  const std::time_t seconds = std::chrono::system_clock::to_time_t(platform::systemFromFileTime(info->lastWriteTime));
  std::tm date{};
  if (!gmtime_r(&seconds, &date)) return Outcome::Fail;
  char dashed[16] = {};
  char plain[16] = {};
  std::strftime(dashed, sizeof dashed, "%Y-%m-%d", &date);
  std::strftime(plain, sizeof plain, "%Y%m%d", &date);
  return outcomeOf(k.value == dashed || k.value == plain);
}

Outcome checkFileExists(Context& c, const Condition& k) {
  // An empty path never exists. Only PathState::Exists counts, so every other state reads as
  // missing.
  const bool exists = !c.file->path().empty() && c.files.state(c.file->path()) == platform::PathState::Exists;
  return existence(k, exists);
}

// The value is pairs of a letter and a sign: "H+R-" passes for a hidden file that is not
// read-only. Letters ignore case. An odd length, an unknown letter or a bad sign fails with a log
// line. The first pair that disagrees with the file fails at once.
Outcome checkAttributes(Context& c, const Condition& k) {
  struct Letter {
    char letter;
    std::uint32_t attribute;
  };
  constexpr Letter kLetters[] = {
      {'A', platform::FILE_ATTRIBUTE_ARCHIVE}, {'D', platform::FILE_ATTRIBUTE_DIRECTORY},
      {'H', platform::FILE_ATTRIBUTE_HIDDEN},  {'L', platform::FILE_ATTRIBUTE_REPARSE_POINT},
      {'R', platform::FILE_ATTRIBUTE_READONLY}, {'S', platform::FILE_ATTRIBUTE_SYSTEM}};
  const auto* info = c.file->info();
  if (!info) return Outcome::Fail;
  if (k.value.size() % 2 != 0) return c.fail(k, "attributes come as a letter and \"+\" or \"-\"");
  for (std::size_t i = 0; i < k.value.size(); i += 2) {
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(k.value[i])));
    const char sign = k.value[i + 1];
    const auto* row = std::find_if(std::begin(kLetters), std::end(kLetters), [&](const Letter& l) { return l.letter == letter; });
    if (row == std::end(kLetters) || (sign != '+' && sign != '-')) {
      return c.fail(k, "attributes come as a letter and \"+\" or \"-\"");
    }
    if (((info->attributes & row->attribute) != 0) != (sign == '+')) return Outcome::Fail;
  }
  return Outcome::Pass;
}

// --- Hashes ---------------------------------------------------------------

Outcome checkMd5(Context& c, const Condition& k) {
  // An empty path fails without reading anything. The digest reads the file through forEachChunk
  // rather than through bytes().
  const auto digest = c.file->path().empty() ? std::nullopt : fileMd5(c.files, c.file->path());
  return outcomeOf(digest && sameHash(k.value, *digest));
}

Outcome checkCrc32(Context& c, const Condition& k) {
  const auto digest = c.file->path().empty() ? std::nullopt : fileCrc32(c.files, c.file->path());
  return outcomeOf(digest && sameHash(k.value, *digest));
}

// "count|gap|MD5": the `count` bytes that end `gap` bytes before the end of
// the file, [size-gap-count, size-gap); a gap of 0 is the last bytes.
Outcome checkEndMd5(Context& c, const Condition& k) {
  // For a 1000-byte file, "16|4|<hash>" hashes bytes 980 to 995, since start = 1000 - 4 - 16. The
  // size tests come before the subtraction, so it cannot wrap. A range that does not fit fails
  // without a log line.
  const auto split = splitLast(k.value, '|');
  const auto range = split ? splitLast(split->first, '|') : std::nullopt;
  const auto count = range ? parseNumber(range->first) : std::nullopt;
  const auto gap = range ? parseNumber(range->second) : std::nullopt;
  if (!count || !gap) return c.fail(k, "wants count|offset to the end|MD5");
  const auto* content = c.file->bytes();
  if (!content || *count > content->size() || *gap > content->size() - *count) return Outcome::Fail;
  const std::uint64_t start = content->size() - *gap - *count;
  return outcomeOf(sameHash(split->second, md5Hex(std::span(*content).subspan(start, *count))));
}

// "start|end|MD5": the bytes [start, end); an end past the file fails.
Outcome checkSizeMd5(Context& c, const Condition& k) {
  // A start past the end is a malformed value and is logged. "0|64|<hash>" hashes the first 64
  // bytes; on a 50-byte file it fails quietly, because the end lies past the size.
  const auto split = splitLast(k.value, '|');
  const auto range = split ? splitLast(split->first, '|') : std::nullopt;
  const auto start = range ? parseNumber(range->first) : std::nullopt;
  const auto end = range ? parseNumber(range->second) : std::nullopt;
  if (!start || !end || *start > *end) return c.fail(k, "wants start|end|MD5 with start <= end");
  const auto* content = c.file->bytes();
  if (!content || *end > content->size()) return Outcome::Fail;
  return outcomeOf(sameHash(split->second, md5Hex(std::span(*content).subspan(*start, *end - *start))));
}

// --- Search areas ---------------------------------------------------------

Outcome setAreaBegin(Context& c, const Condition& k) {
  // A value that is not a number moves the start back to 0. Both area setters always pass and only
  // shape the searches that follow them.
  c.file->areaBegin = parseNumber(k.value).value_or(0);
  return Outcome::Pass;
}

// The end offset is exclusive.
Outcome setAreaEnd(Context& c, const Condition& k) {
  // A value that is not a number clears the end, so the window runs to the end of the content.
  c.file->areaEnd = parseNumber(k.value);
  return Outcome::Pass;
}

// An empty needle, or one longer than the area, never matches.
bool areaHolds(std::span<const std::uint8_t> area, std::span<const std::uint8_t> needle) {
  if (needle.empty() || needle.size() > area.size()) return false;
  const std::boyer_moore_searcher searcher(needle.begin(), needle.end());
  return std::search(area.begin(), area.end(), searcher) != area.end();
}

// The value's bytes are searched exactly as written, with case.
Outcome checkFindText(Context& c, const Condition& k) { return outcomeOf(areaHolds(c.file->area(), asBytes(k.value))); }

// Wildcards are off here, so every slot of the pattern holds a byte.
Outcome checkFindBinary(Context& c, const Condition& k) {
  const auto pattern = parseHexPattern(k.value, false);
  if (!pattern) return c.fail(k, "an odd number of hexadecimal digits");
  std::vector<std::uint8_t> needle;
  for (const auto& byte : *pattern) needle.push_back(*byte);
  return outcomeOf(areaHolds(c.file->area(), needle));
}

// The area is viewed as text and handed to matchPattern as a case-sensitive regular expression,
// marked by the "<regexpr>" prefix.
Outcome checkGrepText(Context& c, const Condition& k) {
  const auto area = c.file->area();
  const std::string_view subject(reinterpret_cast<const char*>(area.data()), area.size());
  const auto outcome = matchPattern("<regexpr>" + std::string(k.value), subject,
                                          {MatchMode::RegularExpression, CaseMode::Sensitive});
  if (!outcome.error.empty()) c.fail(k, outcome.error);
  return outcomeOf(outcome.matched);
}

}  // namespace

// "offset|bytes": the bytes at that offset from the entry point's place in
// the file, "??" for any byte.
Outcome checkEntryPointBytes(Context& c, const Condition& k) {
  const auto split = splitLast(k.value, '|');
  const auto offset = split ? parseNumber(split->first) : std::nullopt;
  const auto pattern = split ? parseHexPattern(split->second, true) : std::nullopt;
  if (!offset || !pattern) return c.fail(k, "wants offset|hexadecimal bytes");
  const PeImage* image = c.file->pe();
  const auto entry = image ? image->entryPointOffset() : std::nullopt;
  if (!entry) return Outcome::Fail;
  const auto* content = c.file->bytes();
  const std::uint64_t start = *entry + *offset;
  if (start > content->size() || pattern->size() > content->size() - start) return Outcome::Fail;
  for (std::size_t i = 0; i < pattern->size(); ++i) {
    if ((*pattern)[i] && (*content)[start + i] != *(*pattern)[i]) return Outcome::Fail;
  }
  return Outcome::Pass;
}

namespace {

// --- Flow control, environment, messages ----------------------------------

Outcome notApplicable(Context& c, const Condition& k) {
  // Skip lets the check go on, unlike Fail.
  c.checker.log("Advanced check: " + std::string(k.name) + " has no meaning on an offline system; skipped");
  return Outcome::Skip;
}

Outcome takenByProgram(Context& c, const Condition& k) {
  c.checker.log("Advanced check: " + std::string(k.name) + " belongs to the rule itself; skipped");
  return Outcome::Skip;
}

// Scanner 0 is this program.
Outcome checkIgnore(Context&, const Condition& k) {
  // The value is a "+"-separated list. "2+0+5" fails because it names 0, "2+5" passes, and an
  // empty value passes.
  std::string_view rest = k.value;
  while (!rest.empty()) {
    const std::size_t plus = rest.find('+');
    if (rest.substr(0, plus) == "0") return Outcome::Fail;
    rest = plus == std::string_view::npos ? std::string_view() : rest.substr(plus + 1);
  }
  return Outcome::Pass;
}

// Each dot-separated part is read as a number. A part that does not start with a digit counts as
// 0, so "6.1.7601" gives 6, 1, 7601 and "6.x" gives 6, 0.
std::vector<std::uint32_t> versionParts(std::string_view text) {
  std::vector<std::uint32_t> parts;
  while (!text.empty()) {
    const std::size_t dot = text.find('.');
    std::uint32_t part = 0;
    std::from_chars(text.data(), text.data() + std::min(dot, text.size()), part);
    parts.push_back(part);
    text = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
  }
  return parts;
}

// "6.1" equals 6.1.x; "6.1+" is 6.1 or later, "6.1-" 6.1 or earlier,
// compared over as many parts as the rule writes.
bool versionHolds(std::string_view installed, std::string_view wanted) {
  // Only the rule's parts are compared, and installed parts that are missing count as 0. Against
  // an installed "6.1.7601": "6.1" and "6" are equal, "6.0+" passes, and "6.2+" fails.
  char modifier = 0;
  if (wanted.ends_with('+') || wanted.ends_with('-')) {
    modifier = wanted.back();
    wanted.remove_suffix(1);
  }
  const auto have = versionParts(installed);
  const auto want = versionParts(wanted);
  int order = 0;
  for (std::size_t i = 0; i < want.size() && order == 0; ++i) {
    const std::uint32_t part = i < have.size() ? have[i] : 0;
    order = part < want[i] ? -1 : part > want[i] ? 1 : 0;
  }
  return modifier == '+' ? order >= 0 : modifier == '-' ? order <= 0 : order == 0;
}

// A second version after "|" must hold as well: "5.1+|6.1-" is a range.
Outcome checkVersion(Context& c, const Condition& k, const std::string& installed, std::string_view what) {
  // An unknown installed version fails with a log line. Each "|"-separated version must hold, so
  // "5.1+|6.1-" passes for 6.0 and fails for 6.2.
  if (installed.empty()) return c.fail(k, "the target's " + std::string(what) + " version is unknown");
  std::string_view rest = k.value;
  while (!rest.empty()) {
    const std::size_t bar = rest.find('|');
    if (!versionHolds(installed, rest.substr(0, bar))) return Outcome::Fail;
    rest = bar == std::string_view::npos ? std::string_view() : rest.substr(bar + 1);
  }
  return Outcome::Pass;
}

Outcome checkWinVer(Context& c, const Condition& k) {
  return checkVersion(c, k, c.checker.facts().windowsVersion, "Windows");
}
Outcome checkIeVer(Context& c, const Condition& k) {
  return checkVersion(c, k, c.checker.facts().ieVersion, "Internet Explorer");
}

// Splits at the first colon: "A:b:c" gives the name "A" and the value "b:c". Without a colon the
// value is empty.
std::pair<std::string_view, std::string_view> nameAndValue(std::string_view text) {
  const std::size_t colon = text.find(':');
  return {text.substr(0, colon), colon == std::string_view::npos ? std::string_view() : text.substr(colon + 1)};
}

// Fails only when the environment refuses the new variable.
Outcome setEnv(Context& c, const Condition& k) {
  const auto [name, value] = nameAndValue(k.value);
  if (!c.checker.environment().set(name, value)) return c.fail(k, "the environment is full");
  return Outcome::Pass;
}
// An unset name compares unequal to every value, even an empty one.
Outcome checkEnv(Context& c, const Condition& k) {
  const auto [name, value] = nameAndValue(k.value);
  return outcomeOf(c.checker.environment().get(name) == value);
}
Outcome isEnv(Context& c, const Condition& k) { return outcomeOf(c.checker.environment().get(k.value).has_value()); }
// Clears the environment only when the value is "1". Any other value passes without a change.
Outcome clearEnv(Context& c, const Condition& k) {
  if (k.value == "1") c.checker.environment().clear();
  return Outcome::Pass;
}
Outcome delEnv(Context& c, const Condition& k) {
  c.checker.environment().remove(k.value);
  return Outcome::Pass;
}

// Logs at the given level with the file's path. Only the critical level fails the check.
Outcome message(Context& c, const Condition& k, std::string_view level, Outcome outcome) {
  c.checker.log(std::string(level) + ": " + std::string(k.value) + " (" + c.file->path() + ")");
  return outcome;
}
Outcome messageCritical(Context& c, const Condition& k) { return message(c, k, "Critical", Outcome::Fail); }
Outcome messageInfo(Context& c, const Condition& k) { return message(c, k, "Information", Outcome::Pass); }
Outcome messageWarning(Context& c, const Condition& k) { return message(c, k, "Warning", Outcome::Pass); }

// --- INI files and shortcuts ----------------------------------------------


std::string fileText(CheckedFile& file) {
  // Copies the inspected bytes as text. Unreadable content gives an empty string, which has no
  // lines to match.
  const auto* content = file.bytes();
  return content ? std::string(content->begin(), content->end()) : std::string();
}

// A line of the INI file contains the text (without regard to case).
Outcome checkIni(Context& c, const Condition& k) {
  const std::string text = fileText(*c.file);
  const auto lines = splitTextLines(text);
  return outcomeOf(std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return containsNoCase(l, k.value); }));
}

// A "name=value" line whose value names the file; later entries judge it.
Outcome checkIniLinkBranch(Context& c, const Condition& k) {
  // The first line holding "=" whose value names the wanted file wins. The check branches to that
  // value, made absolute against the INI file's folder, and passes. Lines without "=", or naming
  // another file, are passed over.
  const std::string text = fileText(*c.file);
  for (const std::string& stored : splitTextLines(text)) {
    const std::string_view line = stored;
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos || !namesFile(line.substr(equals + 1), k.value)) continue;
    c.branchTo(absolutePath(line.substr(equals + 1), c.file->path()));
    return Outcome::Pass;
  }
  return Outcome::Fail;
}

struct HandlerRow {
  std::string_view name;
  Handler handler;
};

// Each keyword spelling maps to its handler. Suffixed forms share one handler, which reads the
// suffix from the Condition. check() matches names here by exact equality with the parameter
// table's spelling, so a spelling missing from this table counts as unknown.
constexpr HandlerRow kHandlers[] = {
    {"filename", checkFileName},
    {"filepath", checkFolder},
    {"fullpath", checkFullPath},
    {"size[file]", checkFileSize},
    {"size[file]>", checkFileSize},
    {"size[file]<", checkFileSize},
    {"size[file]!", checkFileSize},
    {"age[file]", checkFileAge},
    {"age[file]>", checkFileAge},
    {"age[file]<", checkFileAge},
    {"timestamp[file]", checkTimestamp},
    {"exists[file]", checkFileExists},
    {"exists[file]!", checkFileExists},
    {"attribs", checkAttributes},
    {"md5", checkMd5},
    {"endmd5", checkEndMd5},
    {"sizemd5", checkSizeMd5},
    {"crc32", checkCrc32},
    {"begin[searcharea]", setAreaBegin},
    {"end[searcharea]", setAreaEnd},
    {"section[searcharea]", selectSectionArea},
    {"findtext[searcharea]", checkFindText},
    {"findbinary[searcharea]", checkFindBinary},
    {"greptext[searcharea]", checkGrepText},
    {"ephex", checkEntryPointBytes},
    {"askregreboot", notApplicable},
    {"silentregreboot", notApplicable},
    {"ignore", checkIgnore},
    {"modunload", notApplicable},
    {"unload[module]", notApplicable},
    {"close[handle]", notApplicable},
    {"skipcount", takenByProgram},
    {"winver", checkWinVer},
    {"iever", checkIeVer},
    {"flagifnofile", takenByProgram},
    {"rescan", notApplicable},
    {"build", takenByProgram},
    {"build!", takenByProgram},
    {"build>", takenByProgram},
    {"build<", takenByProgram},
    {"setenv", setEnv},
    {"chkenv", checkEnv},
    {"isenv", isEnv},
    {"clearenv", clearEnv},
    {"delenv", delEnv},
    {"msg[crit]", messageCritical},
    {"msg[info]", messageInfo},
    {"msg[warn]", messageWarning},
    {"md5[exports]", checkExportsMd5},
    {"exists[export]", checkExportExists},
    {"count[exports]", checkExportCount},
    {"count[exports]>", checkExportCount},
    {"count[exports]<", checkExportCount},
    {"md5[sections]", checkSectionsMd5},
    {"md5[section]", checkSectionMd5},
    {"exists[section]", checkSectionExists},
    {"size[sections]", checkSectionsSize},
    {"size[section]", checkSectionSize},
    {"count[sections]", checkSectionCount},
    {"count[sections]>", checkSectionCount},
    {"count[sections]<", checkSectionCount},
    {"md5[res]", checkResourceMd5},
    {"exists[res]", checkResourceExists},
    {"exists[res]!", checkResourceExists},
    {"size[res]", checkResourceSize},
    {"size[res]>", checkResourceSize},
    {"size[res]<", checkResourceSize},
    {"count[restypes]", checkResourceTypeCount},
    {"count[restypes]>", checkResourceTypeCount},
    {"count[restypes]<", checkResourceTypeCount},
    {"exists[restype]", checkResourceTypeExists},
    {"md5[bitmap]", checkBitmapMd5},
    {"md5[icon]", checkIconMd5},
    {"md5[version]", checkVersionMd5},
    {"md5[verpart1]", checkVersionPart1Md5},
    {"md5[verpart2]", checkVersionPart2Md5},
    {"exists[version]!", checkVersionExists},
    {"field[version]", checkVersionField},
    {"field[version]!", checkVersionField},
    {"authx509", checkAuthX509},
    {"exists[cert]", checkCertificateExists},
    {"exists[authx509]", checkCertificateExists},
    {"exists[cert]!", checkCertificateExists},
    {"exists[authx509]!", checkCertificateExists},
    {"ini", checkIni},
    {"inilinkbranch", checkIniLinkBranch},
    {"target[link]", checkLinkTarget},
    {"targetbranch[link]", checkLinkTargetBranch},
    {"params[link]", checkLinkParameters},
};

// The last character decides: "size[file]>" gives AtLeast, "size[file]<" gives AtMost, and
// "exists[res]!" gives Not.
Suffix suffixOf(std::string_view name) {
  if (name.ends_with('!')) return Suffix::Not;
  if (name.ends_with('>')) return Suffix::AtLeast;
  if (name.ends_with('<')) return Suffix::AtMost;
  return Suffix::None;
}

}  // namespace
}  // namespace advanced

// The clock defaults to the system clock. The drive map is taken by value and moved in.
AdvancedChecker::AdvancedChecker(platform::DriveMap drives)
    : drives_(std::move(drives)), clock_([] { return std::chrono::system_clock::now(); }) {}

void AdvancedChecker::log(std::string_view line) const {
  // Without a log sink, the line is dropped.
  if (log_) log_(line);
}

bool AdvancedChecker::check(std::string_view winPath, std::string_view parameters) {
  using namespace advanced;
  // One FileOps and one Context serve every entry, so cached file facts and the search area carry
  // from one entry to the next. An empty parameter list passes.
  const platform::FileOps files(drives_);
  Context context{*this, files, std::make_unique<CheckedFile>(files, std::string(winPath))};
  for (const AdvancedEntry& entry : splitAdvancedParams(parameters)) {
    // The rule parser leaves this flag in AutoRun lists in any case.
    if (platform::equalsNoCase(entry.name, "flagifnofile") || platform::equalsNoCase(entry.name, "flagfile")) continue;
    const TValidAdvancedParam* param = findAdvancedParam(entry.name);
    // A keyword is looked up first in the parameter table, then by that table's spelling in
    // kHandlers. If it is missing from either, the whole check fails.
    const auto* row = param ? std::find_if(std::begin(kHandlers), std::end(kHandlers),
                                           [&](const HandlerRow& r) { return r.name == param->Name; })
                            : std::end(kHandlers);
    if (row == std::end(kHandlers)) {
      log("Advanced check of \"" + std::string(winPath) + "\": unknown keyword \"" + entry.name + "\"; the check fails");
      return false;
    }
    // The parameter table judges the value before any handler runs.
    if (const auto problem = advancedValueProblem(*param, entry.value)) {
      log("Advanced check of \"" + std::string(winPath) + "\": " + *problem + "; the check fails");
      return false;
    }
    const Condition condition{param->Name, suffixOf(param->Name), entry.value};
    if (row->handler(context, condition) == Outcome::Fail) return false;
  }
  return true;
}

// Streams the file through OpenSSL's MD5 and returns uppercase hex. A failed setup, read or final
// step gives nullopt. Once an update fails, the later chunks are not hashed, because ok is tested
// first.
std::optional<std::string> fileMd5(const platform::FileOps& files, std::string_view winPath) {
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr) != 1) return std::nullopt;
  bool ok = true;
  const bool read = advanced::forEachChunk(files, winPath, [&](std::span<const std::uint8_t> chunk) {
    ok = ok && EVP_DigestUpdate(ctx.get(), chunk.data(), chunk.size()) == 1;
  });
  std::array<std::uint8_t, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  if (!read || !ok || EVP_DigestFinal_ex(ctx.get(), digest.data(), &length) != 1) return std::nullopt;
  return platform::upperHex({digest.data(), length});
}

}  // namespace kv::rules
