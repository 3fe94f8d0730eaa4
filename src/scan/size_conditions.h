// Size entries of an advanced parameter list ("filesize", "size[file]", each
// optionally followed by "!", "<" or ">"), tested by the scan itself on the
// sizes it has listed, so the advanced check is only asked about the rest.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kv::scan {

struct SizeCondition {
  enum class Test { Equal, NotEqual, AtMost, AtLeast };
  Test test = Test::Equal;
  std::uint64_t bytes = 0;
};

struct SizeConditions {
  std::vector<SizeCondition> conditions;
  std::string rest;  // the other entries, joined with ","

  bool passes(std::uint64_t size) const;
};

// Which names a list may use: files know both, streams "filesize" only.
enum class SizeEntryNames { FileSizeAndSizeFile, FileSizeOnly };

// Takes the size entries out of `parameters`; an entry whose value is not a
// decimal number stays in the rest.
SizeConditions takeSizeConditions(std::string_view parameters,
                                  SizeEntryNames names = SizeEntryNames::FileSizeAndSizeFile);

}  // namespace kv::scan
