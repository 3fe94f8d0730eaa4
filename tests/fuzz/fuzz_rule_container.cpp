// Any bytes as a rule file or a list file: reading never leaves its buffers
// and ends in lines or a refusal, whatever the magic, the declared length or
// the line encodings say.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "rules/line_codec.h"
#include "rules/list_file.h"
#include "rules/rule_file_checksum.h"
#include "rules/rule_file_container.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  try {
    auto lines = kv::rules::ruleFileTextLines(bytes);
    if (kv::rules::ruleFileForm(bytes) == kv::rules::RuleFileForm::Plain)
      for (std::string& line : lines) kv::rules::DecodeLine(line);
    kv::rules::ComputeChecksum(lines, false);
  } catch (const kv::rules::RuleFileError&) {
    // A damaged file is refused; that is the answer wanted.
  }
  kv::rules::decodeListFile(bytes);
  return 0;
}
