/*
 * Parses the lines a plug-in sends back and turns each usable line into a result item through the
 * recipes. addResultLines splits the text into lines, and parseResultLine reads the two type names
 * and splits the rest as comma text. addLine then picks a recipe by the fix type's line form,
 * after checking the field count. The field positions are fixed by the constants below, and the
 * optional seventh field only selects the 64-bit registry view.
 */
#include "scan/result_lines.h"

#include <optional>
#include <string>
#include <vector>

#include "rules/comma_text.h"
#include "rules/text_lines.h"
#include "scan/registry_locations.h"

namespace kv::scan {
namespace {

using Fields = std::vector<std::string>;

// Minimum field counts: a status line needs a title and a text, and registry and file lines need
// six fields, the view field being optional.
constexpr std::size_t kStatusFields = 2;
constexpr std::size_t kItemFields = 6;

// Field indexes of registry and file lines.
constexpr std::size_t kUsageField = 0;
constexpr std::size_t kCountField = 1;
constexpr std::size_t kRootOrPathField = 2;
constexpr std::size_t kKeyOrFileField = 3;
constexpr std::size_t kValueField = 4;
constexpr std::size_t kCheckableField = 5;
constexpr std::size_t kViewField = 6;

struct ResultLine {
  TTarvexMainType mainType;
  TTarvexFixType fixType;
  Fields fields;
};

// Main type name, "|", fix type name, ":", fields; nullopt when the line is
// not of that form or a name is unknown.
std::optional<ResultLine> parseResultLine(std::string_view line) {
  const auto colon = line.find(':');
  const auto bar = line.find('|');
  // The bar must come before the first colon, so colons inside the fields do no harm, while
  // "A:B|C" is rejected.
  if (colon == std::string_view::npos || bar == std::string_view::npos || bar > colon) return std::nullopt;
  const auto mainType = mainTypeFromLineName(line.substr(0, bar));
  const auto fixType = fixTypeFromLineName(line.substr(bar + 1, colon - bar - 1));
  if (!mainType || !fixType) return std::nullopt;
  // The fields are everything after the first colon.
  return ResultLine{*mainType, *fixType, rules::splitCommaText(line.substr(colon + 1))};
}

bool isCheckable(const Fields& fields) {
  const std::string& flag = fields[kCheckableField];
  // An empty flag counts as checkable, and otherwise only "1" does, so "0" or "yes" makes the item
  // uncheckable.
  return flag.empty() || flag == "1";
}

bool addRegistryLine(ScanContext& scan, const ResultSource& source, const ResultLine& line) {
  const Fields& f = line.fields;
  // A root no registry rule can name could be neither shown nor fixed.
  const auto root = ruleRootKey(f[kRootOrPathField]);
  if (!root) return false;
  // Only the exact text "64" selects the 64-bit view. A missing seventh field means the 32-bit
  // view.
  const bool view64 = f.size() > kViewField && f[kViewField] == "64";
  return addRegistryResult(scan, source,
                           {.usageTag = f[kUsageField],
                            .root = *root,
                            .keyPath = f[kKeyOrFileField],
                            .valueName = f[kValueField],
                            .view64 = view64,
                            .fixType = line.fixType,
                            .mainType = line.mainType,
                            .countText = f[kCountField],
                            .checkable = isCheckable(f)});
}

bool addFileLine(ScanContext& scan, const ResultSource& source, const ResultLine& line) {
  const Fields& f = line.fields;
  return addFileResult(scan, source,
                       {.usageTag = f[kUsageField],
                        .path = f[kRootOrPathField],
                        .fileName = f[kKeyOrFileField],
                        .value = f[kValueField],
                        .fixType = line.fixType,
                        .mainType = line.mainType,
                        .countText = f[kCountField],
                        .checkable = isCheckable(f)});
}

bool addLine(ScanContext& scan, const ResultSource& source, const ResultLine& line) {
  const std::size_t count = line.fields.size();
  switch (fixTypeRow(line.fixType).lineForm) {
    case LineForm::Status:
      // Status lines are always added with error severity, the first field as title and the second
      // as text.
      return count >= kStatusFields && addStatusResult(scan, source, line.fields[0], line.fields[1], srsError);
    case LineForm::Registry: return count >= kItemFields && addRegistryLine(scan, source, line);
    case LineForm::File: return count >= kItemFields && addFileLine(scan, source, line);
    case LineForm::None:
      // RegyRemove lines among them: nothing can act on them.
      return false;
  }
  // Reached only when the line form is none of the listed cases.
  return false;
}

}  // namespace

bool addResultLines(ScanContext& scan, const ResultSource& source, std::string_view lines) {
  bool accepted = false;
  for (const std::string& text : rules::splitTextLines(lines))
    if (const auto line = parseResultLine(text)) accepted = addLine(scan, source, *line) || accepted;
  return accepted;
}

}  // namespace kv::scan
