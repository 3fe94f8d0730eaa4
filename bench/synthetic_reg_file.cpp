/*
 * Builds the text of a .reg export with one key per product:
 * HKEY_LOCAL_MACHINE\HIVE\Software\VendorN\ProductK\Settings, holding a name, a path, a DWORD and
 * a hex blob. The text is stored as UTF-16LE with a byte order mark. regFileKeysCreated gives the
 * number of keys those lines spell out, Software included.
 */
#include "synthetic_reg_file.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/host_files.h"
#include "platform/text_codec.h"

namespace kv::bench {
namespace {

// `value` in `width` lower-case hex digits (at most 8).
std::string hexDigits(int width, unsigned value) {
  char text[9];
  std::snprintf(text, sizeof text, "%0*x", width, value);
  return text;
}

// "name"=hex:.. with the continuation lines ("\" at the end, two spaces
// before the next bytes) an export writes past column 76.
void appendBinaryValue(std::string& text, const char* name, int bytes, int seed) {
  std::string line = std::string("\"") + name + "\"=hex:";
  for (int i = 0; i < bytes; ++i) {
    // Byte i is (seed + 7i) mod 256, e.g. seed 5 gives 05,0c,13.
    line += hexDigits(2, static_cast<unsigned>(seed + i * 7) & 0xffu);
    if (i + 1 == bytes) break;
    line += ',';
    // Once the line passes 76 characters after a comma, it ends with a backslash and CRLF, and the
    // next line starts with two spaces. The last byte gets no comma and never causes a break.
    if (line.size() > 76) {
      text += line + "\\\r\n";
      line = "  ";
    }
  }
  text += line + "\r\n";
}

}  // namespace

std::size_t regFileKeysCreated(const RegFileShape& shape) {
  // The vendor count is keys divided by keysPerVendor, rounded up: 10 keys at 4 per vendor give 3
  // vendors, so 1 + 3 + 20 = 24 keys. keysPerVendor must be positive.
  const std::size_t vendors = static_cast<std::size_t>((shape.keys + shape.keysPerVendor - 1) / shape.keysPerVendor);
  return 1 + vendors + 2 * static_cast<std::size_t>(shape.keys);  // Software, vendors, products, Settings
}

void writeRegFile(const std::filesystem::path& file, const RegFileShape& shape) {
  std::string text = "Windows Registry Editor Version 5.00\r\n\r\n";
  for (int k = 0; k < shape.keys; ++k) {
    const std::string vendor = "Vendor" + std::to_string(k / shape.keysPerVendor);
    const std::string product = "Product" + std::to_string(k);
    text += "[HKEY_LOCAL_MACHINE\\HIVE\\Software\\" + vendor + "\\" + product + "\\Settings]\r\n";
    text += "\"Name\"=\"" + vendor + " " + product + "\"\r\n";
    text += "\"InstallPath\"=\"C:\\\\Program Files\\\\" + vendor + "\\\\" + product + "\\\\bin\"\r\n";
    // Version is k as eight hex digits, e.g. k = 26 gives dword:0000001a.
    text += "\"Version\"=dword:" + hexDigits(8, static_cast<unsigned>(k)) + "\r\n";
    appendBinaryValue(text, "Blob", shape.binaryBytes, k);
    text += "\r\n";
  }
  // FF FE is the UTF-16 little-endian byte order mark; the text converted from UTF-8 follows it.
  std::vector<std::uint8_t> bytes{0xff, 0xfe};
  const std::vector<std::uint8_t> body = platform::utf8ToUtf16LeBytes(text);
  bytes.insert(bytes.end(), body.begin(), body.end());
  platform::host::writeWholeFile(file, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace kv::bench
