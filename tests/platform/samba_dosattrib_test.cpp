/*
 * Checks the Samba DOSATTRIB decoder against a table of blobs: the hex-text form, binary records
 * of versions 1, 3, 4 and 5, and cut or inconsistent input. It also checks that the encoder writes
 * the version 3 layout byte for byte. Blobs are built with le and cat so each field's width shows
 * in the source. decodeDosAttrib must return nullopt for anything that is not a whole blob, and an
 * empty creation time when the record gives none.
 */
#include "platform/samba_dosattrib.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace kv::platform {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr FileTime kCreated = 0x01D9'1234'5678'9ABCull;

// Gives the low n bytes of v, least significant first, and drops higher bytes; e.g. le(5, 2) gives
// {5, 0} and le(0x1234, 1) gives {0x34}.
Bytes le(std::uint64_t v, std::size_t n) {
  Bytes out;
  for (std::size_t i = 0; i < n; ++i)
    out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  return out;
}

// Concatenates the parts in order, so a blob reads field by field in the source.
Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts)
    out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Adds no terminator; rows that need the NUL after the hex text add it themselves.
Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// The blobs laid out by hand from the xattr.idl records: attrib_hex, NUL,
// pad to 2, version, union level, pad to 4, record.
const Bytes kVersion5 = cat({{0, 0}, le(5, 2), le(5, 2), {0, 0}, le(0x11, 4), le(0x20, 4), le(kCreated, 8)});
// The row for this blob expects no creation time even though the record carries kCreated, so the
// decoder must not take the time field alone.
const Bytes kVersion4 =
    cat({{0, 0}, le(4, 2), le(4, 2), {0, 0}, le(0x01, 4), le(0x02, 4), le(7, 8), le(kCreated, 8)});
const Bytes kVersion1 = cat({text("0x21"), {0, 0}, le(1, 2), le(1, 2), {0, 0}, le(0x21, 4), le(0, 4), le(0, 8),
                             le(0, 8), le(kCreated, 8), le(0, 8)});
// "0x6" plus one NUL is already four bytes, so the version lands on an even offset with no pad,
// and the record starts at offset 8 without the pad to 4.
const Bytes kVersion3NoTime = cat({text("0x6"), {0}, le(3, 2), le(3, 2), le(0x11, 4), le(0x06, 4), le(0, 4),
                                   le(0, 8), le(0, 8), le(0, 8), le(0, 8)});

struct DecodeCase {
  const char* label;
  Bytes blob;
  std::optional<DosAttrib> expected;  // nullopt: not a DOSATTRIB blob
};

// Test names show the row's label, not its bytes.
void PrintTo(const DecodeCase& row, std::ostream* out) { *out << row.label; }

class DosAttribDecode : public ::testing::TestWithParam<DecodeCase> {};

// The blob goes in as pointer and length, so the truncated rows check that reads stay within that
// length.
TEST_P(DosAttribDecode, ReadsEachFormWithinBounds) {
  const Bytes& blob = GetParam().blob;
  const auto decoded = decodeDosAttrib(blob.data(), blob.size());
  // ASSERT stops the test before expected is dereferenced when accept and refuse disagree.
  ASSERT_EQ(decoded.has_value(), GetParam().expected.has_value());
  if (decoded) {
    EXPECT_EQ(decoded->attributes, GetParam().expected->attributes);
    EXPECT_EQ(decoded->creationTime, GetParam().expected->creationTime);
  }
}

// truncated_record drops only the last byte of kVersion5's final field, and truncated_header keeps
// four bytes, just the version and level. level_differs gives version 5 with level 4 and must be
// refused even though 20 bytes follow.
INSTANTIATE_TEST_SUITE_P(
    Table, DosAttribDecode,
    ::testing::Values(
        DecodeCase{"hex_text", cat({text("0x22"), {0}}), DosAttrib{0x22, std::nullopt}},
        DecodeCase{"hex_text_without_nul", text("0x2"), DosAttrib{0x2, std::nullopt}},
        DecodeCase{"not_hex", cat({text("0xzz"), {0}}), std::nullopt},
        DecodeCase{"empty", {}, std::nullopt},
        DecodeCase{"version5", kVersion5, DosAttrib{0x20, kCreated}},
        DecodeCase{"version4_time_not_valid", kVersion4, DosAttrib{0x02, std::nullopt}},
        DecodeCase{"version3_ours", encodeDosAttrib(0x23, kCreated), DosAttrib{0x23, kCreated}},
        DecodeCase{"version3_zero_time", kVersion3NoTime, DosAttrib{0x06, std::nullopt}},
        DecodeCase{"version1", kVersion1, DosAttrib{0x21, kCreated}},
        DecodeCase{"truncated_record", Bytes(kVersion5.begin(), kVersion5.end() - 1), std::nullopt},
        DecodeCase{"truncated_header", Bytes(kVersion5.begin(), kVersion5.begin() + 4), std::nullopt},
        DecodeCase{"level_differs", cat({{0, 0}, le(5, 2), le(4, 2), Bytes(20, 0)}), std::nullopt},
        DecodeCase{"unknown_version", cat({{0, 0}, le(9, 2), le(9, 2), Bytes(64, 0)}), std::nullopt}),
    [](const auto& row) { return row.param.label; });

// For 0x27 the hex text "0x27" plus NUL and pad ends at offset 6, version and level 3 end at 10, a
// pad reaches 12, and the record follows with the time in its fourth field.
TEST(DosAttribEncode, WritesVersion3AsSambaLaysItOut) {
  const Bytes expected = cat({text("0x27"), {0, 0}, le(3, 2), le(3, 2), {0, 0}, le(0x11, 4), le(0x27, 4),
                              le(0, 4), le(0, 8), le(0, 8), le(kCreated, 8), le(0, 8)});
  EXPECT_EQ(encodeDosAttrib(0x27, kCreated), expected);
}

}  // namespace
}  // namespace kv::platform
