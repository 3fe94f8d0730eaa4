/*
 * Reads the Opera cache index through the shared O4 record functions and writes it back. Tables of
 * O4TagRule tell `parseO4Field` the kind of each tag at each level. The file holds entry records,
 * and an entry holds text, number and flag fields plus nested HTTP and link records. Each entry
 * keeps its parsed record whole, and the TO4CacheEntry accessors search it by tag on every call.
 * `serialize` writes the header and then every kept record in order.
 */
#include "browsers/opera_cache_index.h"

#include <array>

namespace kv::browsers {
namespace {

using namespace o4cache;

// Rules for the fields inside an entry's HTTP record. kHttpExpires is a number, so `expires` can
// read it as a stamp.
constexpr std::array kHttpRules{
    O4TagRule{0x15, O4Kind::text},   O4TagRule{kHttpExpires, O4Kind::number},
    O4TagRule{0x17, O4Kind::text},   O4TagRule{0x18, O4Kind::text},
    O4TagRule{0x19, O4Kind::text},   O4TagRule{0x1A, O4Kind::text},
    O4TagRule{0x1B, O4Kind::text},   O4TagRule{0x1C, O4Kind::number},
    O4TagRule{0x1D, O4Kind::text},   O4TagRule{0x1E, O4Kind::number},
    O4TagRule{0x1F, O4Kind::text},   O4TagRule{0x20, O4Kind::text},
    O4TagRule{0x21, O4Kind::text},   O4TagRule{0x25, O4Kind::number},
    O4TagRule{0x26, O4Kind::number}, O4TagRule{0xB0, O4Kind::flag},
    O4TagRule{0xB1, O4Kind::flag},
};

constexpr std::array kLinkRules{
    O4TagRule{kLinkName, O4Kind::text},
    O4TagRule{kLinkNumber, O4Kind::number},
};

// Rules for an entry's own fields. The two record tags carry their own rule tables, so HTTP and
// link records are parsed one level deeper.
constexpr std::array kEntryRules{
    O4TagRule{kUrl, O4Kind::text},
    O4TagRule{0x04, O4Kind::number},
    O4TagRule{kLastVisited, O4Kind::number},
    O4TagRule{0x07, O4Kind::number},
    O4TagRule{0x08, O4Kind::number},
    O4TagRule{0x09, O4Kind::text},
    O4TagRule{0x0A, O4Kind::text},
    O4TagRule{kFileName, O4Kind::text},
    O4TagRule{kHttpRecord, O4Kind::record, kHttpRules},
    O4TagRule{kRelativeLink, O4Kind::record, kLinkRules},
    O4TagRule{0x27, O4Kind::number},
    O4TagRule{0x8B, O4Kind::flag},
    O4TagRule{0x8C, O4Kind::flag},
    O4TagRule{0x8F, O4Kind::flag},
};

// The top level of the file allows entry records only.
constexpr std::array kIndexRules{O4TagRule{kEntry, O4Kind::record, kEntryRules}};

// Searches linearly and returns the first field with the tag; later duplicates are not seen.
const O4Field* fieldOf(const std::vector<O4Field>& fields, std::uint8_t tag) {
  for (const auto& field : fields) {
    if (field.tag == tag) return &field;
  }
  return nullptr;
}

std::uint32_t stampOf(const O4Field* field) {
  // A missing field, or one for which `o4Number` gives no number, reads as 0. The cast keeps the
  // low 32 bits.
  return field ? static_cast<std::uint32_t>(o4Number(*field).value_or(0)) : 0;
}

}  // namespace

std::string TO4CacheEntry::url() const {
  const auto* field = fieldOf(record_.fields, kUrl);
  return field ? o4Text(*field) : std::string();
}

std::string TO4CacheEntry::fileName() const {
  const auto* field = fieldOf(record_.fields, kFileName);
  return field ? o4Text(*field) : std::string();
}

std::uint32_t TO4CacheEntry::lastVisited() const {
  return stampOf(fieldOf(record_.fields, kLastVisited));
}

std::uint32_t TO4CacheEntry::expires() const {
  const auto* http = fieldOf(record_.fields, kHttpRecord);
  // The expiry lives inside the HTTP record, so an entry without that record reports 0.
  return http ? stampOf(fieldOf(http->fields, kHttpExpires)) : 0;
}

std::vector<std::string> TO4CacheEntry::relativeLinks() const {
  std::vector<std::string> out;
  for (const auto& field : record_.fields) {
    if (field.tag != kRelativeLink) continue;
    const auto* name = fieldOf(field.fields, kLinkName);
    // A link record without a name still adds an empty string, which keeps one result per link
    // record.
    out.push_back(name ? o4Text(*name) : std::string());
  }
  return out;
}

TO4CacheRoot TO4CacheRoot::parse(std::span<const std::uint8_t> bytes) {
  TO4CacheRoot root;
  O4Cursor cursor(bytes);
  const auto header = readO4Header(cursor);
  // A missing header or another version marks the index both unrecognised and incomplete, so
  // `serialize` refuses it.
  if (!header || header->appVersion != kO4CacheVersion) {
    root.recognised_ = false;
    root.complete_ = false;
    return root;
  }
  // Reads records until the cursor has no byte left. A failed record stops the loop, keeps the
  // entries read before it and blocks `serialize`.
  while (const auto tag = cursor.u8()) {
    O4Field entry;
    if (!parseO4Field(cursor, *tag, kIndexRules, 0, entry)) {
      root.complete_ = false;
      break;
    }
    root.entries_.emplace_back(std::move(entry));
  }
  return root;
}

void TO4CacheRoot::removeEntry(std::size_t index) {
  // An index past the end is ignored.
  if (index < entries_.size()) entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(index));
}

std::optional<std::vector<std::uint8_t>> TO4CacheRoot::serialize() const {
  if (!complete_) return std::nullopt;
  std::vector<std::uint8_t> out;
  // `parse` accepted only kO4CacheVersion, so writing that version repeats the header that was
  // read.
  writeO4Header(out, kO4CacheVersion);
  for (const auto& entry : entries_) {
    if (!writeO4Field(out, entry.record())) return std::nullopt;
  }
  return out;
}

std::optional<std::string> confinedCacheFile(std::string_view folder, std::string_view name) {
  // The explicit length 4 puts the NUL into the set; the literal alone would stop before it. Names
  // with a slash, backslash, colon or NUL are refused.
  if (name.find_first_of(std::string_view("\\/:\0", 4)) != std::string_view::npos) return std::nullopt;
  // Windows drops trailing dots and blanks, so "..." and ". ." are ".." too.
  if (name.find_last_not_of(". ") == std::string_view::npos) return std::nullopt;
  // An empty name has no character other than dots and blanks, so the check above refuses it.
  // Example: folder "cache\" and name "a1.tmp" give "cache\a1.tmp".
  return std::string(folder) + std::string(name);
}

}  // namespace kv::browsers
