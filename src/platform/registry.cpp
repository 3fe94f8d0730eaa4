/*
 * Maps the predefined roots onto mounted hive files through a path namespace that has only two
 * roots, "HKLM" and "HKU". A lookup turns root and key into a canonical path, rewrites it through
 * the alias prefixes, then picks the mount with the longest matching prefix; for the 32-bit view
 * on a WOW64 target it also redirects the path inside software and user-classes hives.
 * HKEY_CLASSES_ROOT resolves to up to two places, the current user's Software\Classes first and
 * the machine's second, and reads use the first place whose key exists. Mount points and alias
 * sources also show as virtual subkeys, so the tree above the hives can be browsed.
 */
#include "platform/registry.h"

#include <algorithm>
#include <unordered_set>

#include "platform/text_codec.h"
#include "platform/wow64_redirect.h"

namespace kv::platform {
namespace {

constexpr std::string_view kMachine = "HKLM";
constexpr std::string_view kUsers = "HKU";
// Bounds applyAliases so that aliases pointing into each other cannot loop forever; after eight
// rewrites the path is used as it stands.
constexpr int kMaxAliasHops = 8;


// Names in the order first met, each once, compared without regard to case.
// A key may hold thousands of subkeys, so the names seen are kept folded.
class UniqueNames {
 public:
  // Names are deduplicated by their folded form but stored as first spelled, so "Foo" followed by
  // "FOO" keeps only "Foo".
  void add(const std::string& name) {
    if (seen_.insert(foldCase(name)).second) names_.push_back(name);
  }
  std::vector<std::string> take() { return std::move(names_); }

 private:
  std::vector<std::string> names_;
  std::unordered_set<std::string> seen_;
};

// "HKLM\SOFTWARE" or "HKEY_USERS\S-1-5-18" to the internal form.
KeyPath namespacePath(std::string_view text) {
  KeyPath path = splitKeyPath(text);
  if (path.empty()) throw RegistryError("empty registry mount path");
  // The root may be in any accepted spelling, but only HKLM and HKU are allowed. It is replaced by
  // the short form so that every stored path compares against the same first segment.
  const auto root = parseRootName(path[0]);
  if (root == RegRoot::LocalMachine)
    path[0] = kMachine;
  else if (root == RegRoot::Users)
    path[0] = kUsers;
  else
    throw RegistryError("registry mount path must lie under HKLM or HKU: " + std::string(text));
  return path;
}

// Used for error messages: the root's long name plus the key without empty segments, so
// CurrentUser with "\A\\B\" gives "HKEY_CURRENT_USER\A\B".
std::string fullName(RegRoot root, std::string_view key) {
  const KeyPath path = splitKeyPath(key);
  return rootLongName(root) + (path.empty() ? "" : "\\" + joinKeyPath(path));
}

}  // namespace

// Empty segments are skipped, so leading, trailing and doubled backslashes vanish: "\A\\B\" gives
// {"A","B"} and "" gives an empty path. The loop runs while start <= size so that the segment
// after the last backslash is taken.
KeyPath splitKeyPath(std::string_view path) {
  KeyPath out;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('\\', start);
    if (end == std::string_view::npos) end = path.size();
    if (end > start) out.emplace_back(path.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

// Compares segment by segment without regard to case; an empty prefix matches every key.
bool keyPathStartsWith(const KeyPath& key, const KeyPath& prefix) {
  if (prefix.size() > key.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (!equalsNoCase(key[i], prefix[i])) return false;
  return true;
}

std::string joinKeyPath(const KeyPath& path) {
  std::string out;
  for (const auto& part : path) {
    if (!out.empty()) out += '\\';
    out += part;
  }
  return out;
}

Registry::Registry() = default;
Registry::~Registry() = default;

void Registry::mount(std::shared_ptr<HiveFile> hive, std::string_view mountPath, std::string_view hivePath,
                     HiveRole role) {
  Mount m{namespacePath(mountPath), std::move(hive), splitKeyPath(hivePath), role};
  // The first segment of m.at is the root, so a size of two is the shallowest allowed mount, such
  // as HKLM\SOFTWARE.
  if (m.at.size() < 2) throw RegistryError("cannot mount a hive on a root key: " + std::string(mountPath));
  mounts_.push_back(std::move(m));
}

void Registry::alias(std::string_view aliasPath, std::string_view targetPath) {
  aliases_.emplace_back(namespacePath(aliasPath), namespacePath(targetPath));
}

// An empty SID makes HKCU, and the user half of the classes root, resolve nowhere.
void Registry::setCurrentUser(std::string sid) { currentUser_ = std::move(sid); }

// Each hive is listed once, in first-mount order, even when it is mounted at several places; flush
// uses this to commit each hive only once.
std::vector<std::shared_ptr<HiveFile>> Registry::hives() const {
  std::vector<std::shared_ptr<HiveFile>> out;
  for (const auto& m : mounts_)
    if (std::find(out.begin(), out.end(), m.hive) == out.end()) out.push_back(m.hive);
  return out;
}

// Prefixes the key's segments with the root's place in the namespace; HKCC becomes the machine's
// Hardware Profiles\Current. For the classes root only the key's own segments come back, with
// *classesMerge set so that resolve can build both classes locations. classesMerge must not be
// null.
KeyPath Registry::canonical(RegRoot root, std::string_view key, bool* classesMerge) const {
  *classesMerge = false;
  KeyPath rest = splitKeyPath(key);
  KeyPath out;
  switch (root) {
    case RegRoot::LocalMachine:
      out = {std::string(kMachine)};
      break;
    case RegRoot::Users:
      out = {std::string(kUsers)};
      break;
    case RegRoot::CurrentUser:
      // Without a chosen user HKCU names nothing; the empty SID matches no mount.
      out = {std::string(kUsers), currentUser_};
      break;
    case RegRoot::CurrentConfig:
      out = {std::string(kMachine), "SYSTEM", "CurrentControlSet", "Hardware Profiles", "Current"};
      break;
    case RegRoot::ClassesRoot:
      *classesMerge = true;
      return rest;
    default:
      return {};  // performance data and the like do not exist offline
  }
  out.insert(out.end(), rest.begin(), rest.end());
  return out;
}

// The first alias whose source is a prefix wins, and that prefix is swapped for the target: alias
// HKLM\A to HKLM\B turns HKLM\A\x into HKLM\B\x. The loop repeats on the result, so chains of
// aliases resolve.
KeyPath Registry::applyAliases(KeyPath path) const {
  for (int hop = 0; hop < kMaxAliasHops; ++hop) {
    auto hit = std::find_if(aliases_.begin(), aliases_.end(), [&](const auto& a) { return keyPathStartsWith(path, a.first); });
    if (hit == aliases_.end()) break;
    KeyPath next = hit->second;
    next.insert(next.end(), path.begin() + static_cast<std::ptrdiff_t>(hit->first.size()), path.end());
    path = std::move(next);
  }
  return path;
}

// The deepest matching mount wins, and on equal depth the earliest mount wins, because the
// comparison is strict. The segments below the mount point are appended to the mount's path inside
// the hive.
std::optional<Registry::Resolved> Registry::resolveCanonical(const KeyPath& path, RegView view) const {
  const Mount* best = nullptr;
  for (const auto& m : mounts_)
    if (keyPathStartsWith(path, m.at) && (!best || m.at.size() > best->at.size())) best = &m;
  if (!best) return std::nullopt;
  Resolved r{best, best->hivePath};
  r.path.insert(r.path.end(), path.begin() + static_cast<std::ptrdiff_t>(best->at.size()), path.end());
  // Redirection happens only for the 32-bit view on a WOW64 target, and only in hives whose role
  // is Software or UserClasses.
  if (view == RegView::View32 && wow64_) {
    if (best->role == HiveRole::Software) r.path = redirectSoftwareKey(r.path);
    if (best->role == HiveRole::UserClasses) r.path = redirectClassesKey(r.path);
  }
  return r;
}

std::vector<Registry::Resolved> Registry::resolve(RegRoot root, std::string_view key, RegView view) const {
  bool classes = false;
  KeyPath path = canonical(root, key, &classes);
  std::vector<Resolved> out;
  if (classes) {
    KeyPath user{std::string(kUsers), currentUser_, "Software", "Classes"};
    KeyPath machine{std::string(kMachine), "SOFTWARE", "Classes"};
    user.insert(user.end(), path.begin(), path.end());
    machine.insert(machine.end(), path.begin(), path.end());
    // The user's place comes first, so on reads it shadows the machine's key of the same name.
    if (!currentUser_.empty())
      if (auto r = resolveCanonical(applyAliases(user), view)) out.push_back(*r);
    if (auto r = resolveCanonical(applyAliases(machine), view)) out.push_back(*r);
    return out;
  }
  // Roots with no offline form give an empty canonical path, and so resolve to nothing.
  if (path.empty()) return out;
  if (auto r = resolveCanonical(applyAliases(path), view)) out.push_back(*r);
  return out;
}

// Gives the next segment of each mount point or alias source that lies strictly below path: with
// mounts at HKLM\SOFTWARE and HKLM\SYSTEM, path HKLM gives SOFTWARE and SYSTEM.
std::vector<std::string> Registry::virtualChildren(const KeyPath& path) const {
  UniqueNames names;
  auto consider = [&](const KeyPath& at) {
    if (at.size() > path.size() && keyPathStartsWith(at, path)) names.add(at[path.size()]);
  };
  for (const auto& m : mounts_) consider(m.at);
  for (const auto& a : aliases_) consider(a.first);
  return names.take();
}

std::optional<Registry::Location> Registry::locate(RegRoot root, std::string_view key, RegView view) const {
  for (const auto& r : resolve(root, key, view))
    if (r.mount->hive->keyExists(r.path)) return Location{r.mount->hive, r.path};
  return std::nullopt;
}

// When no hive holds the key, it can still exist in the namespace: as a bare root, or as a key
// above a mount point or an alias source. Under the classes root only the root itself counts, and
// only if some classes place resolves.
bool Registry::keyExists(RegRoot root, std::string_view key, RegView view) const {
  if (locate(root, key, view)) return true;
  bool classes = false;
  const KeyPath path = canonical(root, key, &classes);
  if (classes) return path.empty() && !resolve(root, key, view).empty();
  // Only a bare HKLM or HKU has one segment; HKCU always has at least two.
  if (path.size() == 1) return true;  // HKLM, HKU
  return !path.empty() && !virtualChildren(applyAliases(path)).empty();
}

std::vector<std::string> Registry::subkeys(RegRoot root, std::string_view key, RegView view) const {
  UniqueNames names;
  // Merges the names from every resolved place, so under the classes root both the user's and the
  // machine's subkeys appear.
  for (const auto& r : resolve(root, key, view)) {
    if (auto found = r.mount->hive->subkeyNames(r.path))
      for (const auto& n : *found) names.add(n);
    if (view == RegView::View32 && wow64_ && r.mount->role == HiveRole::Software) {
      // The shared keys are listed from the 64-bit side.
      auto unredirected = resolve(root, key, RegView::View64);
      for (const auto& u : unredirected)
        for (const auto& n : sharedSoftwareChildren(u.path))
          if (u.mount->hive->keyExists([&] { auto p = u.path; p.push_back(n); return p; }())) names.add(n);
    }
  }
  bool classes = false;
  const KeyPath path = canonical(root, key, &classes);
  if (!classes && !path.empty())
    for (const auto& n : virtualChildren(applyAliases(path))) names.add(n);
  return names.take();
}

// The first place whose hive returns a list wins; user and machine values are not merged.
std::vector<RegValue> Registry::values(RegRoot root, std::string_view key, RegView view) const {
  for (const auto& r : resolve(root, key, view))
    if (auto found = r.mount->hive->values(r.path)) return *found;
  return {};
}

std::optional<RegValue> Registry::value(RegRoot root, std::string_view key, std::string_view name,
                                        RegView view) const {
  for (const auto& r : resolve(root, key, view))
    if (r.mount->hive->keyExists(r.path)) return r.mount->hive->value(r.path, name);
  return std::nullopt;
}

std::optional<std::string> Registry::stringValue(RegRoot root, std::string_view key, std::string_view name,
                                                 RegView view) const {
  auto v = value(root, key, name, view);
  if (!v) return std::nullopt;
  switch (v->type) {
    case REG_SZ_T:
    case REG_EXPAND_SZ_T:
    case REG_LINK_T:
      return regDataAsString(v->data);
    case REG_MULTI_SZ_T: {
      const auto items = regDataAsMultiString(v->data);
      // Gives only the first item; an empty list gives an empty string, not nullopt.
      return items.empty() ? std::string() : items.front();
    }
    default:
      // Numbers are shown in decimal; any other type gives nullopt.
      if (auto n = regDataAsNumber(*v)) return std::to_string(*n);
      return std::nullopt;
  }
}

std::optional<std::uint64_t> Registry::numberValue(RegRoot root, std::string_view key, std::string_view name,
                                                   RegView view) const {
  auto v = value(root, key, name, view);
  return v ? regDataAsNumber(*v) : std::nullopt;
}

std::optional<std::int64_t> Registry::keyTimestamp(RegRoot root, std::string_view key, RegView view) const {
  auto where = locate(root, key, view);
  return where ? where->hive->keyTimestamp(where->path) : std::nullopt;
}

// An existing key is written where it already is. A new key that has both a user and a machine
// place goes to the user's place only when its parent exists for the user and not for the machine;
// otherwise it goes to the machine.
Registry::Resolved Registry::writeTarget(RegRoot root, std::string_view key, RegView view) const {
  const auto places = resolve(root, key, view);
  if (places.empty()) throw RegistryError("cannot write " + fullName(root, key) + ": no hive holds that key");
  for (const auto& r : places)
    if (r.mount->hive->keyExists(r.path)) return r;
  // A new classes key goes where its parent already is, else to the machine.
  if (places.size() > 1) {
    KeyPath parent = splitKeyPath(key);
    if (!parent.empty()) parent.pop_back();
    const auto parentPlaces = resolve(root, joinKeyPath(parent), view);
    if (!parentPlaces.empty() && parentPlaces.front().mount->hive->keyExists(parentPlaces.front().path) &&
        !(parentPlaces.size() > 1 && parentPlaces.back().mount->hive->keyExists(parentPlaces.back().path)))
      return places.front();
    return places.back();
  }
  return places.front();
}

void Registry::createKey(RegRoot root, std::string_view key, RegView view) {
  const auto target = writeTarget(root, key, view);
  target.mount->hive->createKey(target.path);
}

// Every target is chosen before anything is created, then the paths are grouped per hive in
// first-met order, so each hive gets a single createKeys call.
void Registry::createKeys(RegRoot root, const std::vector<std::string>& keys, RegView view) {
  std::vector<std::pair<std::shared_ptr<HiveFile>, std::vector<KeyPath>>> byHive;
  for (const auto& key : keys) {
    const auto target = writeTarget(root, key, view);
    auto same = std::find_if(byHive.begin(), byHive.end(), [&](const auto& h) { return h.first == target.mount->hive; });
    if (same == byHive.end()) same = byHive.insert(byHive.end(), {target.mount->hive, {}});
    same->second.push_back(target.path);
  }
  for (const auto& [hive, paths] : byHive) hive->createKeys(paths);
}

void Registry::setValue(RegRoot root, std::string_view key, const RegValue& value, RegView view) {
  const auto target = writeTarget(root, key, view);
  target.mount->hive->setValue(target.path, value);
}

void Registry::setValues(RegRoot root, std::string_view key, const std::vector<RegValue>& values, RegView view) {
  const auto target = writeTarget(root, key, view);
  target.mount->hive->setValues(target.path, values);
}

// Only the first place where the key exists is touched, so the machine's copy survives when the
// user's key exists.
bool Registry::deleteValue(RegRoot root, std::string_view key, std::string_view name, RegView view) {
  for (const auto& r : resolve(root, key, view))
    if (r.mount->hive->keyExists(r.path)) return r.mount->hive->deleteValue(r.path, name);
  return false;
}

// Roots, and keys that are or hold a mount point or alias source, checked both as given and after
// aliasing, are refused before anything is deleted; classes-root keys skip this check.
bool Registry::deleteKey(RegRoot root, std::string_view key, RegView view) {
  bool classes = false;
  const KeyPath path = canonical(root, key, &classes);
  if (!classes) {
    const KeyPath real = applyAliases(path);
    auto isLink = [&](const KeyPath& at) { return keyPathStartsWith(at, path) || keyPathStartsWith(at, real); };
    if (path.size() <= 1 || std::any_of(mounts_.begin(), mounts_.end(), [&](const Mount& m) { return isLink(m.at); }) ||
        std::any_of(aliases_.begin(), aliases_.end(), [&](const auto& a) { return isLink(a.first); }))
      throw RegistryError("cannot delete " + fullName(root, key) + ": it holds a mounted hive or a link");
  }
  // A classes key may exist for the user and the machine: both go.
  bool deleted = false;
  for (const auto& r : resolve(root, key, view))
    if (r.mount->hive->keyExists(r.path)) deleted = r.mount->hive->deleteKey(r.path) || deleted;
  return deleted;
}

// Commits every hive even when one fails, then rethrows the first RegistryError; any other
// exception type stops the loop at once.
void Registry::flush() {
  std::optional<RegistryError> first;
  for (const auto& hive : hives()) {
    try {
      hive->commit();
    } catch (const RegistryError& e) {
      if (!first) first = e;
    }
  }
  if (first) throw *first;
}

}  // namespace kv::platform
