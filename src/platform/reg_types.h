// Registry value and key vocabulary shared by the hive layer, the .reg text
// reader and writer, and every caller above the platform layer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kv::platform {

// Raw value types as Windows stores them in a hive.
enum RegType : std::uint32_t {
  REG_NONE_T = 0,
  REG_SZ_T = 1,
  REG_EXPAND_SZ_T = 2,
  REG_BINARY_T = 3,
  REG_DWORD_T = 4,
  REG_DWORD_BIG_ENDIAN_T = 5,
  REG_LINK_T = 6,
  REG_MULTI_SZ_T = 7,
  REG_RESOURCE_LIST_T = 8,
  REG_FULL_RESOURCE_DESCRIPTOR_T = 9,
  REG_RESOURCE_REQUIREMENTS_LIST_T = 10,
  REG_QWORD_T = 11,
};

// One value as stored: name (UTF-8, empty for the default value), raw type and
// the raw bytes (strings are UTF-16LE with their terminator, as in a hive).
struct RegValue {
  std::string name;
  std::uint32_t type = REG_NONE_T;
  std::vector<std::uint8_t> data;

  bool operator==(const RegValue&) const = default;
};

// Predefined root keys. The numbering follows the Windows handle values'
// low bits so that "any other root" can be shown by number.
enum class RegRoot : std::uint32_t {
  ClassesRoot = 0x80000000u,
  CurrentUser = 0x80000001u,
  LocalMachine = 0x80000002u,
  Users = 0x80000003u,
  PerformanceData = 0x80000004u,
  CurrentConfig = 0x80000005u,
  DynData = 0x80000006u,
};

// Which registry view a call sees. Default is the native (64-bit on a 64-bit
// target) view; View32 applies the Wow6432Node redirection of 64-bit Windows.
enum class RegView { Default, View64, View32 };

// "HKEY_LOCAL_MACHINE" and friends; the decimal handle for anything else.
std::string rootLongName(RegRoot root);
// Accepts the long names and the short forms HKCR, HKCU, HKLM, HKU, HKUS, HKPD,
// HKCC, HKDD, without regard to case.
std::optional<RegRoot> parseRootName(std::string_view name);

// Helpers to build and read typed data.
std::vector<std::uint8_t> regStringData(std::string_view utf8);  // UTF-16LE + terminator
std::vector<std::uint8_t> regMultiStringData(const std::vector<std::string>& items);
std::vector<std::uint8_t> regDwordData(std::uint32_t v);
std::vector<std::uint8_t> regQwordData(std::uint64_t v);
// Text of a REG_SZ / REG_EXPAND_SZ / REG_LINK value: UTF-16LE up to the first
// terminator. Odd trailing bytes are dropped.
std::string regDataAsString(const std::vector<std::uint8_t>& data);
std::vector<std::string> regDataAsMultiString(const std::vector<std::uint8_t>& data);
// DWORD (little or big endian by type) and QWORD; nullopt when too short.
std::optional<std::uint64_t> regDataAsNumber(const RegValue& v);

}  // namespace kv::platform
