/*
 * Generates a rule file of registry rules over the synthetic installation's naming scheme.
 * writeRegistryRules writes a header per product, then 18 to 22 rules drawn by anyRule from
 * weighted templates. Every template builds its fields through one shared Picker, whose generator
 * starts from a fixed seed, so the order of draws fixes every name in the file. Templates that
 * probe existing keys call existingModule first, so the vendorKey, productKey and moduleKey calls
 * that follow name the same module. The other templates build names from threat words and numbers.
 */
#include "synthetic_rules.h"

#include <array>
#include <cstdio>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "rules/comma_text.h"

namespace kv::bench {
namespace {

// The centre of each product's rule count: writeRegistryRules draws 18 to 22 rules around it.
constexpr std::size_t kRulesPerProduct = 20;
// Fixed seed of Picker's generator; changing it changes every drawn name and so the whole file.
constexpr std::uint32_t kSeed = 7031;

// Word list of threatName; with its four-digit suffix it gives 10 × 10000 possible names.
constexpr std::array<std::string_view, 10> kThreatWords = {"SearchBoost", "AdPilot",  "WebGlide", "PageLift",
                                                           "TrayPal",     "LinkDart", "SurfMeter", "QuickDial",
                                                           "BarBuddy",    "ClickNest"};
// Family prefixes of product headers, such as "Trojan.Bench0007".
constexpr std::array<std::string_view, 6> kFamilies = {"Adware", "Hijacker", "Spyware", "Trojan", "Dialer", "Keylogger"};
// The last key of absentKey rules, below the invented threat key.
constexpr std::array<std::string_view, 5> kThreatSubkeys = {"Settings", "Toolbar", "Update", "Config", "Install"};
// Value names that valueAbsent asks for on existing module keys.
constexpr std::array<std::string_view, 6> kThreatValues = {"BrowserHook", "SearchUrl", "HomePage",
                                                           "TrackId",     "Uninstall", "AffiliateId"};

// The two halves of the registry a rule looks in. Key paths begin with a
// backslash, as rule files write them: the scan puts an installation's
// prefix or a user's hive name right after it.
struct Side {
  bool user;                    // HKEY_CURRENT_USER: searched in every user hive
  std::string_view tag;         // usage tag of its settings rules
  // Both spellings of the root; Picker::root picks one per rule, so the rules use both.
  std::string_view longRoot;
  std::string_view shortRoot;
  std::string_view top;         // first key of the installation's vendor keys
  std::string_view hitValue;    // a value every module key holds
  std::string_view hitPattern;  // value-name patterns that match, and that do not
  std::string_view missPattern;
  std::string_view numberValue;  // a DWORD of every module key, and what it holds
  // Computes the numberValue DWORD a module key holds, so keyVerify can ask for the held value or
  // for one more.
  std::uint32_t (*number)(int vendor, int product, int module);
};

// Machine side: its hitPattern "Install*" covers its hitValue InstallPath.
constexpr Side kMachine{false,         "<$REG_SETTINGS>", "HKEY_LOCAL_MACHINE", "HKLM", "\\SOFTWARE",
                        "InstallPath", "Install*",        "*Hook*",             "Version", moduleVersion};
// User side: its top key is spelled "\Software", and "Re*" covers its hitValue RecentFile.
constexpr Side kUser{true,         "<$REG_USERSETTINGS>", "HKEY_CURRENT_USER", "HKCU", "\\Software",
                     "RecentFile", "Re*",                 "*Url",              "Count", userModuleCount};

// Draws the parts of one rule. Keys that exist come from the installation's
// naming scheme; threat names come from a word and a number and exist nowhere.
class Picker {
 public:
  // shape_ is kept by reference, so the shape must outlive the Picker.
  explicit Picker(const InstallationShape& shape) : shape_(shape), rng_(kSeed) {}

  // Reduces a draw modulo n into [0, n); n must be positive. For example, a draw of 12345 with n =
  // 5 gives 0.
  int below(int n) { return static_cast<int>(rng_() % static_cast<std::uint32_t>(n)); }
  bool coin() { return below(2) == 0; }
  template <std::size_t N>
  std::string word(const std::array<std::string_view, N>& words) {
    // Picks one entry uniformly by index and copies it into an owned string.
    return std::string(words[static_cast<std::size_t>(below(static_cast<int>(N)))]);
  }
  // The number is drawn before the word: below(10000) = 42 gives "0042", and with "AdPilot" the
  // name is "AdPilot0042". The 8 bytes hold the four digits and the terminator.
  std::string threatName() {
    char number[8];
    std::snprintf(number, sizeof number, "%04d", below(10000));
    return word(kThreatWords) + number;
  }
  // Spends one draw on the choice between the long and short spelling of the root.
  std::string root(const Side& side) { return std::string(coin() ? side.longRoot : side.shortRoot); }

  // An existing module key of that side: vendor, product, module.
  void existingModule(const Side& side) {
    // Draws vendor, product and module in that order, within the side's counts from the shape.
    // They stay in the public fields until the next call, and the key builders read them there.
    vendor = below(side.user ? shape_.userVendors : shape_.machineVendors);
    product = below(side.user ? shape_.userProducts : shape_.machineProducts);
    module = below(side.user ? shape_.userModules : shape_.machineModules);
  }
  // Each builder adds one component to the last one, so all three name parts of the module from
  // the last existingModule draw.
  std::string vendorKey(const Side& side) const { return std::string(side.top) + "\\" + vendorName(vendor); }
  std::string productKey(const Side& side) const { return vendorKey(side) + "\\" + productName(product); }
  std::string moduleKey(const Side& side) const { return productKey(side) + "\\" + moduleName(module); }

  // Indices from the last existingModule call; all zero before the first one.
  int vendor = 0;
  int product = 0;
  int module = 0;

 private:
  const InstallationShape& shape_;
  std::mt19937 rng_;
};

// Prefixes the kind and a colon to the comma text of the fields. Every template passes six fields,
// with the unused trailing ones empty.
std::string rule(std::string_view kind, const std::vector<std::string>& fields) {
  return std::string(kind) + ":" + rules::joinCommaText(fields);
}

// Side is a template reference, so each instantiation is a plain function that fits
// RuleTemplate::make. This one asks for an invented key under top, with a subkey word below it.
template <const Side& S>
std::string absentKey(Picker& pick) {
  return rule("RegyKey", {std::string(S.tag), pick.root(S), std::string(S.top) + "\\" + pick.threatName(),
                          pick.word(kThreatSubkeys), "", ""});
}

// Asks for an invented value in the side's Run key, under the autorun tag instead of the side's
// settings tag.
template <const Side& S>
std::string runValue(Picker& pick) {
  return rule("RegyValue", {"<$REG_AUTORUN>", pick.root(S), std::string(S.top) + "\\Microsoft\\Windows\\CurrentVersion\\Run",
                            pick.threatName(), "", ""});
}

template <const Side& S>
std::string keyHit(Picker& pick) {
  // Names the drawn module as a subkey of its product key.
  pick.existingModule(S);
  return rule("RegyKey", {std::string(S.tag), pick.root(S), pick.productKey(S), moduleName(pick.module), "", ""});
}

template <const Side& S>
std::string keyPattern(Picker& pick) {
  // Draws a module only for its product key; the subkey field is a wildcard pattern.
  pick.existingModule(S);
  return rule("RegyKey",
              {std::string(S.tag), pick.root(S), pick.productKey(S), pick.coin() ? "<wc>Plugin*" : "Helper??", "", ""});
}

template <const Side& S>
std::string keyExpression(Picker& pick) {
  // Only the vendor is used: the regular expressions are matched against product names under the
  // vendor key.
  pick.existingModule(S);
  return rule("RegyKey", {std::string(S.tag), pick.root(S), pick.vendorKey(S),
                          pick.coin() ? "<regexpr>^Product0[0-2]$" : "<regexpr>^Product[0-9]+_x64$", "", ""});
}

// Half of them hold the number they ask for.
template <const Side& S>
std::string keyVerify(Picker& pick) {
  pick.existingModule(S);
  // For example, held 7 makes wanted 7 or 8, giving the field "Version=dword:8" on the machine
  // side.
  const std::uint32_t held = S.number(pick.vendor, pick.product, pick.module);
  const std::uint32_t wanted = pick.coin() ? held : held + 1;
  return rule("RegyKey", {std::string(S.tag), pick.root(S), pick.productKey(S), moduleName(pick.module),
                          std::string(S.numberValue) + "=dword:" + std::to_string(wanted), ""});
}

template <const Side& S>
std::string valueHit(Picker& pick) {
  pick.existingModule(S);
  // The side's hitValue, which every module key holds.
  return rule("RegyValue", {std::string(S.tag), pick.root(S), pick.moduleKey(S), std::string(S.hitValue), "", ""});
}

template <const Side& S>
std::string valueAbsent(Picker& pick) {
  pick.existingModule(S);
  // An existing module key asked for a value name from kThreatValues.
  return rule("RegyValue", {std::string(S.tag), pick.root(S), pick.moduleKey(S), pick.word(kThreatValues), "", ""});
}

template <const Side& S>
std::string valuePattern(Picker& pick) {
  pick.existingModule(S);
  return rule("RegyValue", {std::string(S.tag), pick.root(S), pick.moduleKey(S),
                            std::string(pick.coin() ? S.hitPattern : S.missPattern), "", ""});
}

// Machine side only: InstallPath must equal a path under <$PROGRAMFILES>, in the drawn vendor's
// folder, through any folder, to an invented DLL name.
std::string installPathVerify(Picker& pick) {
  pick.existingModule(kMachine);
  return rule("RegyValue", {std::string(kMachine.tag), pick.root(kMachine), pick.moduleKey(kMachine), "InstallPath",
                            "InstallPath=<$PROGRAMFILES>\\" + vendorName(pick.vendor) + "\\*\\" + pick.threatName() +
                                ".dll",
                            ""});
}

// User side only: the Start Page value must contain an invented name.
std::string startPage(Picker& pick) {
  return rule("RegyValue", {"<$REG_IESTARTPAGE>", pick.root(kUser), "\\Software\\Microsoft\\Internet Explorer\\Main",
                            "Start Page", "Start Page=<substr>" + pick.threatName(), ""});
}

struct RuleTemplate {
  // Relative share in anyRule's draw.
  int weight;
  std::string (*make)(Picker&);
};

// Mostly misses, as in a real rule base: most threats are not on a given disk.
constexpr std::array<RuleTemplate, 18> kTemplates = {{
    {5, absentKey<kMachine>},
    {3, runValue<kMachine>},
    {1, keyHit<kMachine>},
    {2, keyPattern<kMachine>},
    {1, keyExpression<kMachine>},
    {1, keyVerify<kMachine>},
    {1, valueHit<kMachine>},
    {3, valueAbsent<kMachine>},
    {1, valuePattern<kMachine>},
    {1, installPathVerify},
    {5, absentKey<kUser>},
    {2, runValue<kUser>},
    {1, keyPattern<kUser>},
    {1, keyVerify<kUser>},
    {1, valueHit<kUser>},
    {2, valueAbsent<kUser>},
    {1, valuePattern<kUser>},
    {1, startPage},
}};

// The weights sum to 33. At = 7 passes absentKey<kMachine> (5) and becomes 2, which falls below
// runValue<kMachine>'s 3.
std::string anyRule(Picker& pick) {
  int total = 0;
  for (const auto& t : kTemplates) total += t.weight;
  int at = pick.below(total);
  for (const auto& t : kTemplates) {
    if (at < t.weight) return t.make(pick);
    at -= t.weight;
  }
  // The loop always returns first, because at starts below the total of positive weights; this
  // return gives every path a value.
  return kTemplates.back().make(pick);
}

}  // namespace

RuleFileCounts writeRegistryRules(const std::filesystem::path& file, const InstallationShape& shape,
                                  std::size_t minRules) {
  // Binary mode, so the "\r\n" line ends are written as they stand.
  std::ofstream out(file, std::ios::binary);
  if (!out) throw std::runtime_error("cannot create rule file " + file.string());
  Picker pick(shape);
  RuleFileCounts counts;
  // Stops after the first product that reaches minRules, so the count can pass it by up to 21; a
  // minRules of 0 writes an empty file and zero counts.
  while (counts.rules < minRules) {
    char name[64];
    // Numbered before the increment, so the first header reads like "Dialer.Bench0000".
    std::snprintf(name, sizeof name, "%s.Bench%04zu", pick.word(kFamilies).c_str(), counts.products);
    out << ":: " << name << "\r\n// registry traces of " << name << "\r\n";
    ++counts.products;
    // 20 − 2 + below(5) gives 18 to 22 rules.
    const std::size_t rulesHere = kRulesPerProduct - 2 + static_cast<std::size_t>(pick.below(5));
    for (std::size_t i = 0; i < rulesHere; ++i) out << anyRule(pick) << "\r\n";
    counts.rules += rulesHere;
  }
  // Flushing before the check lets buffered write failures surface as the exception.
  out.flush();
  if (!out) throw std::runtime_error("cannot write rule file " + file.string());
  return counts;
}

}  // namespace kv::bench
