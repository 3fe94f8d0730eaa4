/*
 * Collects the registry roots where Internet Explorer keeps its settings and runs one action on
 * one root at a time. ieRegistryTargets builds the root list once, in the constructor: the
 * target's SOFTWARE key, in both views where a Wow6432Node exists, the same for every further
 * installation, then, when users are wanted, each user key that has Internet Settings, with no
 * hive key listed twice. Check, Immunize and Undo call the base class first, then DispatchTarget.
 * DispatchTarget locates the root's hive, refuses writes to a hive that has a write refusal, runs
 * the subclass's ProcessTarget into fresh counts and commits the hive when it was changed.
 * ApplyValue and ApplyFlag are the per-item steps that subclasses build on.
 */
#include "immunize/ie_immunizer.h"

#include <exception>
#include <set>
#include <utility>

#include "immunize/immunize_log.h"
#include "rules/ansi_case.h"

namespace kv::immunize {

using platform::RegRoot;
using platform::RegValue;

namespace {

constexpr const char* kInternetSettings = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";

// Compared without regard to ANSI case, so "s-1-5-18" and ".default" match as well.
bool isSystemAccount(const std::string& key) {
  for (const char* sid : {"S-1-5-18", "S-1-5-19", "S-1-5-20", ".DEFAULT"})
    if (rules::equalsAnsiNoCase(key, sid)) return true;
  return false;
}

// Adds nothing when the software key is missing. Both rows of a 64-bit installation show the same
// name, for example "\SOFTWARE", and differ only in their bits, which GetTargetName shows.
void addMachineTargets(const platform::Registry& registry, const std::string& software,
                       std::vector<IeRegistryTarget>& out) {
  if (!registry.keyExists(RegRoot::LocalMachine, software)) return;
  const std::string shown = "\\" + software;
  if (registry.keyExists(RegRoot::LocalMachine, software + "\\Wow6432Node")) {
    // On a 64-bit installation the 32-bit programs read the Wow6432Node copy.
    out.push_back({RegRoot::LocalMachine, software + "\\Wow6432Node", shown, "32"});
    out.push_back({RegRoot::LocalMachine, software, shown, "64"});
  } else {
    out.push_back({RegRoot::LocalMachine, software, shown, "32"});
  }
}

}  // namespace

std::vector<IeRegistryTarget> ieRegistryTargets(const platform::WindowsTarget& target, bool withUsers,
                                                bool systemAccounts) {
  const auto& registry = target.registry();
  std::vector<IeRegistryTarget> out;
  addMachineTargets(registry, "SOFTWARE", out);
  // A further installation's rows are shown as "\" plus its prefix and "SOFTWARE".
  for (const auto& other : target.installations()) addMachineTargets(registry, other.registryPrefix + "SOFTWARE", out);
  if (!withUsers) return out;
  // "S-1-5-18" may only be another name of ".DEFAULT": one row per hive key.
  std::set<std::pair<const platform::HiveFile*, std::string>> seen;
  for (const auto& key : registry.subkeys(RegRoot::Users, "")) {
    // System accounts are skipped unless the immunizeSystemAccounts setting asks for them.
    if (!systemAccounts && isSystemAccount(key)) continue;
    // A user key without Internet Settings gets no row.
    if (!registry.keyExists(RegRoot::Users, key + kInternetSettings)) continue;
    const auto location = registry.locate(RegRoot::Users, key + "\\Software");
    // emplace returns false in second when the same hive and path were already seen, so a second
    // name for one key adds no row. A key that cannot be located is skipped as well.
    if (!location || !seen.emplace(location->hive.get(), platform::joinKeyPath(location->path)).second) continue;
    out.push_back({RegRoot::Users, key + "\\Software", target.describeUserKey(key), "32/64"});
  }
  return out;
}

TInternetExplorerImmunizer::TInternetExplorerImmunizer(platform::WindowsTarget& target,
                                                       const ImmunizeSettings& settings, TRequiredData required,
                                                       bool withUsers, const char* className,
                                                       const char* detailLabel)
    : TCustomImmunizer(required),
      target_(target),
      settings_(settings),
      targets_(ieRegistryTargets(target, withUsers, settings.immunizeSystemAccounts)),
      className_(className),
      detailLabel_(detailLabel) {
  // The separator line is written once per immunizer, and only in debug runs.
  if (settings_.immuDebug) startImmunizeLog(settings_.debugLog);
}

std::string TInternetExplorerImmunizer::GetTargetName(int index) const {
  // at() throws std::out_of_range for an index outside the target list.
  return "Internet Explorer (" + targets_.at(index).bits + " bit)";
}

std::string TInternetExplorerImmunizer::GetTargetDetails(int index) const {
  return targets_.at(index).name + " (" + detailLabel_ + ")";
}

void TInternetExplorerImmunizer::Check(int target, ImmunizeCounts& counts) {
  TCustomImmunizer::Check(target, counts);
  DispatchTarget(target, ImmunizeAction::check, counts);
}

void TInternetExplorerImmunizer::Immunize(int target, ImmunizeCounts& counts) {
  TCustomImmunizer::Immunize(target, counts);
  DispatchTarget(target, ImmunizeAction::immunize, counts);
  // The follow-up check reads the stored state again and replaces the counts the action produced.
  // It is skipped when a failure was noted, so the all-unprotected counts set by refuse stay.
  if (LastFailure().empty()) DispatchTarget(target, ImmunizeAction::check, counts);
}

void TInternetExplorerImmunizer::Undo(int target, ImmunizeCounts& counts) {
  TCustomImmunizer::Undo(target, counts);
  DispatchTarget(target, ImmunizeAction::undo, counts);
  if (LastFailure().empty()) DispatchTarget(target, ImmunizeAction::check, counts);
}

// Works on a private ImmunizeCounts and copies back only the protected and unprotected numbers, so
// the caller's total is never changed here.
void TInternetExplorerImmunizer::DispatchTarget(int target, ImmunizeAction action, ImmunizeCounts& counts) {
  const auto& where = targets_.at(target);
  const auto location = Reg().locate(where.root, where.rootPath);
  // Marks every item unprotected. For example, a total of 120 gives protectedCount 0 and
  // unprotectedCount 120.
  const auto refuse = [&](const std::string& reason) {
    NoteFailure(reason);
    counts.protectedCount = 0;
    counts.unprotectedCount = counts.total;
  };
  if (!location) return refuse("no registry key " + platform::rootLongName(where.root) + "\\" + where.rootPath);
  const auto& hive = location->hive;
  // A hive that may not be written keeps its bytes: nothing is changed in
  // memory that a later commit could write.
  if (action != ImmunizeAction::check && !hive->writeRefusal().empty()) {
    // Check still runs on such a hive because it only reads. Only Immunize and Undo are refused.
    Log("Could not open for immunization: " + where.rootPath + GetBasePath() + "; reason: " + hive->writeRefusal());
    return refuse(hive->writeRefusal());
  }
  ImmunizeCounts own;
  own.total = counts.total;
  // keyRoot is the root path followed by the base path, which begins and ends with "\". An example
  // is "SOFTWARE\Microsoft\...\P3P\History\".
  ProcessTarget(target, action, own, where, where.rootPath + GetBasePath());
  // Even a check can change the hive, because withdrawn items are deleted in every run. Only a
  // changed hive is written.
  if (hive->dirty()) {
    try {
      hive->commit();
    } catch (const std::exception& e) {
      Log(std::string("Could not save ") + hive->file().string() + "; reason: " + e.what());
      // A failed commit after a check is logged only, and the counts that were read are still
      // copied back.
      if (action != ImmunizeAction::check) return refuse(e.what());
    }
  }
  counts.protectedCount = own.protectedCount;
  counts.unprotectedCount = own.unprotectedCount;
}

// Check compares the stored number with value. A missing value does not equal any number, so it
// counts as unprotected.
bool TInternetExplorerImmunizer::ApplyValue(const IeRegistryTarget& where, const std::string& key, bool exclusive,
                                            ImmunizeAction action, std::uint32_t value, const std::string& name) {
  auto& reg = Reg();
  switch (action) {
    case ImmunizeAction::check:
      return reg.numberValue(where.root, key, name) == value;
    case ImmunizeAction::immunize:
      try {
        reg.setValue(where.root, key, RegValue{name, platform::REG_DWORD_T, platform::regDwordData(value)});
        // With exclusive, every other value of the key is deleted. Names are compared without
        // regard to case, so the value being kept survives whatever case it is stored in.
        if (exclusive) {
          for (const auto& other : reg.values(where.root, key))
            if (!rules::equalsAnsiNoCase(other.name, name)) reg.deleteValue(where.root, key, other.name);
        }
      } catch (const std::exception& e) {
        Log("Could not immunize: " + key + "; reason: " + e.what());
      }
      // The result is read back from the registry rather than taken from the write, so a write
      // that failed and was logged shows up as unprotected.
      return reg.numberValue(where.root, key, name) == value;
    case ImmunizeAction::undo:
      try {
        reg.deleteKey(where.root, key);
      } catch (const std::exception&) {
        // Counted below: the key is still there.
      }
      // A removed key returns false. The undo caller counts that item as unprotected, which is the
      // success case for undo.
      if (!reg.keyExists(where.root, key)) return false;
      DebugLog("Could not remove: " + key);
      {
        const auto stored = reg.numberValue(where.root, key, name);
        return !stored || *stored == value;
      }
  }
  return false;
}

bool TInternetExplorerImmunizer::ApplyFlag(const IeRegistryTarget& where, const std::string& key,
                                           ImmunizeAction action, std::uint32_t bit, const std::string& name) {
  auto& reg = Reg();
  // A missing value means the bit is not set.
  const auto hasBit = [&] {
    const auto stored = reg.numberValue(where.root, key, name);
    return stored && (*stored & bit) != 0;
  };
  switch (action) {
    case ImmunizeAction::check:
      break;
    case ImmunizeAction::immunize:
      try {
        // Only the one bit is added and the other flags are kept. For example, a stored 0x1
        // becomes 0x401, and a missing value becomes 0x400. Nothing is written when the bit is
        // already set.
        const auto stored = static_cast<std::uint32_t>(reg.numberValue(where.root, key, name).value_or(0));
        if ((stored & bit) == 0)
          reg.setValue(where.root, key, RegValue{name, platform::REG_DWORD_T, platform::regDwordData(stored | bit)});
      } catch (const std::exception& e) {
        Log("Could not immunize: " + key + "; reason: " + e.what());
      }
      break;
    case ImmunizeAction::undo:
      // Nothing is touched when the bit is already clear.
      if (!hasBit()) return false;
      try {
        // Flags and class substitutes set by others stay: only our bit goes,
        // and the key only when it is left empty.
        const auto rest = static_cast<std::uint32_t>(*reg.numberValue(where.root, key, name)) & ~bit;
        if (rest != 0) {
          reg.setValue(where.root, key, RegValue{name, platform::REG_DWORD_T, platform::regDwordData(rest)});
        } else {
          reg.deleteValue(where.root, key, name);
          if (reg.values(where.root, key).empty() && reg.subkeys(where.root, key).empty())
            reg.deleteKey(where.root, key);
        }
      } catch (const std::exception&) {
        // Counted below: the bit is still set.
      }
      if (hasBit()) DebugLog("Could not remove: " + key);
      break;
  }
  // Every action, check included, answers with whether the bit is set afterwards.
  return hasBit();
}

void TInternetExplorerImmunizer::Log(const std::string& text) const {
  // Always written, unlike DebugLog, which writes only in debug runs.
  appendImmunizeLog(settings_.debugLog, className_, text);
}

void TInternetExplorerImmunizer::DebugLog(const std::string& text) const {
  if (settings_.immuDebug) Log(text);
}

}  // namespace kv::immunize
