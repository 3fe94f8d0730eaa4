/*
 * Gives inspection items a resolved file name, size and MD5, each computed on first use and then
 * kept for the item's life, and gives collections their snapshot and filtered report output.
 * Collections own their items through unique_ptr and stamp each added item with their own
 * TargetOS. Once ItemFile has run, later changes to Filename no longer affect size or digest.
 */
#include "tools/system_log.h"

#include <algorithm>

#include "rules/comma_text.h"

namespace kv::tools {

const std::string& TSystemLogItem::ItemFile(const TargetFiles& files) const {
  if (!file_) file_ = CompleteFilename(files);
  return *file_;
}

// The size is 0 for a missing file, as TargetFiles::size returns, and that 0 is cached too.
std::int64_t TSystemLogItem::Filesize(TargetFiles& files) const {
  if (!size_) size_ = static_cast<std::int64_t>(files.size(ItemFile(files)));
  return *size_;
}

std::string TSystemLogItem::MD5(TargetFiles& files) const {
  if (!md5_) md5_ = files.md5(ItemFile(files));
  return *md5_;
}

std::string SnapshotLine(const TSystemLogItem& item) {
  std::vector<std::string> fields;
  item.SnapshotFields(fields);
  std::string line;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) line += ',';
    const std::string& field = fields[i];
    const bool quote = std::any_of(field.begin(), field.end(), [](char c) {
      // Bytes 128 and above compare as unsigned, so they never force quoting.
      return static_cast<unsigned char>(c) <= 32 || c == ',' || c == '"';
    });
    line += quote ? rules::quoteField(field) : field;
  }
  return line;
}

std::vector<std::string> TSystemLogCollection::SnapshotLines() const {
  std::vector<std::string> lines;
  for (const auto& item : items_) lines.push_back(SnapshotLine(*item));
  return lines;
}

// skipInactive only drops items whose IsActive is false, and each kept item appends its own lines
// in collection order.
std::vector<std::string> TSystemLogCollection::ReportLines(TargetFiles& files, bool skipHarmless,
                                                           bool skipInactive) const {
  std::vector<std::string> lines;
  for (const auto& item : items_) {
    if (skipHarmless && item->IsHarmless()) continue;
    if (skipInactive && !item->IsActive()) continue;
    item->ReportLines(lines, files);
  }
  return lines;
}

// Overwrites any TargetOS the item carried. The returned reference points at the heap object, so
// it stays valid when items_ grows.
TSystemLogItem& TSystemLogCollection::AddItem(std::unique_ptr<TSystemLogItem> item) {
  item->TargetOS = TargetOS;
  items_.push_back(std::move(item));
  return *items_.back();
}

}  // namespace kv::tools
