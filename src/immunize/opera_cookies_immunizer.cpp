/*
 * Immunizes Opera cookie files by giving listed domains refusing settings in the file's domain
 * tree; each target is one profile's cookie file. Run reads and parses the file, then walks the
 * tree with a Pass. The Pass removes undo-listed domains and checks, sets or clears the settings
 * of listed ones. When immunizing, it then adds the listed domains it did not meet. The file is
 * backed up and rewritten only when something changed. When the file cannot be rewritten, the
 * counts of the domains added or undone are moved back.
 */
#include <set>

#include "browsers/opera_cookies.h"
#include "immunize/opera_immunizers.h"
#include "rules/ansi_case.h"

namespace kv::immunize {

namespace {

using browsers::TO4Domain;
using browsers::TO4Domains;
namespace tag = browsers::o4cookie;

using NameSet = std::set<std::string, rules::AnsiNoCaseLess>;

// Accept-or-refuse settings: 2 and 4 refuse, 1 accepts the third party.
bool refusing(const TO4Domain& domain) {
  const auto first = domain.fields().number(tag::kFirstSetting);
  const auto second = domain.fields().number(tag::kSecondSetting);
  return (first == 2 || first == 4) && domain.fields().number(tag::kFurtherSetting) == 1 &&
         (second == 2 || second == 4);
}

// True when a setting changed.
bool makeRefusing(TO4Domain& domain) {
  auto& f = domain.fields();
  bool changed = false;
  const auto set = [&](std::uint8_t t, std::uint64_t value) {
    // A field is written only when it is absent or holds another value, so a domain that already
    // refuses leaves changed false.
    if (f.number(t) == value && f.has(t)) return;
    f.setNumber(t, value);
    changed = true;
  };
  // An existing 4 is kept; any other value becomes 2.
  if (const auto first = f.number(tag::kFirstSetting); first != 2 && first != 4) set(tag::kFirstSetting, 2);
  set(tag::kFurtherSetting, 1);
  if (const auto second = f.number(tag::kSecondSetting); second != 2 && second != 4) set(tag::kSecondSetting, 2);
  return changed;
}

struct Pass {
  ImmunizeAction action;
  const NameSet& undo;
  NameSet& pending;
  ImmunizeCounts& counts;
  bool changed = false;
  unsigned counted = 0;

  void walk(TO4Domains& level) {
    // The walk goes backwards, so removeDomain(i) shifts only entries already visited.
    for (std::size_t i = level.domainCount(); i-- > 0;) {
      TO4Domain& domain = level.domain(i);
      const std::string name = domain.fullName();
      // An undo-listed domain is removed with everything under it whatever the action is, even
      // during a check, and the file is then rewritten.
      if (undo.contains(name)) {
        level.removeDomain(i);
        changed = true;
        continue;
      }
      if (const auto listed = pending.find(name); listed != pending.end()) {
        // A name is erased on its first match, so a later occurrence is walked like any other
        // domain, and whatever is left in pending is what add must create.
        pending.erase(listed);
        if (visit(level, i)) continue;
      }
      // Reached only when the domain at i is still there; the walk then descends into its
      // sub-domains.
      walk(level.domain(i));
    }
  }

  // True when the domain was taken away.
  bool visit(TO4Domains& level, std::size_t index) {
    TO4Domain& domain = level.domain(index);
    switch (action) {
      case ImmunizeAction::check:
        if (refusing(domain)) countProtected(counts);
        return false;
      case ImmunizeAction::immunize:
        // makeRefusing is called first so that the || cannot skip it.
        changed = makeRefusing(domain) || changed;
        countProtected(counts);
        return false;
      case ImmunizeAction::undo:
        if (!refusing(domain)) return false;
        // counted includes only domains that undo changed or that add created; they are the ones
        // moveBack counts back.
        ++counted;
        changed = true;
        countUnprotected(counts);
        // The cookies and sub-domains the user has there stay; only our
        // settings go, and the domain with them when it holds nothing else.
        if (domain.domainCount() == 0 && domain.cookies().empty() && domain.pathNames().empty()) {
          level.removeDomain(index);
          return true;
        }
        for (const auto t : {tag::kFirstSetting, tag::kFurtherSetting, tag::kSecondSetting})
          domain.fields().setNumber(t, 0);
        return false;
    }
    return false;
  }

  // Creates the missing domains of `name`, top-level label first.
  void add(TO4Domains& root, const std::string& name) {
    std::vector<std::string> labels;
    std::size_t start = 0;
    // "ads.example.com" gives the labels ads, example and com, and the tree is then descended from
    // com.
    for (std::size_t dot; (dot = name.find('.', start)) != std::string::npos; start = dot + 1)
      labels.push_back(name.substr(start, dot - start));
    labels.push_back(name.substr(start));
    TO4Domains* level = &root;
    TO4Domain* domain = nullptr;
    for (auto label = labels.rbegin(); label != labels.rend(); ++label) {
      domain = nullptr;
      for (std::size_t i = 0; i < level->domainCount() && !domain; ++i)
        if (level->domain(i).name() == *label) domain = &level->domain(i);
      if (!domain) domain = &level->addDomain(*label);
      level = domain;
    }
    if (!domain) return;
    makeRefusing(*domain);
    changed = true;
    ++counted;
    countProtected(counts);
  }
};

}  // namespace

TOperaCookiesImmunizer::TOperaCookiesImmunizer(const platform::WindowsTarget& target, const ImmunizeSettings&)
    : TOperaImmunizerBase(target, {browsers::bOpera, browsers::bOpera7}, TRequiredData::rfCookieDomains, "Cookies") {
  std::vector<std::string> files;
  // The file at index i belongs to target i.
  for (const auto& profile : Manager().FProfiles()) files.push_back(profile.StorePath[browsers::ctCookies]);
  SetFiles(std::move(files));
}

void TOperaCookiesImmunizer::Undo(int target, ImmunizeCounts& counts) {
  // The base Undo starts with everything protected before Run moves items. Check then clears the
  // failure, so the failure is saved beforehand and noted again. A fresh check counts the file as
  // it was left.
  TCustomImmunizer::Undo(target, counts);
  Run(target, ImmunizeAction::undo, counts);
  const std::string failure = LastFailure();
  TCustomImmunizer::Check(target, counts);
  if (!failure.empty()) NoteFailure(failure);
  Run(target, ImmunizeAction::check, counts);
}

void TOperaCookiesImmunizer::Run(int target, ImmunizeAction action, ImmunizeCounts& counts) {
  const std::string& file = Files().at(target);
  const auto bytes = fileOps_.readFile(file);
  // An unreadable file leaves the counts as they are and only records why.
  if (!bytes) return NoteFailure(bytes.error().message());
  auto root = browsers::TO4CookieRoot::parse(bytes.value());
  if (!root.recognised()) return NoteFailure("not an Opera cookie file: " + file);
  const auto undoNames = UndoItemNames();
  const NameSet undo(undoNames.begin(), undoNames.end());
  const auto names = ItemNames();
  NameSet pending(names.begin(), names.end());
  Pass pass{action, undo, pending, counts};
  pass.walk(root);
  // Only names the walk did not meet are created.
  if (action == ImmunizeAction::immunize)
    for (const auto& name : names)
      if (pending.contains(name)) pass.add(root, name);
  // With nothing changed there is no backup and no write.
  if (!pass.changed) return;

  const auto moveBack = [&] {
    for (unsigned i = 0; i < pass.counted; ++i) {
      // Items are moved back against the direction of the action: undo had made them unprotected,
      // so they return to protected.
      if (action == ImmunizeAction::undo) countProtected(counts);
      else countUnprotected(counts);
    }
  };
  // Only a file read whole can be written back without losing anything.
  const auto serialized = root.serialize();
  if (!serialized) {
    NoteFailure("the cookie file " + file + " was not read completely: left as it is");
    return moveBack();
  }
  const std::string backup = file + ".tvx.bak";
  (void)fileOps_.deleteFile(backup);
  if (const auto copied = fileOps_.copyFile(file, backup); !copied) {
    NoteFailure(copied.error().message());
    return moveBack();
  }
  const std::string_view text(reinterpret_cast<const char*>(serialized->data()), serialized->size());
  if (const auto written = fileOps_.replaceFile(file, text); !written) {
    NoteFailure(written.error().message());
    moveBack();
  }
}

}  // namespace kv::immunize
