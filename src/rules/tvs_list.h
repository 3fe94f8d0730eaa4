// The entry lists that immunizers and the hosts-file tool receive from the
// "Includes" list files: one text line per entry, looked up without regard to
// case, each entry naming a key (host, URL, file name, class ID) and the
// product it belongs to.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kv::rules {

class TTVSList {
 public:
  virtual ~TTVSList() = default;

  const std::vector<std::string>& Entries() const { return entries_; }
  std::size_t Count() const { return entries_.size(); }
  // The first entry equal to `text` without regard to case. The first look-up
  // after a change builds the hash index, so a list shared between threads
  // must not be looked up from two of them at once.
  std::optional<std::size_t> IndexOf(std::string_view text) const;

  void Add(std::string text);
  void Delete(std::size_t index);
  void Clear();
  void Sort();

  // Most lists hold "key=product"; the URL blacklist holds them reversed.
  virtual std::string GetEntryKey(std::size_t index) const;
  virtual std::string GetEntryProduct(std::size_t index) const;

 protected:
  void ReplaceEntries(std::vector<std::string> entries);

 private:
  std::vector<std::string> entries_;
  // Folded text -> first index; rebuilt on the first look-up after a change.
  mutable std::unordered_map<std::string, std::size_t> index_;
  mutable bool indexValid_ = false;
};

// A list read from a key-line list file, with its "{undo}" entries set apart.
class TTVSFileList : public TTVSList {
 public:
  const std::vector<std::string>& UndoList() const { return FUndoList; }

  // Empties the entries and every list of set-apart entries.
  virtual void ClearAll();
  // Empties the list (ClearAll), then fills it from the list file. A missing
  // file leaves it empty; an unreadable one throws and leaves it empty.
  void LoadFromFile(const std::filesystem::path& path);

  // Drops an entry that only repeats the one before it with a leading "."
  // or "/" (the two spellings of one host the list files carry).
  void CollapseEntries();
  void CollapseUndoEntries();

 protected:
  // What a list class does with its entries once the file is read.
  virtual void AfterLoad() {}
  std::vector<std::string>& MutableUndoList() { return FUndoList; }

 private:
  std::vector<std::string> FUndoList;
};

// The text before and after the first "=" of a key line; a line without "="
// is all key.
std::string textBeforeEquals(std::string_view line);
std::string textAfterEquals(std::string_view line);

// Removes, last to first, every entry whose product is one of `products`
// (without regard to case). Undo entries stay.
void RemoveEntriesOfProducts(TTVSList& list, const std::vector<std::string>& products);

}  // namespace kv::rules
