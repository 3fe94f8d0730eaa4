// Moving keys between the registry and ".reg" text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/reg_text.h"
#include "platform/registry.h"

namespace kv::platform {

struct ExportOptions {
  RegTextForm form = RegTextForm::Version5;
  unsigned ansiCodePage = 1252;
  RegView view = RegView::Default;
  bool withSubkeys = true;
  // Name the key lines with this root and path instead of the real ones
  // (a bare hive is shown under "HKEY_LOCAL_MACHINE\HIVE").
  std::string shownAs;
  // Name the key lines by where the view finds the keys
  // ("SOFTWARE\Wow6432Node\..." for the 32-bit view of a 64-bit target), so
  // that an import without a view writes them back to the same place.
  bool physicalNames = false;
};

// Writes `key` (and its subkeys, depth first in stored order) into `out`.
// A key that does not exist yields its key line only.
void exportKey(const Registry& reg, RegRoot root, std::string_view key, RegTextWriter& out,
               const ExportOptions& options = {});
// One value of a key; a missing value gives the "does not exist" comment.
void exportValue(const Registry& reg, RegRoot root, std::string_view key, std::string_view name,
                 RegTextWriter& out, const ExportOptions& options = {});

struct ImportResult {
  std::size_t applied = 0;
  std::vector<std::string> failures;  // one line per operation that failed
  bool ok() const { return failures.empty(); }
};

// Applies operations in order as they come, a key's values with one rewrite
// of its value list. A failing operation is recorded and the rest go on;
// nothing is flushed here.
class OperationApplier {
 public:
  OperationApplier(Registry& reg, RegView view = RegView::Default) : reg_(reg), view_(view) {}

  void add(RegOperation&& op);
  // Creates ahead the keys of `root` the steps will open, thousands below one
  // parent in one pass (see Registry::createKeys). Classes keys are left to
  // their steps: where a new one goes depends on what exists before it. A
  // key that cannot be made here is left to its step, which says why.
  void createKeysFirst(RegRoot root, const std::vector<std::string>& keys);
  // Applies what is still held back and gives the outcome of all.
  ImportResult finish();

 private:
  void apply(const RegOperation& op);
  void applyValues();

  Registry& reg_;
  RegView view_;
  std::vector<RegOperation> values_;  // values of one key, not yet applied
  ImportResult result_;
};

ImportResult importOperations(Registry& reg, const std::vector<RegOperation>& ops, RegView view = RegView::Default);

}  // namespace kv::platform
