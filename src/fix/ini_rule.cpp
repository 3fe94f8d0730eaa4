/*
 * Edits an INI file of the target as a list of lines. readIni decodes the bytes by their leading
 * mark (UTF-16, UTF-8, or else the target's ANSI code page) into UTF-8 lines, the helpers find
 * sections and entries by name ignoring case and edit those lines, and IniText::bytes encodes them
 * back the same way. ApplyIniRule picks the edit from the item's info lines;
 * RemoveIniEntriesContaining drops matching entries in one pass. Change and Remove always write
 * the file; Delete and removal write only when a line went.
 */
#include "fix/ini_rule.h"

#include <optional>
#include <string>
#include <vector>

#include "platform/file_ops.h"
#include "platform/text_codec.h"
#include "scan/target_ini_file.h"

namespace kv::fix {
namespace {

enum class Encoding { Ansi, Utf8Bom, Utf16Bom };

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16Bom = "\xFF\xFE";

// The file as lines of UTF-8 text, and how to write it back.
struct IniText {
  std::vector<std::string> lines;
  Encoding encoding = Encoding::Ansi;
  // Holds only until readIni sets the target's code page.
  unsigned codePage = 1252;

  std::string bytes() const {
    std::string text;
    // Every line, the last too, gets CRLF, so an LF-only file becomes CRLF and a file without a
    // final break gains one.
    for (const std::string& line : lines) text += line + "\r\n";
    switch (encoding) {
      case Encoding::Utf8Bom:
        return std::string(kUtf8Bom) + text;
      case Encoding::Utf16Bom: {
        const auto wide = platform::utf8ToUtf16LeBytes(text);
        // The converter ends the text with a terminator the file must not hold.
        const std::size_t size = wide.size() >= 2 ? wide.size() - 2 : 0;
        return std::string(kUtf16Bom) + std::string(wide.begin(), wide.begin() + static_cast<std::ptrdiff_t>(size));
      }
      case Encoding::Ansi:
        break;
    }
    // Without a mark, the text goes back through the same ANSI code page it was read with.
    return platform::utf8ToAnsi(text, codePage);
  }
};

std::string_view trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// Text after ']' is ignored, so "[Boot] ; note" names Boot; "[]" gives an empty name but is still
// a header.
std::optional<std::string_view> sectionName(std::string_view line) {
  const std::string_view text = trimmed(line);
  if (text.size() < 2 || text.front() != '[') return std::nullopt;
  const auto close = text.find(']');
  if (close == std::string_view::npos) return std::nullopt;
  return trimmed(text.substr(1, close - 1));
}

struct Entry {
  std::string_view name;
  std::string_view data;
};

// Lines starting with ';' are comments; name and data split at the first '=', so "a=b=c" has name
// a and data b=c.
std::optional<Entry> entryOf(std::string_view line) {
  const std::string_view text = trimmed(line);
  if (text.empty() || text.front() == ';') return std::nullopt;
  const auto equals = text.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  return Entry{trimmed(text.substr(0, equals)), trimmed(text.substr(equals + 1))};
}

platform::FileResult<IniText> readIni(const platform::WindowsTarget& target, std::string_view file) {
  const platform::FileOps files(target.drives());
  auto content = files.readFile(file, scan::kMaxTargetIniSize);
  if (!content) return content.error();
  std::string bytes(content.value().begin(), content.value().end());
  IniText ini;
  ini.codePage = target.ansiCodePage();
  std::string text;
  if (bytes.starts_with(kUtf16Bom)) {
    ini.encoding = Encoding::Utf16Bom;
    // The two mark bytes are skipped before decoding.
    text = platform::utf16LeBytesToUtf8(reinterpret_cast<const std::uint8_t*>(bytes.data()) + 2, bytes.size() - 2);
  } else if (bytes.starts_with(kUtf8Bom)) {
    ini.encoding = Encoding::Utf8Bom;
    text = bytes.substr(kUtf8Bom.size());
  } else {
    text = platform::ansiToUtf8(bytes, ini.codePage);
  }
  std::size_t start = 0;
  // Splitting on LF and dropping one trailing CR reads both CRLF and LF files; a final break adds
  // no empty line, e.g. "a\r\nb\r\n" gives ["a","b"], and an empty file gives no lines.
  while (start < text.size()) {
    auto end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    ini.lines.push_back(std::move(line));
    start = end + 1;
  }
  return ini;
}

StepOutcome writeIni(const platform::WindowsTarget& target, std::string_view file, const IniText& ini) {
  const platform::FileOps files(target.drives());
  if (const auto written = files.replaceFile(file, ini.bytes()); !written) return StepOutcome::refused(written.error().message());
  return StepOutcome::done();
}

// Line numbers of the first section of that name: its header and the line
// after its last one.
struct SectionSpan {
  std::size_t header;
  std::size_t end;
};

// Only the first section of a repeated name is used; its span ends at the next header or at the
// end of the file.
std::optional<SectionSpan> findSection(const IniText& ini, std::string_view section) {
  for (std::size_t i = 0; i < ini.lines.size(); ++i) {
    const auto name = sectionName(ini.lines[i]);
    if (!name || !platform::equalsNoCase(*name, section)) continue;
    std::size_t end = i + 1;
    while (end < ini.lines.size() && !sectionName(ini.lines[end])) ++end;
    return SectionSpan{i, end};
  }
  return std::nullopt;
}

std::optional<std::size_t> findEntry(const IniText& ini, const SectionSpan& span, std::string_view name) {
  for (std::size_t i = span.header + 1; i < span.end; ++i)
    if (const auto entry = entryOf(ini.lines[i]); entry && platform::equalsNoCase(entry->name, name)) return i;
  return std::nullopt;
}

void writeEntry(IniText& ini, std::string_view section, std::string_view name, std::string_view data) {
  const auto span = findSection(ini, section);
  if (!span) {
    ini.lines.push_back("[" + std::string(section) + "]");
    ini.lines.push_back(std::string(name) + "=" + std::string(data));
    return;
  }
  if (const auto at = findEntry(ini, *span, name)) {
    // Keeps the existing name's spelling; spaces around '=' are dropped.
    ini.lines[*at] = std::string(entryOf(ini.lines[*at])->name) + "=" + std::string(data);
    return;
  }
  std::size_t after = span->end;
  while (after > span->header + 1 && trimmed(ini.lines[after - 1]).empty()) --after;
  ini.lines.insert(ini.lines.begin() + static_cast<std::ptrdiff_t>(after), std::string(name) + "=" + std::string(data));
}

// Only an existing entry goes; nothing to delete is no change.
bool deleteEntry(IniText& ini, std::string_view section, std::string_view name) {
  const auto span = findSection(ini, section);
  if (!span) return false;
  const auto at = findEntry(ini, *span, name);
  if (!at) return false;
  ini.lines.erase(ini.lines.begin() + static_cast<std::ptrdiff_t>(*at));
  return true;
}

// When folding changes the length, positions in the folded text no longer match the original, so
// the search falls back to a case-sensitive find.
std::string withoutFirstNoCase(const std::string& text, const std::string& remove) {
  if (remove.empty()) return text;
  const std::string folded = platform::foldCase(text);
  const std::string needle = platform::foldCase(remove);
  const auto at = folded.size() == text.size() ? folded.find(needle) : text.find(remove);
  if (at == std::string::npos) return text;
  return text.substr(0, at) + text.substr(at + (folded.size() == text.size() ? needle.size() : remove.size()));
}

}  // namespace

// An unknown action is refused before the file is read; a Delete that finds nothing is done
// without writing.
StepOutcome ApplyIniRule(const platform::WindowsTarget& target, const scan::TMyScanResult& item) {
  const std::string file = item.InfoValue("Filename");
  const std::string section = item.InfoValue("Section");
  const std::string name = item.InfoValue("Value");
  const std::string action = item.InfoValue("Action");
  if (action != "Delete" && action != "Change" && action != "Remove")
    return StepOutcome::refused("unknown INI rule action \"" + action + "\" for " + file);
  auto ini = readIni(target, file);
  if (!ini) return StepOutcome::refused(ini.error().message());
  IniText text = std::move(ini).value();
  if (action == "Delete") {
    if (!deleteEntry(text, section, name)) return StepOutcome::done();
  } else if (action == "Change") {
    writeEntry(text, section, name, item.InfoValue("NewData"));
  } else {
    writeEntry(text, section, name, withoutFirstNoCase(item.InfoValue("ActualData"), item.InfoValue("RemoveData")));
  }
  return writeIni(target, file, text);
}

StepOutcome RemoveIniEntriesContaining(const platform::WindowsTarget& target, std::string_view file,
                                       std::string_view text, int& removed) {
  removed = 0;
  auto ini = readIni(target, file);
  if (!ini) return StepOutcome::refused(ini.error().message());
  IniText content = std::move(ini).value();
  // Entries before the first header are never removed, since inSection starts false.
  bool inSection = false;
  std::erase_if(content.lines, [&](const std::string& line) {
    if (sectionName(line)) {
      inSection = true;
      return false;
    }
    const auto entry = entryOf(line);
    const bool drop = inSection && entry && entry->data.find(text) != std::string_view::npos;
    removed += drop ? 1 : 0;
    return drop;
  });
  // Nothing matched, so the file is left unwritten.
  if (removed == 0) return StepOutcome::done();
  return writeIni(target, file, content);
}

}  // namespace kv::fix
