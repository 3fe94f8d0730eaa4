// The record encoding shared by the two binary files of the Opera browser
// (cookies4.dat, dcache4.url): a 12-byte header, then records of a one-byte
// tag; a tag below 0x80 is followed by a big-endian two-byte length and that
// many bytes, a tag of 0x80 or more stands alone. Everything is kept as read
// (field order, number widths, text bytes), so a file written back from an
// unchanged tree is the file that was read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kv::browsers {

// Nested records deeper than this end the parse: a crafted file must not
// exhaust the stack.
inline constexpr int kMaxO4Depth = 64;

inline constexpr std::uint32_t kO4FileVersion = 0x00001000;
inline constexpr std::uint32_t kO4CookieVersion = 0x00002000;
inline constexpr std::uint32_t kO4CookieVersionWideStamps = 0x00002001;
inline constexpr std::uint32_t kO4CacheVersion = 0x00020000;
inline constexpr std::size_t kO4HeaderSize = 12;

inline bool isO4Flag(std::uint8_t tag) { return tag >= 0x80; }

// One record: a flag (tag only), a text or number (its content bytes), or a
// nested record (its fields).
struct O4Field {
  std::uint8_t tag = 0;
  bool nested = false;
  std::string data;
  std::vector<O4Field> fields;
};

// What a tag means inside one kind of record.
enum class O4Kind : std::uint8_t { text, number, flag, record };

struct O4TagRule {
  std::uint8_t tag;
  O4Kind kind;
  // For a nested record: the rules of its own fields.
  std::span<const O4TagRule> fieldRules = {};
};

// The text of a text record: its bytes up to the first zero byte.
std::string o4Text(const O4Field& field);
// A number record of any width up to 8 bytes; nullopt for wider content.
std::optional<std::uint64_t> o4Number(const O4Field& field);

// The fields of a record, with lookups by tag.
class O4Fields {
 public:
  std::vector<O4Field>& all() { return fields_; }
  const std::vector<O4Field>& all() const { return fields_; }

  const O4Field* find(std::uint8_t tag) const;
  std::string text(std::uint8_t tag) const;
  std::uint64_t number(std::uint8_t tag) const;  // 0 when missing
  bool has(std::uint8_t tag) const { return find(tag) != nullptr; }

  // Sets a number in the width it had (widened to 1, 2, 4 or 8 bytes when
  // the value needs it); a new one goes before the first field whose tag
  // is greater, in the smallest of those widths.
  void setNumber(std::uint8_t tag, std::uint64_t value);
  void setText(std::uint8_t tag, std::string_view text);

 private:
  std::vector<O4Field> fields_;
};

// Reads big-endian values from untrusted bytes; every read past the end
// fails instead of touching memory.
class O4Cursor {
 public:
  explicit O4Cursor(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::size_t offset() const { return offset_; }
  bool atEnd() const { return offset_ == bytes_.size(); }
  std::optional<std::uint8_t> peek() const;
  std::optional<std::uint8_t> u8();
  std::optional<std::uint16_t> u16();
  std::optional<std::uint32_t> u32();
  std::optional<std::span<const std::uint8_t>> take(std::size_t length);

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t offset_ = 0;
};

struct O4Header {
  std::uint32_t fileVersion = 0;
  std::uint32_t appVersion = 0;
  std::uint16_t tagLength = 0;
  std::uint16_t lengthLength = 0;
};

std::optional<O4Header> readO4Header(O4Cursor& cursor);
void writeO4Header(std::vector<std::uint8_t>& out, std::uint32_t appVersion);

// Parses records that exactly fill `bytes` by the rules given; false on an
// unknown tag, a short record or nesting beyond kMaxO4Depth.
bool parseO4Fields(std::span<const std::uint8_t> bytes, std::span<const O4TagRule> rules,
                   int depth, std::vector<O4Field>& out);
// Parses one record whose tag is already read (flags have no content).
bool parseO4Field(O4Cursor& cursor, std::uint8_t tag, std::span<const O4TagRule> rules,
                  int depth, O4Field& out);

// Appends the records; false when a content does not fit a two-byte length.
bool writeO4Fields(std::vector<std::uint8_t>& out, const std::vector<O4Field>& fields);
bool writeO4Field(std::vector<std::uint8_t>& out, const O4Field& field);
// Appends tag, length and content for a record whose content is `content`.
bool writeO4Record(std::vector<std::uint8_t>& out, std::uint8_t tag,
                   std::span<const std::uint8_t> content);

}  // namespace kv::browsers
