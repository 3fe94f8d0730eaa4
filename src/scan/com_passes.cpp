/*
 * Evaluates the deferred class, interface and type library rules against the 32-bit view of HKLM
 * in the target registry. runComPasses indexes each non-empty rule list by folded rule name,
 * keeping the first rule of a name. It then builds a Pass over that list and runs the matching
 * walk. Each walk takes a key's default value (or a library version's) as a rule name, checks the
 * rule's optional fields, and reports the key for deletion. A Pass owns the registry cache for its
 * walk, sends status text for every subkey, and spreads progress so that each pass advances by its
 * rule count in total.
 */
#include "scan/com_passes.h"

#include <map>
#include <optional>
#include <vector>

#include "platform/text_codec.h"
#include "rules/comma_text.h"
#include "scan/extra_info.h"
#include "scan/registry_key_cache.h"
#include "scan/result_recipes.h"
#include "scan/system_rule.h"

namespace kv::scan {
namespace {

using platform::RegRoot;
using platform::RegView;

constexpr std::string_view kClassIds = "\\SOFTWARE\\Classes\\CLSID";
constexpr std::string_view kInterfaces = "\\SOFTWARE\\Classes\\Interface";
constexpr std::string_view kTypeLibs = "\\SOFTWARE\\Classes\\TypeLib";

// A collected rule: its product and fields. The first rule of a name wins.
struct Collected {
  std::string product;
  std::vector<std::string> fields;
  std::string field(std::size_t index) const { return index < fields.size() ? fields[index] : std::string(); }
};
using RulesByName = std::map<std::string, Collected>;

RulesByName byName(const std::vector<std::string>& collected) {
  RulesByName out;
  for (const std::string& line : collected) {
    auto fields = rules::splitCommaText(line);
    // A line needs a product and a non-empty rule name; any other line is dropped.
    if (fields.size() < 2 || fields[1].empty()) continue;
    std::string product = std::move(fields.front());
    fields.erase(fields.begin());
    // The key first: the order in which arguments are evaluated is unspecified.
    std::string name = platform::foldCase(fields.front());
    // try_emplace keeps the first rule of a folded name, and later duplicates are ignored without
    // replacing it.
    out.try_emplace(std::move(name), Collected{std::move(product), std::move(fields)});
  }
  return out;
}

const Collected* ruleNamed(const RulesByName& rules, const std::optional<std::string>& name) {
  // A missing or empty default value never matches a rule.
  if (!name || name->empty()) return nullptr;
  const auto found = rules.find(platform::foldCase(*name));
  return found == rules.end() ? nullptr : &found->second;
}

// One pass: the class registrations of the running system as a 32-bit
// program sees them, progress spread over the keys walked.
class Pass {
 public:
  Pass(ScanContext& scan, const SystemScanState& state, std::size_t ruleCount, std::string_view tag,
       const std::function<void(int)>& advance, const std::function<void(const std::string&)>& status)
      : scan_(scan),
        state_(state),
        keys_(scan.target.registry()),
        ruleCount_(ruleCount),
        usage_(scan.expandSingle ? scan.expandSingle(tag) : std::string(tag)),
        advance_(advance),
        status_(status) {}

  // The subkeys of `key` that are not protected, each with the status shown
  // and the progress advanced.
  template <typename Visit>
  void walk(std::string_view key, Visit visit) {
    const auto* subkeys = keys_.subkeys(RegRoot::LocalMachine, RegView::View32, key);
    // A missing key walks nothing, but step(0, 0) below still advances the whole rule count at
    // once.
    const std::size_t count = subkeys ? subkeys->size() : 0;
    for (std::size_t i = 0; i < count; ++i) {
      const std::string& id = (*subkeys)[i];
      if (status_) status_(usage_ + " " + joinKey(key, id));
      if (!state_.protectedClassIds.Protects(id)) visit(id);
      // Progress counts every subkey, protected ones included, so the shares still add up to the
      // rule count.
      step(i + 1, count);
    }
    step(count, count);
  }

  // An empty name reads the default value. The result is nullopt when the key or the value is
  // missing.
  std::optional<std::string> text(std::string_view key, std::string_view name = "") {
    const auto* values = keys_.values(RegRoot::LocalMachine, RegView::View32, key);
    const platform::RegValue* value = values ? findValue(*values, name) : nullptr;
    return value ? stringData(*value) : std::nullopt;
  }
  const std::vector<std::string>* subkeys(std::string_view key) {
    return keys_.subkeys(RegRoot::LocalMachine, RegView::View32, key);
  }

  void report(const Collected& rule, std::string_view tag, std::string_view key, std::string_view id,
              std::string_view countText = {}) {
    rules::NameValueList info{{"Product", rule.product}};
    setInfo(info, "RootKey", platform::rootLongName(RegRoot::LocalMachine));
    setInfo(info, "Path", joinKey(key, ""));
    setInfo(info, "Key", id);
    setInfo(info, "Action", "KeyDelete");
    addRegistryResult(scan_, {"", "", rule.product},
                      {.usageTag = tag,
                       .root = RegRoot::LocalMachine,
                       .keyPath = key,
                       .valueName = id,
                       .fixType = ftRegistryKey,
                       .countText = countText,
                       .extraInfo = &info});
  }

 private:
  // Advances to `done` of `count` keys' share of the rule count.
  void step(std::size_t done, std::size_t count) {
    // Integer shares of the rule count. Example: with 10 rules over 4 keys the targets are 2, 5, 7
    // and 10, so advance gets 2, 3, 2 and 3. `advanced_` never falls, so the final step(count,
    // count) adds nothing after a full walk.
    const std::size_t target = count == 0 ? ruleCount_ : ruleCount_ * done / count;
    if (target > advanced_ && advance_) advance_(static_cast<int>(target - advanced_));
    advanced_ = std::max(advanced_, target);
  }

  ScanContext& scan_;
  const SystemScanState& state_;
  RegistryKeyCache keys_;
  std::size_t ruleCount_;
  std::string usage_;
  // These are references to the caller's functions, so a Pass must not outlive the runComPasses
  // call that made it.
  const std::function<void(int)>& advance_;
  const std::function<void(const std::string&)>& status_;
  std::size_t advanced_ = 0;
};

// Rule fields: class name, optional part of the server file.
void classPass(Pass& pass, const RulesByName& rules) {
  pass.walk(kClassIds, [&](const std::string& id) {
    const std::string key = joinKey(kClassIds, id);
    const Collected* rule = ruleNamed(rules, pass.text(key));
    if (!rule) return;
    const std::string file = rule->field(1);
    // Without a file field, every class whose default value names the rule is reported, with the
    // rule name as count text.
    if (file.empty()) return pass.report(*rule, "<$REG_CLASSID>", kClassIds, id, rule->field(0));
    const auto server = pass.text(joinKey(key, "InprocServer32"));
    // The file field is a case-insensitive substring of the InprocServer32 default value; for
    // example "foo.dll" hits "C:\X\FOO.DLL". The server path becomes the count text.
    if (server && platform::foldCase(*server).find(platform::foldCase(file)) != std::string::npos)
      pass.report(*rule, "<$REG_CLASSID>", kClassIds, id, *server);
  });
}

// Whether one version of type library `libraryId` is named `name` (case-sensitive).
bool typeLibraryNamed(Pass& pass, const std::string& libraryId, const std::string& name) {
  const std::string library = joinKey(kTypeLibs, libraryId);
  const auto* versions = pass.subkeys(library);
  if (!versions) return false;
  for (const std::string& version : *versions)
    if (pass.text(joinKey(library, version)) == name) return true;
  return false;
}

// Rule fields: interface name, optional linked class, optional type library.
void interfacePass(Pass& pass, const RulesByName& rules) {
  pass.walk(kInterfaces, [&](const std::string& id) {
    const std::string key = joinKey(kInterfaces, id);
    const Collected* rule = ruleNamed(rules, pass.text(key));
    if (!rule) return;
    // The proxy-stub class is looked up among the classes, where it is
    // registered; looked up directly below Classes it would never be found
    // and every interface would pass the linked-class condition.
    if (const std::string linked = rule->field(1); !linked.empty()) {
      if (const auto proxy = pass.text(joinKey(key, "ProxyStubClsid")); proxy && !proxy->empty()) {
        const auto className = pass.text(joinKey(kClassIds, *proxy));
        // Only a proxy class whose name differs rejects the interface. A missing ProxyStubClsid,
        // or a proxy with no class name, still passes.
        if (className && !platform::equalsNoCase(*className, linked)) return;
      }
    }
    if (const std::string library = rule->field(2); !library.empty()) {
      const auto libraryId = pass.text(joinKey(key, "TypeLib"));
      // Once a library is required, a missing TypeLib value rejects the interface, as does a
      // library with no version named `library`.
      if (!libraryId || libraryId->empty() || !typeLibraryNamed(pass, *libraryId, library)) return;
    }
    pass.report(*rule, "<$REG_INTERFACE> (" + rule->field(0) + ")", kInterfaces, id);
  });
}

// Rule field: type library name.
void typeLibraryPass(Pass& pass, const RulesByName& rules) {
  pass.walk(kTypeLibs, [&](const std::string& id) {
    const std::string library = joinKey(kTypeLibs, id);
    const auto* versions = pass.subkeys(library);
    if (!versions) return;
    for (const std::string& version : *versions)
      if (const Collected* rule = ruleNamed(rules, pass.text(joinKey(library, version)))) {
        pass.report(*rule, "<$REG_TYPELIB> (" + rule->field(0) + ")", kTypeLibs, id);
        return;
      }
  });
}

}  // namespace

void runComPasses(ScanContext& scan, const SystemScanState& state, const rules::TParseParams& collected,
                  const std::function<void(int)>& advance, const std::function<void(const std::string&)>& status) {
  // An empty list builds no Pass, reads no registry and advances no progress.
  const auto run = [&](const std::vector<std::string>& list, std::string_view tag, auto evaluate) {
    if (list.empty()) return;
    Pass pass(scan, state, list.size(), tag, advance, status);
    evaluate(pass, byName(list));
  };
  run(collected.CLSIDRules, "<$REG_CLASSID>", classPass);
  run(collected.InterfaceRules, "<$REG_INTERFACE>", interfacePass);
  run(collected.TypelibRules, "<$REG_TYPELIB>", typeLibraryPass);
}

}  // namespace kv::scan
