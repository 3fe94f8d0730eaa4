/*
 * Reads Opera's cookie file into a tree of domains, paths and cookies, edits it and writes it back
 * in the same layout. Reader::readItems walks the tagged stream recursively. A domain holds
 * cookies, paths and sub-domains and ends with kEndOfDomain, while a path holds cookies and paths
 * and ends with kEndOfPath. Each item's own fields form a length-bounded record read by
 * `readOwnFields`. `writeItems` emits the same tags in the same order, including stray end-of-path
 * markers kept as TO4PathEnd items, and `serialize` adds the final end marker only when the read
 * file had it.
 */
#include "browsers/opera_cookies.h"

#include <algorithm>
#include <array>

namespace kv::browsers {
namespace {

using namespace o4cookie;

constexpr std::array kDomainRules{
    O4TagRule{kDomainName, O4Kind::text},     O4TagRule{kFirstSetting, O4Kind::number},
    O4TagRule{kFurtherSetting, O4Kind::number}, O4TagRule{kSecondSetting, O4Kind::number},
    O4TagRule{kKeptSetting, O4Kind::number},
};

constexpr std::array kPathRules{O4TagRule{kPathName, O4Kind::text}};

// Cookie fields; kExpires and kLastUsed are numbers, so the accessors can read them as stamps.
constexpr std::array kCookieRules{
    O4TagRule{kName, O4Kind::text},     O4TagRule{kValue, O4Kind::text},
    O4TagRule{kExpires, O4Kind::number}, O4TagRule{kLastUsed, O4Kind::number},
    O4TagRule{0x14, O4Kind::text},      O4TagRule{0x15, O4Kind::text},
    O4TagRule{0x16, O4Kind::text},      O4TagRule{0x17, O4Kind::text},
    O4TagRule{0x18, O4Kind::text},      O4TagRule{0x1A, O4Kind::number},
    O4TagRule{0x99, O4Kind::flag},      O4TagRule{0x9B, O4Kind::flag},
    O4TagRule{0x9C, O4Kind::flag},      O4TagRule{0xA0, O4Kind::flag},
    O4TagRule{0xA2, O4Kind::flag},      O4TagRule{0xA3, O4Kind::flag},
    O4TagRule{0xA4, O4Kind::flag},
};

// Where a list of items stands: each allows other records and ends with
// its own flag (the root ends at the end of the file or its final 0x84).
enum class Level { root, domain, path };

// A record of length-bounded own fields.
bool readOwnFields(O4Cursor& cursor, std::span<const O4TagRule> rules, O4Fields& fields) {
  // Reads a u16 length and then that many bytes. A missing length or too few bytes fails before
  // any field is parsed.
  const auto length = cursor.u16();
  const auto content = length ? cursor.take(*length) : std::nullopt;
  return content && parseO4Fields(*content, rules, 1, fields.all());
}

class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> bytes) : cursor_(bytes) {}
  O4Cursor& cursor() { return cursor_; }

  // Reads items up to the flag that ends this level; for the root, sets
  // `finalEnd` when the file ends with the final 0x84.
  bool readItems(Level level, TO4Domain* owner, int depth, std::vector<TO4Item>& items,
                 bool* finalEnd) {
    // Bounds the recursion, since each domain and path nests one call deeper.
    if (depth > kMaxO4Depth) return false;
    while (true) {
      const auto tag = cursor_.u8();
      // Running out of input is a clean end only at the root; a domain or path cut short fails.
      if (!tag) return level == Level::root;
      switch (*tag) {
        case kEndOfDomain:
          // At the root this tag is the file's final marker: it is recorded and must be the last
          // byte. Only the root call receives a non-null `finalEnd`. Inside a path the tag is a
          // fault, because `level == Level::domain` is false there.
          if (level == Level::root) {
            *finalEnd = true;
            return cursor_.atEnd();
          }
          return level == Level::domain;
        case kEndOfPath:
          // Outside a path, an end-of-path tag is kept as an item so that `writeItems` puts it
          // back in place. `addDomain` lays out new domains the same way.
          if (level == Level::path) return true;
          items.emplace_back(TO4PathEnd{});
          break;
        case kDomain: {
          if (level == Level::path) return false;
          // The new domain's parent is the domain being read, or null at the root; `fullName`
          // follows this link.
          auto domain = std::make_unique<TO4Domain>(owner);
          if (!readOwnFields(cursor_, kDomainRules, domain->fields()) ||
              !readItems(Level::domain, domain.get(), depth + 1, domain->items(), nullptr)) {
            return false;
          }
          items.emplace_back(std::move(domain));
          break;
        }
        case kPath: {
          if (level == Level::root) return false;
          auto path = std::make_unique<TO4Path>();
          if (!readOwnFields(cursor_, kPathRules, path->fields()) ||
              !readItems(Level::path, owner, depth + 1, path->items(), nullptr)) {
            return false;
          }
          items.emplace_back(std::move(path));
          break;
        }
        case kCookie: {
          // Cookies are allowed only in domains and paths.
          if (level == Level::root) return false;
          TO4Cookie cookie;
          if (!readOwnFields(cursor_, kCookieRules, cookie.fields())) return false;
          items.emplace_back(std::move(cookie));
          break;
        }
        default:
          // Any other tag fails the read; the items read so far stay in place.
          return false;
      }
    }
  }

 private:
  O4Cursor cursor_;
};

bool writeOwnFields(std::vector<std::uint8_t>& out, std::uint8_t tag, const O4Fields& fields) {
  std::vector<std::uint8_t> content;
  // The fields are serialized first so that writeO4Record receives the whole content of the
  // record.
  return writeO4Fields(content, fields.all()) && writeO4Record(out, tag, content);
}

bool writeItems(std::vector<std::uint8_t>& out, const std::vector<TO4Item>& items) {
  for (const auto& item : items) {
    bool written = true;
    if (const auto* cookie = std::get_if<TO4Cookie>(&item)) {
      written = writeOwnFields(out, kCookie, cookie->fields());
    } else if (const auto* path = std::get_if<std::unique_ptr<TO4Path>>(&item)) {
      // The end-of-path byte is pushed even after a failed write. The false result makes
      // `serialize` drop the output.
      written = writeOwnFields(out, kPath, (*path)->fields()) && writeItems(out, (*path)->items());
      out.push_back(kEndOfPath);
    } else if (const auto* domain = std::get_if<std::unique_ptr<TO4Domain>>(&item)) {
      written = writeOwnFields(out, kDomain, (*domain)->fields()) &&
                writeItems(out, (*domain)->items());
      out.push_back(kEndOfDomain);
    } else {
      // The remaining item kind is TO4PathEnd, which is written back as a bare end-of-path tag.
      out.push_back(kEndOfPath);
    }
    if (!written) return false;
  }
  return true;
}

void collectCookies(std::vector<TO4Item>& items, const std::string& path,
                    std::vector<TO4CookieRef>& out) {
  for (auto& item : items) {
    if (auto* cookie = std::get_if<TO4Cookie>(&item)) {
      // The pointer refers to the cookie inside its vector, so erasing or adding items in that
      // vector can invalidate it.
      out.push_back({cookie, path});
    } else if (auto* nested = std::get_if<std::unique_ptr<TO4Path>>(&item)) {
      const auto name = (*nested)->name();
      // Paths are joined with "/", so a cookie in path "b" inside path "a" is reported with "a/b".
      // Sub-domain items are not entered, so their cookies are not included.
      collectCookies((*nested)->items(), path.empty() ? name : path + "/" + name, out);
    }
  }
}

void collectPaths(const std::vector<TO4Item>& items, const std::string& prefix,
                  std::vector<std::string>& out) {
  for (const auto& item : items) {
    if (const auto* nested = std::get_if<std::unique_ptr<TO4Path>>(&item)) {
      const auto name = prefix.empty() ? (*nested)->name() : prefix + "/" + (*nested)->name();
      out.push_back(name);
      // Each path is listed before its nested paths, for example "a" and then "a/b".
      collectPaths((*nested)->items(), name, out);
    }
  }
}

bool eraseCookie(std::vector<TO4Item>& items, const TO4Cookie* target) {
  for (auto it = items.begin(); it != items.end(); ++it) {
    // Matches by address, so only the very cookie handed out by `cookies` is erased; sub-domains
    // are not searched.
    if (std::get_if<TO4Cookie>(&*it) == target) {
      items.erase(it);
      return true;
    }
    if (auto* nested = std::get_if<std::unique_ptr<TO4Path>>(&*it)) {
      if (eraseCookie((*nested)->items(), target)) return true;
    }
  }
  return false;
}

// The position of the index-th domain among the items, or items.size().
std::size_t domainAt(const std::vector<TO4Item>& items, std::size_t index) {
  for (std::size_t at = 0; at < items.size(); ++at) {
    // The post-decrement counts the domains down. Example: for items [cookie, path end, domain,
    // domain] and index 1, the first domain turns 1 into 0 and fails, and the second matches,
    // giving 3.
    if (std::holds_alternative<std::unique_ptr<TO4Domain>>(items[at]) && index-- == 0) return at;
  }
  return items.size();
}

}  // namespace

std::uint32_t TO4Cookie::expires() const {
  // The cast keeps the low 32 bits of the stored number; `lastUsed` reads its stamp the same way.
  return static_cast<std::uint32_t>(fields_.number(kExpires));
}

std::uint32_t TO4Cookie::lastUsed() const {
  return static_cast<std::uint32_t>(fields_.number(kLastUsed));
}

std::size_t TO4Domains::domainCount() const {
  return static_cast<std::size_t>(std::count_if(items_.begin(), items_.end(), [](const TO4Item& item) {
    return std::holds_alternative<std::unique_ptr<TO4Domain>>(item);
  }));
}

TO4Domain& TO4Domains::domain(std::size_t index) {
  // An index past the last domain makes domainAt return items_.size(), and at() then throws
  // std::out_of_range.
  return *std::get<std::unique_ptr<TO4Domain>>(items_.at(domainAt(items_, index)));
}

const TO4Domain& TO4Domains::domain(std::size_t index) const {
  return *std::get<std::unique_ptr<TO4Domain>>(items_.at(domainAt(items_, index)));
}

TO4Domain& TO4Domains::addDomain(std::string_view name) {
  auto domain = std::make_unique<TO4Domain>(asDomain());
  // An empty name leaves the name field unset instead of storing empty text.
  if (!name.empty()) domain->fields().setText(kDomainName, name);
  // A domain as the writer lays it out: its cookies, then an end of path,
  // then its sub-domains.
  domain->items().emplace_back(TO4PathEnd{});
  // The domain lives behind a unique_ptr, so the returned reference stays valid when items_ grows.
  auto& added = *domain;
  items_.emplace_back(std::move(domain));
  return added;
}

void TO4Domains::removeDomain(std::size_t index) {
  const auto at = domainAt(items_, index);
  // Removing a domain destroys its whole subtree, and references and cookie pointers into it
  // become invalid. An index past the last domain is ignored.
  if (at < items_.size()) items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(at));
}

std::string TO4Domain::fullName() const {
  auto name = this->name();
  for (const auto* up = parent_; up; up = up->parent()) name.append(".").append(up->name());
  return name;
}

std::vector<TO4CookieRef> TO4Domain::cookies() {
  std::vector<TO4CookieRef> out;
  // Cookies that sit directly in the domain get an empty path.
  collectCookies(items(), "", out);
  return out;
}

std::vector<std::string> TO4Domain::pathNames() const {
  std::vector<std::string> out;
  collectPaths(items(), "", out);
  return out;
}

bool TO4Domain::removeCookie(const TO4Cookie* cookie) {
  return eraseCookie(items(), cookie);
}

TO4CookieRoot TO4CookieRoot::parse(std::span<const std::uint8_t> bytes) {
  TO4CookieRoot root;
  Reader reader(bytes);
  const auto header = readO4Header(reader.cursor());
  // Two versions are accepted, and the one read is kept so that `serialize` writes it back.
  if (!header || (header->appVersion != kO4CookieVersion &&
                  header->appVersion != kO4CookieVersionWideStamps)) {
    root.recognised_ = false;
    root.complete_ = false;
    return root;
  }
  root.appVersion_ = header->appVersion;
  // readItems only ever sets finalEnd_, so it is cleared first. Items read before a fault stay in
  // the tree even when complete_ ends up false.
  root.finalEnd_ = false;
  root.complete_ = reader.readItems(Level::root, nullptr, 0, root.items(), &root.finalEnd_);
  return root;
}

std::size_t TO4CookieRoot::stampWidth() const {
  // Stamps are 8 bytes wide only in kO4CookieVersionWideStamps files.
  return appVersion_ == kO4CookieVersionWideStamps ? 8 : 4;
}

std::optional<std::vector<std::uint8_t>> TO4CookieRoot::serialize() const {
  if (!complete_) return std::nullopt;
  std::vector<std::uint8_t> out;
  writeO4Header(out, appVersion_);
  if (!writeItems(out, items())) return std::nullopt;
  // The final end marker is added back only when the file that was read had one, so files without
  // it keep that layout.
  if (finalEnd_) out.push_back(kEndOfDomain);
  return out;
}

}  // namespace kv::browsers
