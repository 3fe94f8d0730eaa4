// The catalogue of loaded rule files: one item per file with what its header
// says, its products and its verification checksum.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "rules/name_value_list.h"

namespace kv::rules {

struct TIncludeFileItem {
  std::string Author;
  std::string ChecksumHeader;
  std::string ChecksumReal;  // "A" + ComputeChecksum of the file's lines
  std::string Copyright;
  int Count = 0;
  std::string Date;
  NameValueList Descriptions;  // language name -> description, "English" first
  std::string DisplayName;     // file name without folder
  std::string Extension;       // as loaded: "tvi" or "uti"
  std::filesystem::path Filename;
  int LineCount = 0;
  std::vector<std::string> Products;
  std::vector<std::string> ProductsShort;
  std::string MD5;  // reserved; the loader leaves it empty

  // File name without folder and extension.
  std::string BaseName() const;
  // The header carries the checksum of exactly these lines.
  bool ChecksumMatches() const;
};

class TIncludeFileList {
 public:
  // Called before each file is read: index, count, extension.
  using Progress = std::function<void(int index, int count, const std::string& extension)>;

  // Adds one item per "*.<extension>" file of `folder` (not below it), in
  // case-insensitive order of their paths. A file that fails part-way keeps
  // the fields read so far.
  void LoadFolder(const std::filesystem::path& folder, const std::string& extension);
  std::vector<std::string> GetDisplayNames() const;

  int Count() const { return static_cast<int>(items_.size()); }
  const TIncludeFileItem& operator[](int index) const { return items_.at(static_cast<std::size_t>(index)); }
  const std::vector<TIncludeFileItem>& Items() const { return items_; }
  void Clear() { items_.clear(); }
  void SetProgress(Progress progress) { progress_ = std::move(progress); }

 private:
  std::vector<TIncludeFileItem> items_;
  Progress progress_;
};

class TIncludeFileManager {
 public:
  // Rebuilds the catalogue from an "Includes" folder: ".tvi" files, then ".uti".
  void Load(const std::filesystem::path& includesFolder);
  TIncludeFileList& List() { return list_; }
  const TIncludeFileList& List() const { return list_; }

 private:
  TIncludeFileList list_;
};

}  // namespace kv::rules
