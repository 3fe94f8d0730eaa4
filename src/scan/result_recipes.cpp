/*
 * Holds the recipes that turn a hit into a result item. Each recipe takes a fresh item from
 * newItem, which appends it to the scan's results and stamps the source on it. The recipe then
 * fills in its kind's fields, including FFullKey, which the results tree folds into its duplicate
 * key, and hands the item to offer. offer sets the first check mark and passes the item to the
 * scan, and the scan's answer is what the recipe returns.
 */
#include "scan/result_recipes.h"

#include <algorithm>
#include <filesystem>

#include "config/messages.h"
#include "platform/text_codec.h"
#include "rules/usage_tags.h"

namespace kv::scan {
namespace {

constexpr std::string_view k64BitMark = " [64bit]";
// Shown as written: no usage tag of that name exists.
constexpr std::string_view kWinsockTag = "<$WINSOCK>";

bool isUncheckedProduct(const ScanContext& scan, std::string_view product) {
  // Compares without regard to case against the products whose items start unchecked.
  return std::any_of(scan.uncheckedProducts.begin(), scan.uncheckedProducts.end(),
                     [&](const std::string& listed) { return platform::equalsNoCase(listed, product); });
}

// " (" and ")" around the count, so "3" gives " (3)".
std::string countField(std::string_view countText) { return " (" + std::string(countText) + ")"; }

std::string withTrailingBackslash(std::string_view keyPath) {
  std::string out(keyPath);
  // A backslash is added only when missing: "\SOFTWARE\X" gives "\SOFTWARE\X\", and an empty path
  // gives "\".
  if (out.empty() || out.back() != '\\') out += '\\';
  return out;
}

// The fields every item gets; the caller fills in the rest and then offers it.
TMyScanResult& newItem(ScanContext& scan, const ResultSource& source) {
  TMyScanResult& item = scan.results.Add();
  item.FFileset = source.fileset;
  item.FRuleIDText = source.ruleId;
  item.FProduct = source.product;
  return item;
}

bool offer(ScanContext& scan, TMyScanResult& item) {
  // An item starts checked only when it is checkable, has the Tarvex main type and is not from a
  // product in the unchecked list. Usage tracks and status items therefore always start unchecked.
  item.FChecked = item.checkable && item.FMainType == mtTarvex && !isUncheckedProduct(scan, item.FProduct);
  return scan.offer(item);
}

// File items show their usage indented.
bool isIndentedFileType(TTarvexFixType type) { return isFileLikeFixType(type) || type == ftBackupFile; }

}  // namespace

std::string filesetName(std::string_view ruleFile) {
  // stem drops the folder and only the last extension: "rules/foo.bar.txt" gives "foo.bar".
  return std::filesystem::path(std::string(ruleFile)).stem().string();
}

bool addRegistryResult(ScanContext& scan, const ResultSource& source, const RegistryResultFields& fields) {
  TMyScanResult& item = newItem(scan, source);
  // The extra information is set first, so the AccessBits written next replaces any AccessBits it
  // held.
  if (fields.extraInfo) item.SetInfos(*fields.extraInfo);
  item.SetInfoValue("AccessBits", fields.view64 ? "64" : "32");
  item.FUsage = rules::usageText(fields.usageTag);
  item.FRootKey = fields.root;
  item.FKey = withTrailingBackslash(fields.keyPath);
  item.FValue = fields.valueName;
  // The root's long name starts the full key. The 64-bit mark keeps a 64-bit entry apart from the
  // same path in the 32-bit view.
  item.FFullKey = platform::rootLongName(fields.root) + item.FKey + item.FValue;
  if (fields.view64) item.FFullKey += k64BitMark;
  item.FFixType = fields.fixType;
  item.FMainType = fields.mainType;
  // The count is shown for every main type, but never for the Log product.
  if (!fields.countText.empty() && source.product != kLogProduct) item.FCount = countField(fields.countText);
  item.checkable = fields.checkable;
  return offer(scan, item);
}

bool addFileResult(ScanContext& scan, const ResultSource& source, const FileResultFields& fields) {
  TMyScanResult& item = newItem(scan, source);
  // File-like and backup items get one leading blank, which indents their usage text.
  item.FUsage = (isIndentedFileType(fields.fixType) ? " " : "") + rules::usageText(fields.usageTag);
  item.FPath = fields.path;
  item.FFilename = fields.fileName;
  item.FValue = fields.value;
  item.FFullKey = item.FPath + item.FFilename + item.FValue;
  item.FFixType = fields.fixType;
  item.FMainType = fields.mainType;
  // Unlike registry items, file items show a count only for usage tracks.
  if (!fields.countText.empty() && fields.mainType == mtUsageTracking && source.product != kLogProduct)
    item.FCount = countField(fields.countText);
  item.checkable = fields.checkable;
  return offer(scan, item);
}

bool addIniResult(ScanContext& scan, const ResultSource& source, const rules::NameValueList& extraInfo,
                  IniFixKind kind, TTarvexMainType mainType) {
  const auto info = [&](std::string_view name) { return rules::valueOf(extraInfo, name); };
  TMyScanResult& item = newItem(scan, source);
  item.SetInfos(extraInfo);
  // This replaces the product newItem copied from the source with the rule's Product value.
  item.FProduct = info("Product");
  item.FUsage = rules::usageText(info("Description"));
  item.FFilename = info("Filename");
  item.FKey = info("Section");
  item.FValue = info("Value");
  // kind.tagInfo chooses which information value the fix works with, for example "NewData".
  item.FTagString = info(kind.tagInfo);
  item.FFullKey =
      item.FFilename + item.FKey + item.FValue + item.FValue + info("Action") + info("NewData") + info("RemoveData");
  item.FFixType = kind.fixType;
  item.FMainType = mainType;
  item.checkable = true;
  return offer(scan, item);
}

bool addHostsResult(ScanContext& scan, const ResultSource& source, std::string_view hostsFile, std::string_view host,
                    std::string_view address) {
  TMyScanResult& item = newItem(scan, source);
  item.FUsage = config::Message("ResultsHost");
  item.FFilename = hostsFile;
  item.FKey = host;
  item.FValue = address;
  // The full key is the product plus the host, so the same host found by two products gives two
  // items.
  item.FFullKey = source.product + std::string(host);
  item.FMainType = mtTarvex;
  item.FFixType = ftHostRedirect;
  item.checkable = true;
  return offer(scan, item);
}

bool addWinsockResult(ScanContext& scan, const ResultSource& source, std::string_view provider,
                      std::string_view fileName, bool anywhere) {
  TMyScanResult& item = newItem(scan, source);
  item.FUsage = kWinsockTag;
  item.FKey = provider;
  item.FFilename = fileName;
  // The anywhere flag is stored as "1" or "0".
  item.FValue = anywhere ? "1" : "0";
  item.FFullKey = source.product + std::string(provider) + std::string(fileName);
  item.FMainType = mtTarvex;
  item.FFixType = ftWinsock;
  item.FStatus = srsNone;
  item.checkable = true;
  return offer(scan, item);
}

bool addStatusResult(ScanContext& scan, const ResultSource& source, std::string_view title, std::string_view text,
                     TMyScanResultStatus severity) {
  TMyScanResult& item = newItem(scan, source);
  item.FMainType = mtStatus;
  item.FFixType = ftStatus;
  // The title takes the product's place. The results tree shows ftStatus items at top level,
  // without a product node.
  item.FProduct = title;
  item.FUsage = text;
  item.FFullKey = std::string(title) + std::string(text);
  item.checkable = false;
  item.FStatus = severity;
  return offer(scan, item);
}

}  // namespace kv::scan
