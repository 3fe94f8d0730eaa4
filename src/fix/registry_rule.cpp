/*
 * Carries out a registry rule whose fields a scan result holds, working on the registry held in
 * memory. ApplyRegistryRule reads the root, path and view into a Place and picks a helper by the
 * action. KeyDelete runs before the check that the path key exists; every other action needs that
 * key. The delete helpers judge success by reading again afterwards. The data helpers refuse a
 * value that is missing and keep its type. Exceptions become failed outcomes, and an action
 * nothing matches is refused.
 */
#include "fix/registry_rule.h"

#include <exception>

#include "fix/registry_data.h"
#include "platform/text_codec.h"

namespace kv::fix {
namespace {

using platform::RegRoot;
using platform::RegValue;
using platform::RegView;

// An empty path gives the name alone; "A" or "A\" joined with "B" gives "A\B".
std::string joinKey(std::string_view path, std::string_view name) {
  std::string out(path);
  if (!out.empty() && out.back() != '\\') out += '\\';
  return out + std::string(name);
}

// Only REG_SZ and REG_EXPAND_SZ count; multi-strings are refused.
bool isString(std::uint32_t type) { return type == platform::REG_SZ_T || type == platform::REG_EXPAND_SZ_T; }

// The text with its first occurrence of `remove` taken out, compared
// without regard to case.
std::string withoutFirst(const std::string& text, std::string_view remove) {
  // An empty text to remove leaves the data unchanged.
  if (remove.empty()) return text;
  // The match is found in the folded text, but the cut is made in the original, so the rest keeps
  // its case.
  const std::u16string wide = platform::utf8ToUtf16(text);
  const std::u16string folded = platform::utf8ToUtf16(platform::foldCase(text));
  const std::u16string needle = platform::utf8ToUtf16(platform::foldCase(remove));
  // Folding may change lengths outside ASCII; then the positions no longer
  // line up and only an exact match is removed.
  const bool aligned = folded.size() == wide.size();
  const std::u16string& haystack = aligned ? folded : wide;
  const std::u16string sought = aligned ? needle : platform::utf8ToUtf16(remove);
  // For example, "C:\App;%PATH%" with "%path%" removed matches at 7 and gives "C:\App;".
  const auto at = haystack.find(sought);
  if (at == std::u16string::npos) return text;
  return platform::utf16ToUtf8(wide.substr(0, at) + wide.substr(at + sought.size()));
}

struct Place {
  RegRoot root;
  std::string path;
  RegView view;
  std::string where() const { return platform::rootLongName(root) + "\\" + path; }
};

StepOutcome deleteSubkey(platform::Registry& registry, const Place& at, const std::string& subkey) {
  // Refused before any deletion is tried.
  if (subkey.empty()) return StepOutcome::refused("the rule names no subkey of " + at.where());
  const std::string key = joinKey(at.path, subkey);
  // The delete's own result is not checked; the re-read below decides, so a key that was already
  // gone counts as done.
  registry.deleteKey(at.root, key, at.view);
  if (registry.keyExists(at.root, key, at.view)) return StepOutcome::failed("the key " + at.where() + "\\" + subkey + " is still there");
  return StepOutcome::done();
}

StepOutcome deleteValue(platform::Registry& registry, const Place& at, const std::string& name) {
  // Success is judged the same way, by reading the value back.
  registry.deleteValue(at.root, at.path, name, at.view);
  if (registry.value(at.root, at.path, name, at.view))
    return StepOutcome::failed("the value \"" + name + "\" of " + at.where() + " is still there");
  return StepOutcome::done();
}

StepOutcome removeData(platform::Registry& registry, const Place& at, const std::string& name,
                       const std::string& remove) {
  const auto present = registry.value(at.root, at.path, name, at.view);
  // Unlike a deletion, a missing value is refused, since there is no data to edit.
  if (!present) return StepOutcome::refused("the value \"" + name + "\" of " + at.where() + " does not exist");
  if (!isString(present->type))
    return StepOutcome::refused("the value \"" + name + "\" of " + at.where() + " holds no string");
  const std::string data = platform::regDataAsString(present->data);
  // The name and type are taken from the present value, so an expandable string stays expandable.
  registry.setValue(at.root, at.path, RegValue{present->name, present->type, platform::regStringData(withoutFirst(data, remove))},
                    at.view);
  return StepOutcome::done();
}

StepOutcome changeData(platform::Registry& registry, const Place& at, const std::string& name,
                       const std::string& data) {
  const auto present = registry.value(at.root, at.path, name, at.view);
  if (!present) return StepOutcome::refused("the value \"" + name + "\" of " + at.where() + " does not exist");
  // The present value decides the type: a DWORD value given "17" gets the DWORD 17, while "abc" is
  // refused.
  DataToWrite write = dataToWrite(present->name, data, present);
  if (!write.value) return StepOutcome::refused(write.problem + " (" + at.where() + ")");
  registry.setValue(at.root, at.path, *write.value, at.view);
  return StepOutcome::done();
}

}  // namespace

platform::RegView viewOfResult(const scan::TMyScanResult& item) {
  return item.InfoValue("AccessBits") == "64" ? RegView::View64 : RegView::View32;
}

StepOutcome ApplyRegistryRule(platform::Registry& registry, const scan::TMyScanResult& item) {
  const std::string rootName = item.InfoValue("RootKey");
  const auto root = platform::parseRootName(rootName);
  // An unknown root is refused before the registry is touched.
  if (!root) return StepOutcome::refused("unknown root key \"" + rootName + "\"");
  const Place at{*root, item.InfoValue("Path"), viewOfResult(item)};
  const std::string action = item.InfoValue("Action");
  try {
    // KeyDelete comes before the check that the key exists, so a missing "Path" is not refused
    // here.
    if (action == "KeyDelete") return deleteSubkey(registry, at, item.InfoValue("Key"));
    if (!registry.keyExists(at.root, at.path, at.view))
      return StepOutcome::refused("the key " + at.where() + " does not exist");
    // DataFix is handled exactly like ValueDelete.
    if (action == "ValueDelete" || action == "DataFix") return deleteValue(registry, at, RuleValueName(item));
    if (action == "DataRemove") return removeData(registry, at, RuleValueName(item), item.InfoValue("RemoveData"));
    if (action == "ValueChange") return changeData(registry, at, RuleValueName(item), item.InfoValue("VerifyData"));
  } catch (const std::exception& e) {
    return StepOutcome::failed(e.what());
  }
  return StepOutcome::refused("unknown registry rule action \"" + action + "\"");
}

std::string ChangedValueName(std::string_view value) {
  const auto negated = value.find("!=");
  // "Run!=x=y" gives "Run", "a=b!=c" gives "a=b" because "!=" takes precedence, and "Run" with no
  // "=" gives "Run".
  return std::string(value.substr(0, negated != std::string_view::npos ? negated : value.find('=')));
}

std::string RuleValueName(const scan::TMyScanResult& item) {
  // An empty field counts as absent, so the order is ActionValue, then VerifyValue, then the name
  // in "Value".
  if (std::string found = item.InfoValue("ActionValue"); !found.empty()) return found;
  if (std::string verified = item.InfoValue("VerifyValue"); !verified.empty()) return verified;
  return ChangedValueName(item.InfoValue("Value"));
}

}  // namespace kv::fix
