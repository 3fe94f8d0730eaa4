/*
 * Holds a hosts file as UTF-8 lines and keeps three host lists indexed from its entry lines. Text
 * comes in through LoadText, which splits it, indexes it with parse and repairs the marked block.
 * Later changes call parse again, or in InsertEntries add the new hosts directly, so the lists
 * follow the lines. Text converts the lines back to the file's encoding.
 */
#include "platform/hosts_file.h"

#include <algorithm>
#include <unordered_set>

#include "platform/hosts_lines.h"
#include "platform/text_codec.h"

namespace kv::platform {
namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kUndoPrefix = "//{undo}";

// Lines end at CR LF, CR or LF; a last line ending adds no empty line.
std::vector<std::string> splitLines(std::string_view text) {
  // E.g. "a\r\nb\rc\n" gives a, b and c, while "a\n\nb" keeps the empty middle line.
  std::vector<std::string> lines;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find_first_of("\r\n"), text.size());
    lines.emplace_back(text.substr(0, end));
    std::size_t next = end;
    if (next < text.size() && text[next] == '\r') ++next;
    if (next < text.size() && text[next] == '\n') ++next;
    text.remove_prefix(next);
  }
  return lines;
}

std::string joinHosts(const std::string& address, const std::vector<std::string>& hosts) {
  std::string line = address + '\t';
  for (std::size_t i = 0; i < hosts.size(); ++i) {
    if (i > 0) line += ' ';
    line += hosts[i];
  }
  return line;
}

}  // namespace

// An empty text is repaired into five lines: a blank, the start marker, the block comment, the end
// marker and a blank.
THostsFile::THostsFile() { LoadText({}); }

void THostsFile::LoadText(std::string_view text) {
  // A byte-order mark would otherwise glue itself to the first address.
  utf8Bom_ = text.starts_with(kUtf8Bom);
  if (utf8Bom_) text.remove_prefix(kUtf8Bom.size());
  // Text without the mark is converted from the code page, so every line is held as UTF-8.
  FLines = splitLines(utf8Bom_ ? std::string(text) : platform::ansiToUtf8(text, codePage_));
  // parse has to run first: its findMarkers call sets the indices that repairBlock works from.
  parse();
  repairBlock();
}

bool THostsFile::HasHost(std::string_view host) const { return FAllHosts.contains(host); }

void THostsFile::findMarkers() {
  FStartIndex = FEndIndex = -1;
  for (std::size_t i = 0; i < FLines.size(); ++i) {
    const std::string_view line = TrimLine(FLines[i]);
    if (line == FStartMarker) FStartIndex = static_cast<int>(i);
    else if (line == FEndMarker) FEndIndex = static_cast<int>(i);
  }
}

void THostsFile::parse() {
  FAllHosts.clear();
  FRedirectedHosts.clear();
  FLocalHosts.clear();
  findMarkers();
  std::vector<std::string> hosts;
  std::string address;
  for (const std::string& line : FLines) {
    const std::string_view trimmed = TrimLine(line);
    if (!IsEntryLine(trimmed)) continue;
    SplitHosts(trimmed, hosts, address);
    for (const std::string& host : hosts) addHost(host, address);
  }
}

void THostsFile::addHost(const std::string& host, const std::string& address) {
  // Each host goes into the full list and into exactly one of the local and redirected lists.
  FAllHosts.add(host, address);
  (IsLocalAddress(address) ? FLocalHosts : FRedirectedHosts).add(host, address);
}

void THostsFile::repairBlock() {
  // One block only: the last start marker and the last end marker below it
  // stay, every other marker line goes (an end marker above the start
  // marker included).
  const int keptEnd = FEndIndex > FStartIndex ? FEndIndex : -1;
  // Going from the bottom up, an erase never shifts a line still to be checked, so the indices
  // from findMarkers stay usable.
  for (int i = static_cast<int>(FLines.size()) - 1; i >= 0; --i) {
    const std::string_view line = TrimLine(FLines[i]);
    if ((line == FStartMarker && i != FStartIndex) || (line == FEndMarker && i != keptEnd))
      FLines.erase(FLines.begin() + i);
  }
  findMarkers();
  const auto insertAt = [this](int index, std::string_view line) {
    FLines.insert(FLines.begin() + index, std::string(line));
  };
  if (FStartIndex < 0 && FEndIndex < 0) {
    FLines.insert(FLines.end(), {"", FStartMarker, std::string(kHostsBlockComment), FEndMarker, ""});
  } else if (FEndIndex < 0) {
    insertAt(FStartIndex + 1, FEndMarker);
  } else if (FStartIndex < 0) {
    insertAt(FEndIndex, FStartMarker);
    insertAt(FEndIndex + 1, kHostsBlockComment);
  }
  findMarkers();
}

void THostsFile::progress(int position, int count) const {
  if (OnProgress) OnProgress(position, count);
}

void THostsFile::InsertEntries(const std::vector<std::string>& lines) {
  findMarkers();
  repairBlock();
  const bool hasComment = std::any_of(FLines.begin(), FLines.end(),
                                      [](const std::string& line) { return TrimLine(line) == kHostsBlockComment; });
  // The comment line is looked for anywhere in the file; inserting it shifts the end marker, hence
  // the increment.
  if (!hasComment) {
    FLines.insert(FLines.begin() + FStartIndex + 1, std::string(kHostsBlockComment));
    ++FEndIndex;
  }

  // Hosts are checked against the file as it was before this call.
  const HostList before = FAllHosts;
  std::vector<std::string> undo;
  std::vector<std::string> hosts;
  std::string address;
  const int count = static_cast<int>(lines.size());
  for (int i = 0; i < count; ++i) {
    progress(i, count);
    SplitHosts(lines[i], hosts, address);
    std::vector<std::string> kept;
    // Walking the names backwards while inserting at the front keeps their order in `kept`.
    for (auto host = hosts.rbegin(); host != hosts.rend(); ++host) {
      // Undo names are removed only after all insertions, through RemoveHosts, which rewrites
      // every entry line.
      if (host->starts_with(kUndoPrefix)) {
        undo.push_back(host->substr(kUndoPrefix.size()));
      } else if (host->starts_with("//")) {
        kept.insert(kept.begin(), *host);
      } else if (!before.contains(*host)) {
        addHost(*host, address);
        kept.insert(kept.begin(), *host);
      }
    }
    if (kept.empty()) continue;
    // Each new line goes just above the end marker, so the lines keep the order of `lines`.
    FLines.insert(FLines.begin() + FEndIndex, joinHosts(address, kept));
    ++FEndIndex;
  }
  if (!undo.empty()) RemoveHosts(undo);
}

void THostsFile::RemoveHosts(const std::vector<std::string>& hosts) { removeNames(hosts, std::nullopt); }

int THostsFile::RemoveHostAt(std::string_view host, std::string_view address) {
  return removeNames({std::string(host)}, address);
}

int THostsFile::removeNames(const std::vector<std::string>& hosts, std::optional<std::string_view> onlyAddress) {
  std::unordered_set<std::string> unwanted;
  // Names are compared after case folding, so removing A.example also removes a.example.
  for (const std::string& host : hosts) unwanted.insert(platform::foldCase(host));
  std::vector<std::string> names;
  std::string address;
  int changed = 0;
  const int count = static_cast<int>(FLines.size());
  // From the bottom up, so erasing a line does not move the lines still to be visited; progress
  // positions therefore count down.
  for (int i = count - 1; i >= 0; --i) {
    // Trimmed, as when the file is read: an indented comment is no entry.
    const std::string_view line = TrimLine(FLines[i]);
    if (!IsEntryLine(line)) continue;
    progress(i, count);
    SplitHosts(line, names, address);
    if (names.empty()) continue;  // an address with a comment only stays as it is
    if (onlyAddress && address != *onlyAddress) continue;
    const std::size_t before = names.size();
    std::erase_if(names, [&](const std::string& name) { return unwanted.contains(platform::foldCase(name)); });
    // RemoveHosts writes every entry line in one form; a single removal
    // leaves the lines it does not change as they are.
    if (names.size() == before && onlyAddress) continue;
    if (names.size() != before) ++changed;
    if (names.empty()) {
      FLines.erase(FLines.begin() + i);
      continue;
    }
    std::string rewritten = joinHosts(address, names);
    if (const std::string_view comment = TrailingComment(line); !comment.empty()) rewritten += " " + std::string(comment);
    FLines[i] = std::move(rewritten);
  }
  // Indexed again from the lines, so no list keeps a host the file lost.
  parse();
  return changed;
}

void THostsFile::ClearBlock() {
  findMarkers();
  // Nothing happens when a marker is missing or the end lies above the start; the markers
  // themselves stay.
  if (FStartIndex < 0 || FEndIndex <= FStartIndex) return;
  FLines.erase(FLines.begin() + FStartIndex + 1, FLines.begin() + FEndIndex);
  parse();
}

void THostsFile::RemoveBlockEntries() {
  findMarkers();
  if (FStartIndex < 0 || FEndIndex <= FStartIndex) return;
  const int count = FEndIndex - FStartIndex - 1;
  for (int i = 0; i < count; ++i) {
    progress(i, count);
    FLines.erase(FLines.begin() + FEndIndex - 1 - i);
  }
  parse();
}

void THostsFile::DeleteLine(int index) {
  if (index < 0 || index >= static_cast<int>(FLines.size())) return;
  FLines.erase(FLines.begin() + index);
  parse();
}

// Every line, the last too, ends in CR LF; UTF-8 text with its mark goes out as is, other text in
// the code page.
std::string THostsFile::Text() const {
  std::string text;
  for (const std::string& line : FLines) {
    text += line;
    text += "\r\n";
  }
  if (utf8Bom_) return std::string(kUtf8Bom) + text;
  return platform::utf8ToAnsi(text, codePage_);
}

}  // namespace kv::platform
