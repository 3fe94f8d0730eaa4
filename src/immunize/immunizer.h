// What every immunizer does: name its targets (browser profiles, registry
// roots or the one hosts file), and check, protect and unprotect the items
// of its list in one target, counting them.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kv::immunize {

// Which list of the "Includes" files an immunizer works on.
enum class TRequiredData { rfHosts, rfIPs, rfDomains, rfCookieDomains, rfPluginFilenames, rfPluginGUIDs, rfURLs };

enum class ImmunizeAction { check = 0, immunize = 1, undo = 2 };

// After every operation protected + unprotected = total.
struct ImmunizeCounts {
  unsigned protectedCount = 0;
  unsigned unprotectedCount = 0;
  unsigned total = 0;
};

class TCustomImmunizer {
 public:
  virtual ~TCustomImmunizer() = default;

  virtual std::string GetTargetName(int index) const = 0;
  virtual int GetTargetCount() const = 0;
  virtual std::string GetTargetDetails(int index) const = 0;
  int GetItemCount() const { return static_cast<int>(FItems.size()); }

  // The base counts: nothing protected (check, immunize) or everything
  // (undo). Each immunizer then moves items between the two.
  virtual void Check(int target, ImmunizeCounts& counts);
  virtual void Immunize(int target, ImmunizeCounts& counts);
  virtual void Undo(int target, ImmunizeCounts& counts);

  TRequiredData RequiredData() const { return FRequiredData; }
  // "name=value" entries to protect and to take away again; of entries of
  // the same name (without regard to case) the first is kept.
  void AssignItems(std::vector<std::string> items, std::vector<std::string> undoItems);
  const std::vector<std::string>& Items() const { return FItems; }
  // Items the last check found unprotected, where the immunizer keeps them.
  const std::vector<std::string>& UnprotectedItems() const { return FUnprotectedItems; }
  // Why the last operation could not write what it had to; empty when
  // nothing stood in its way.
  const std::string& LastFailure() const { return failure_; }

  // (target, position, count) per item handled.
  std::function<void(int target, int position, int count)> OnProgress;

 protected:
  explicit TCustomImmunizer(TRequiredData required) : FRequiredData(required) {}
  void DoProgress(int target, int position, int count) const;
  void ClearFailure() { failure_.clear(); }
  // Keeps the first reason of an operation.
  void NoteFailure(std::string reason);
  // The names of the entries.
  std::vector<std::string> ItemNames() const;
  std::vector<std::string> UndoItemNames() const;

  std::vector<std::string> FUnprotectedItems;
  TRequiredData FRequiredData;
  std::vector<std::string> FItems;
  std::vector<std::string> FUndoItems;

 private:
  std::string failure_;
};

// The text before the first "=" (the whole entry without one).
std::string entryName(std::string_view entry);
// The text after the first "=" (empty without one).
std::string entryValue(std::string_view entry);

// Moves one item from unprotected to protected, or back.
void countProtected(ImmunizeCounts& counts);
void countUnprotected(ImmunizeCounts& counts);

}  // namespace kv::immunize
