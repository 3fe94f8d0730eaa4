/*
 * Builds the rule-file catalogue. Load clears the list, then lists the .tvi files and the .uti
 * files of one folder, each group sorted case-insensitively. LoadFolder appends one item per file,
 * and loadItem fills it through a single shared TIncludeFile reader with the header fields, the
 * declared rule count, the line count, the products and a computed checksum. An exception while
 * loading one file is caught, so that item keeps the fields set so far.
 */
#include "rules/include_file_list.h"

#include <algorithm>
#include <system_error>

#include "rules/ansi_case.h"
#include "rules/include_file.h"

namespace kv::rules {
namespace {

constexpr std::string_view kLanguagePrefix = "info|";
constexpr std::string_view kDefaultLanguage = "English";

std::vector<std::filesystem::path> filesWithExtension(const std::filesystem::path& folder,
                                                      const std::string& extension) {
  std::vector<std::filesystem::path> files;
  // With the error_code overload, a missing or unreadable folder gives an empty list instead of
  // throwing.
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    // A folder or a named pipe under a rule file's name is listed too, so
    // that a scan names it; reading one never opens it.
    std::error_code typeError;
    if (!entry.exists(typeError)) continue;
    const std::string ext = entry.path().extension().string();
    // extension() includes the dot, so substr(1) drops it, and size > 1 skips a bare trailing dot;
    // the match ignores case, so "RULES.TVI" counts for "tvi".
    if (ext.size() > 1 && equalsAnsiNoCase(std::string_view(ext).substr(1), extension))
      files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end(),
            [](const auto& a, const auto& b) { return lessAnsiNoCase(a.string(), b.string()); });
  return files;
}

void fillFromHeader(TIncludeFileItem& item, const NameValueList& header) {
  item.ChecksumHeader = valueOf(header, "checksum");
  item.Copyright = valueOf(header, "copyright");
  item.Author = valueOf(header, "author");
  item.Date = valueOf(header, "date");
  // The plain "info" value always becomes the first entry, under "English"; a header name
  // "info|German" adds ("German", value) after it, and plain "info" is too short for the prefix
  // test, so it is not added twice.
  item.Descriptions.emplace_back(kDefaultLanguage, valueOf(header, "info"));
  for (const auto& [name, value] : header)
    if (name.size() >= kLanguagePrefix.size() &&
        equalsAnsiNoCase(std::string_view(name).substr(0, kLanguagePrefix.size()), kLanguagePrefix))
      item.Descriptions.emplace_back(name.substr(kLanguagePrefix.size()), value);
}

void loadItem(TIncludeFile& reader, TIncludeFileItem& item) {
  NameValueList header;
  try {
    item.Count = reader.ReadHeader(item.Filename, header);
  } catch (const std::exception&) {
    item.Count = 0;
  }
  item.LineCount = reader.LineCount();
  fillFromHeader(item, header);
  item.Products = reader.GetProducts();
  item.ProductsShort = reader.GetProductsShort();
  std::vector<std::string> lines;
  reader.LoadLines(item.Filename, lines);
  // Because of the "A" prefix, ChecksumMatches succeeds only when the header checksum carries the
  // same prefix.
  item.ChecksumReal = "A" + TIncludeFile::ComputeChecksum(lines, false);
}

}  // namespace

std::string TIncludeFileItem::BaseName() const { return Filename.stem().string(); }

bool TIncludeFileItem::ChecksumMatches() const {
  // An item whose loading threw before ChecksumReal was set keeps it empty and so never matches,
  // even when its header checksum is empty too.
  return !ChecksumReal.empty() && equalsAnsiNoCase(ChecksumHeader, ChecksumReal);
}

void TIncludeFileList::LoadFolder(const std::filesystem::path& folder, const std::string& extension) {
  const auto files = filesWithExtension(folder, extension);
  TIncludeFile reader;
  const int count = static_cast<int>(files.size());
  for (int i = 0; i < count; ++i) {
    if (progress_) progress_(i, count, extension);
    TIncludeFileItem& item = items_.emplace_back();
    item.Filename = files[static_cast<std::size_t>(i)];
    item.Extension = extension;
    item.DisplayName = item.Filename.filename().string();
    try {
      loadItem(reader, item);
    } catch (const std::exception&) {
      // A damaged file keeps what was read of it; the next one follows.
    }
  }
}

std::vector<std::string> TIncludeFileList::GetDisplayNames() const {
  std::vector<std::string> names;
  for (const auto& item : items_) names.push_back(item.DisplayName);
  return names;
}

void TIncludeFileManager::Load(const std::filesystem::path& includesFolder) {
  list_.Clear();
  list_.LoadFolder(includesFolder, "tvi");
  list_.LoadFolder(includesFolder, "uti");
}

}  // namespace kv::rules
