/*
 * Implements the tagged-record encoding. O4Cursor reads big-endian values with bounds checks,
 * readO4Header checks the header, and parseO4Field and parseO4Fields recurse through nested
 * records by per-tag rules, storing each field's bytes as read. Writing mirrors this: each nested
 * record is written into a buffer first, so its length is known before its tag and length go out.
 * O4Fields gives lookups and in-place edits that keep existing widths and field order.
 */
#include "browsers/opera_records.h"

#include <algorithm>

namespace kv::browsers {
namespace {

// A linear search where the first rule with the tag wins; nullptr makes the parse fail.
const O4TagRule* findRule(std::span<const O4TagRule> rules, std::uint8_t tag) {
  for (const auto& rule : rules) {
    if (rule.tag == tag) return &rule;
  }
  return nullptr;
}

// The smallest width of 1, 2, 4 or 8 bytes that holds the value; for example, 300 gives 2.
std::size_t widthFor(std::uint64_t value) {
  if (value <= 0xFF) return 1;
  if (value <= 0xFFFF) return 2;
  if (value <= 0xFFFFFFFFull) return 4;
  return 8;
}

// Big-endian with the low byte last; 300 at width 2 becomes 0x01 0x2C. A width too small drops the
// high bytes, which setNumber never causes because its width is at least widthFor(value).
std::string encodeNumber(std::uint64_t value, std::size_t width) {
  std::string out(width, '\0');
  for (std::size_t i = 0; i < width; ++i) {
    out[width - 1 - i] = static_cast<char>((value >> (8 * i)) & 0xFF);
  }
  return out;
}

void putBe16(std::vector<std::uint8_t>& out, std::uint16_t value) {
  out.push_back(static_cast<std::uint8_t>(value >> 8));
  out.push_back(static_cast<std::uint8_t>(value & 0xFF));
}

void putBe32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  putBe16(out, static_cast<std::uint16_t>(value >> 16));
  putBe16(out, static_cast<std::uint16_t>(value & 0xFFFF));
}

}  // namespace

std::string o4Text(const O4Field& field) {
  // With no zero byte, the whole content is the text.
  return field.data.substr(0, field.data.find('\0'));
}

std::optional<std::uint64_t> o4Number(const O4Field& field) {
  if (field.data.size() > 8) return std::nullopt;
  std::uint64_t value = 0;
  // Bytes 0x01 0x2C give 300, and empty content gives 0.
  for (const char byte : field.data) value = (value << 8) | static_cast<std::uint8_t>(byte);
  return value;
}

// Returns the first field with the tag; later fields with the same tag are never seen by these
// lookups.
const O4Field* O4Fields::find(std::uint8_t tag) const {
  const auto it = std::find_if(fields_.begin(), fields_.end(),
                               [tag](const O4Field& field) { return field.tag == tag; });
  return it == fields_.end() ? nullptr : &*it;
}

std::string O4Fields::text(std::uint8_t tag) const {
  const auto* field = find(tag);
  return field ? o4Text(*field) : std::string();
}

std::uint64_t O4Fields::number(std::uint8_t tag) const {
  const auto* field = find(tag);
  // A field wider than 8 bytes also reads as 0.
  return field ? o4Number(*field).value_or(0) : 0;
}

// Only the first field with the tag is changed. For example, a stored width of 3 with the value 5
// becomes 4 bytes, since max(3, 1) is 3 and the loop raises it to 4. Content over 8 bytes is
// rewritten in the smallest width for the value.
void O4Fields::setNumber(std::uint8_t tag, std::uint64_t value) {
  for (auto& field : fields_) {
    if (field.tag != tag) continue;
    // A stored width of 3, 5, 6 or 7 bytes is read but not a width to write.
    std::size_t width = std::max(field.data.size(), widthFor(value));
    while (width < 8 && width != 1 && width != 2 && width != 4) ++width;
    field.data = encodeNumber(value, width > 8 ? widthFor(value) : width);
    return;
  }
  // Inserting before the first greater tag keeps the fields in ascending tag order when they
  // already were; a missing tag goes last.
  const auto at = std::find_if(fields_.begin(), fields_.end(),
                               [tag](const O4Field& field) { return field.tag > tag; });
  fields_.insert(at, O4Field{tag, false, encodeNumber(value, widthFor(value)), {}});
}

void O4Fields::setText(std::uint8_t tag, std::string_view text) {
  for (auto& field : fields_) {
    if (field.tag == tag) {
      // The bytes are stored as given, with no terminating zero added.
      field.data = std::string(text);
      return;
    }
  }
  const auto at = std::find_if(fields_.begin(), fields_.end(),
                               [tag](const O4Field& field) { return field.tag > tag; });
  fields_.insert(at, O4Field{tag, false, std::string(text), {}});
}

std::optional<std::uint8_t> O4Cursor::peek() const {
  if (offset_ >= bytes_.size()) return std::nullopt;
  return bytes_[offset_];
}

std::optional<std::uint8_t> O4Cursor::u8() {
  const auto value = peek();
  // The offset moves only when a byte was actually there.
  if (value) ++offset_;
  return value;
}

std::optional<std::uint16_t> O4Cursor::u16() {
  const auto bytes = take(2);
  if (!bytes) return std::nullopt;
  return static_cast<std::uint16_t>(((*bytes)[0] << 8) | (*bytes)[1]);
}

// When the high half is read but the low half is not, the two bytes of the high half stay
// consumed.
std::optional<std::uint32_t> O4Cursor::u32() {
  const auto high = u16();
  const auto low = high ? u16() : std::nullopt;
  if (!low) return std::nullopt;
  return (std::uint32_t{*high} << 16) | *low;
}

std::optional<std::span<const std::uint8_t>> O4Cursor::take(std::size_t length) {
  // Written as a subtraction so that offset plus length cannot overflow; the offset never passes
  // the size, so the subtraction cannot wrap.
  if (bytes_.size() - offset_ < length) return std::nullopt;
  const auto part = bytes_.subspan(offset_, length);
  offset_ += length;
  return part;
}

std::optional<O4Header> readO4Header(O4Cursor& cursor) {
  O4Header header;
  const auto file = cursor.u32();
  // Each read runs only if the one before it succeeded, so a short file stops at the first missing
  // value.
  const auto app = file ? cursor.u32() : std::nullopt;
  const auto tag = app ? cursor.u16() : std::nullopt;
  const auto length = tag ? cursor.u16() : std::nullopt;
  if (!length) return std::nullopt;
  header = {*file, *app, *tag, *length};
  // The application version is not checked here; the caller decides what it accepts.
  if (header.fileVersion != kO4FileVersion || header.tagLength != 1 || header.lengthLength != 2) {
    return std::nullopt;
  }
  return header;
}

// Writes 12 bytes: the file version, the given application version, a tag width of 1 and a length
// width of 2.
void writeO4Header(std::vector<std::uint8_t>& out, std::uint32_t appVersion) {
  putBe32(out, kO4FileVersion);
  putBe32(out, appVersion);
  putBe16(out, 1);
  putBe16(out, 2);
}

bool parseO4Field(O4Cursor& cursor, std::uint8_t tag, std::span<const O4TagRule> rules,
                  int depth, O4Field& out) {
  const auto* rule = findRule(rules, tag);
  // An unknown tag or a depth beyond kMaxO4Depth fails before anything is read. Whether a tag has
  // content is decided by its rule, not by its value.
  if (!rule || depth > kMaxO4Depth) return false;
  out = O4Field{tag, rule->kind == O4Kind::record, {}, {}};
  if (rule->kind == O4Kind::flag) return true;
  const auto length = cursor.u16();
  const auto content = length ? cursor.take(*length) : std::nullopt;
  if (!content) return false;
  switch (rule->kind) {
    case O4Kind::record:
      // Nested content is parsed at depth + 1 and must be filled exactly by its own records.
      return parseO4Fields(*content, rule->fieldRules, depth + 1, out.fields);
    case O4Kind::number:
      // A number wider than 8 bytes is refused; any other number is then kept as raw bytes, just
      // like text.
      if (content->size() > 8) return false;
      [[fallthrough]];
    default:
      out.data.assign(content->begin(), content->end());
      return true;
  }
}

bool parseO4Fields(std::span<const std::uint8_t> bytes, std::span<const O4TagRule> rules,
                   int depth, std::vector<O4Field>& out) {
  O4Cursor cursor(bytes);
  // Reading goes on until the bytes run out. A failure returns false, and the fields pushed before
  // it stay in out.
  while (const auto tag = cursor.u8()) {
    O4Field field;
    if (!parseO4Field(cursor, *tag, rules, depth, field)) return false;
    out.push_back(std::move(field));
  }
  return true;
}

bool writeO4Record(std::vector<std::uint8_t>& out, std::uint8_t tag,
                   std::span<const std::uint8_t> content) {
  // Content over 65535 bytes is refused before anything is appended.
  if (content.size() > 0xFFFF) return false;
  out.push_back(tag);
  putBe16(out, static_cast<std::uint16_t>(content.size()));
  out.insert(out.end(), content.begin(), content.end());
  return true;
}

bool writeO4Field(std::vector<std::uint8_t>& out, const O4Field& field) {
  // A tag of 0x80 or more is written alone, and any data it holds is ignored.
  if (isO4Flag(field.tag)) {
    out.push_back(field.tag);
    return true;
  }
  if (!field.nested) {
    const auto* begin = reinterpret_cast<const std::uint8_t*>(field.data.data());
    return writeO4Record(out, field.tag, {begin, field.data.size()});
  }
  // Children are written into a buffer first so that their total length can head the record; a
  // failure leaves out without this record.
  std::vector<std::uint8_t> content;
  return writeO4Fields(content, field.fields) && writeO4Record(out, field.tag, content);
}

bool writeO4Fields(std::vector<std::uint8_t>& out, const std::vector<O4Field>& fields) {
  for (const auto& field : fields) {
    // Stops at the first failure, with the records written before it already appended to out.
    if (!writeO4Field(out, field)) return false;
  }
  return true;
}

}  // namespace kv::browsers
