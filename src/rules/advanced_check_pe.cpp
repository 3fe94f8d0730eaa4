// The keywords about executables. Where a keyword leaves its input open,
// the comment above its handler fixes it.
#include <algorithm>

#include "platform/text_codec.h"
#include "rules/advanced_check_file.h"

namespace kv::rules::advanced {
namespace {

std::span<const std::uint8_t> asBytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::string md5OfText(std::string_view text) { return md5Hex(asBytes(text)); }

// The part of the file the sections cover: from the lowest raw offset to
// the highest raw end among sections with raw data, cut at the end of the
// file.
std::span<const std::uint8_t> sectionsRange(CheckedFile& file) {
  const PeImage* image = file.pe();
  if (!image) return {};
  std::uint64_t begin = UINT64_MAX;
  std::uint64_t end = 0;
  for (const PeSection& s : image->sections()) {
    if (s.rawSize == 0) continue;
    begin = std::min<std::uint64_t>(begin, s.rawOffset);
    end = std::max<std::uint64_t>(end, std::uint64_t{s.rawOffset} + s.rawSize);
  }
  const auto& content = *file.bytes();
  end = std::min<std::uint64_t>(end, content.size());
  if (begin >= end) return {};
  return std::span(content).subspan(begin, end - begin);
}

// "type|name" and "type|name|rest" split on "|".
std::vector<std::string_view> bars(std::string_view text) {
  std::vector<std::string_view> parts;
  for (;;) {
    const std::size_t bar = text.find('|');
    parts.push_back(text.substr(0, bar));
    if (bar == std::string_view::npos) return parts;
    text = text.substr(bar + 1);
  }
}

}  // namespace

// Export names upper-cased (ASCII letters), sorted byte by byte and joined
// with "\n" between names.
Outcome checkExportsMd5(Context& c, const Condition& k) {
  const PeImage* image = c.file->pe();
  if (!image) return Outcome::Fail;
  std::vector<std::string> names;
  for (const std::string& name : image->exportNames()) {
    std::string upper = name;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](char ch) { return ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch; });
    names.push_back(std::move(upper));
  }
  std::sort(names.begin(), names.end());
  std::string joined;
  for (const std::string& name : names) joined += (joined.empty() ? "" : "\n") + name;
  return outcomeOf(sameHash(k.value, md5OfText(joined)));
}

// Export names are compared with regard to case, as the loader does.
Outcome checkExportExists(Context& c, const Condition& k) {
  const PeImage* image = c.file->pe();
  return outcomeOf(image && std::find(image->exportNames().begin(), image->exportNames().end(), k.value) !=
                                image->exportNames().end());
}

// Entries of the export address table that point somewhere, named or not.
Outcome checkExportCount(Context& c, const Condition& k) {
  const PeImage* image = c.file->pe();
  if (!image) return Outcome::Fail;
  return compareNumber(c, k, image->exportedFunctionCount(), k.value);
}

Outcome checkSectionsMd5(Context& c, const Condition& k) {
  const auto range = sectionsRange(*c.file);
  return outcomeOf(!range.empty() && sameHash(k.value, md5Hex(range)));
}

Outcome checkSectionsSize(Context& c, const Condition& k) {
  if (!c.file->pe()) return Outcome::Fail;
  return compareNumber(c, k, sectionsRange(*c.file).size(), k.value);
}

// "name-MD5": the section's raw data as the file holds it (SizeOfRawData
// bytes from PointerToRawData, cut at the end of the file).
Outcome checkSectionMd5(Context& c, const Condition& k) {
  const auto split = splitLast(k.value, '-');
  const PeImage* image = c.file->pe();
  const PeSection* section = image && split ? image->findSection(split->first) : nullptr;
  return outcomeOf(section && sameHash(split->second, md5Hex(image->sectionBytes(*section))));
}

// Section names are compared without regard to case.
Outcome checkSectionExists(Context& c, const Condition& k) {
  const PeImage* image = c.file->pe();
  return outcomeOf(image && image->findSection(k.value));
}

// "name-size": the section's SizeOfRawData.
Outcome checkSectionSize(Context& c, const Condition& k) {
  const auto split = splitLast(k.value, '-');
  const PeImage* image = c.file->pe();
  const PeSection* section = image && split ? image->findSection(split->first) : nullptr;
  if (!section) return Outcome::Fail;
  return compareNumber(c, k, section->rawSize, split->second);
}

Outcome checkSectionCount(Context& c, const Condition& k) {
  const PeImage* image = c.file->pe();
  if (!image) return Outcome::Fail;
  return compareNumber(c, k, image->sections().size(), k.value);
}

Outcome selectSectionArea(Context& c, const Condition& k) {
  const PeImage* image = c.file->pe();
  const PeSection* section = image ? image->findSection(k.value) : nullptr;
  if (!section) return Outcome::Fail;
  c.file->areaBegin = section->rawOffset;
  c.file->areaEnd = std::uint64_t{section->rawOffset} + section->rawSize;
  return Outcome::Pass;
}

// Types and names are numbers ("14") or texts, the first language taken.
// "type|name|MD5": the MD5 of the resource's data.
Outcome checkResourceMd5(Context& c, const Condition& k) {
  const auto parts = bars(k.value);
  const PeImage* image = c.file->pe();
  const PeResource* resource = image && parts.size() == 3 ? image->findResource(parts[0], parts[1]) : nullptr;
  return outcomeOf(resource && sameHash(parts[2], md5Hex(image->resourceData(*resource))));
}

// "type|name"; "type" alone asks for any resource of the type.
Outcome checkResourceExists(Context& c, const Condition& k) {
  const auto parts = bars(k.value);
  const PeImage* image = c.file->pe();
  bool found = false;
  if (image && parts.size() == 1) {
    found = std::any_of(image->resources().begin(), image->resources().end(),
                        [&](const PeResource& r) { return r.type.matches(parts[0]); });
  } else if (image && parts.size() == 2) {
    found = image->findResource(parts[0], parts[1]) != nullptr;
  }
  return outcomeOf(k.suffix == Suffix::Not ? !found : found);
}

// "type|name|size": the size of the resource's data.
Outcome checkResourceSize(Context& c, const Condition& k) {
  const auto parts = bars(k.value);
  const PeImage* image = c.file->pe();
  const PeResource* resource = image && parts.size() == 3 ? image->findResource(parts[0], parts[1]) : nullptr;
  if (!resource) return Outcome::Fail;
  return compareNumber(c, k, resource->size, parts[2]);
}

Outcome checkResourceTypeCount(Context& c, const Condition& k) {
  const PeImage* image = c.file->pe();
  if (!image) return Outcome::Fail;
  return compareNumber(c, k, image->resourceTypes().size(), k.value);
}

Outcome checkResourceTypeExists(Context& c, const Condition& k) {
  const PeImage* image = c.file->pe();
  if (!image) return Outcome::Fail;
  const auto types = image->resourceTypes();
  return outcomeOf(std::any_of(types.begin(), types.end(), [&](const PeResourceName& t) { return t.matches(k.value); }));
}

// "name-MD5": the bitmap resource's data as stored (a DIB without its file
// header).
Outcome checkBitmapMd5(Context& c, const Condition& k) {
  const auto split = splitLast(k.value, '-');
  const PeImage* image = c.file->pe();
  const PeResource* resource = image && split ? image->findResource(std::to_string(kRtBitmap), split->first) : nullptr;
  return outcomeOf(resource && sameHash(split->second, md5Hex(image->resourceData(*resource))));
}

// "[group-]MD5": the data of the first image that the icon group lists (its
// GRPICONDIR's first entry); without a group, the first group of the file,
// the one the shell shows.
Outcome checkIconMd5(Context& c, const Condition& k) {
  const auto split = splitLast(k.value, '-');
  const std::string_view wanted = split ? split->second : k.value;
  const PeImage* image = c.file->pe();
  if (!image) return Outcome::Fail;
  const PeResource* group = nullptr;
  for (const PeResource& r : image->resources()) {
    if (r.type.id == kRtGroupIcon && (!split || r.name.matches(split->first))) {
      group = &r;
      break;
    }
  }
  if (!group) return Outcome::Fail;
  const auto directory = image->resourceData(*group);
  constexpr std::size_t kFirstIdOffset = 6 + 12;  // GRPICONDIR header, then nId at the end of the entry
  if (directory.size() < kFirstIdOffset + 2) return Outcome::Fail;
  const std::uint32_t iconId = directory[kFirstIdOffset] | directory[kFirstIdOffset + 1] << 8;
  const PeResource* icon = image->findResource(kRtIcon, iconId);
  return outcomeOf(icon && sameHash(wanted, md5Hex(image->resourceData(*icon))));
}

// Every field of the version resource's string tables as "name=value",
// in stored order, joined with "\n" between fields.
Outcome checkVersionMd5(Context& c, const Condition& k) {
  const PeVersionInfo* version = c.file->version();
  if (!version) return Outcome::Fail;
  std::string joined;
  for (const PeVersionString& s : version->strings) joined += (joined.empty() ? "" : "\n") + s.name + "=" + s.value;
  return outcomeOf(sameHash(k.value, md5OfText(joined)));
}

namespace {

// The values of three fields, each missing one empty, joined with "\n".
Outcome checkVersionFields(Context& c, const Condition& k, std::initializer_list<std::string_view> names) {
  const PeVersionInfo* version = c.file->version();
  if (!version) return Outcome::Fail;
  std::string joined;
  bool first = true;
  for (std::string_view name : names) {
    if (!first) joined += "\n";
    first = false;
    if (const PeVersionString* s = version->find(name)) joined += s->value;
  }
  return outcomeOf(sameHash(k.value, md5OfText(joined)));
}

}  // namespace

Outcome checkVersionPart1Md5(Context& c, const Condition& k) {
  return checkVersionFields(c, k, {"FileDescription", "LegalCopyright", "CompanyName"});
}

Outcome checkVersionPart2Md5(Context& c, const Condition& k) {
  return checkVersionFields(c, k, {"Comments", "OriginalFilename", "ProductName"});
}

Outcome checkVersionExists(Context& c, const Condition& k) {
  const bool present = c.file->pe() && c.file->version();
  return existence(k, present);
}

// "field|value": the field contains the value, both without regard to case;
// a missing field contains nothing.
Outcome checkVersionField(Context& c, const Condition& k) {
  const std::size_t bar = k.value.find('|');
  const std::string_view name = k.value.substr(0, bar);
  const std::string_view wanted = bar == std::string_view::npos ? std::string_view() : k.value.substr(bar + 1);
  const PeVersionInfo* version = c.file->version();
  const PeVersionString* field = version ? version->find(name) : nullptr;
  const bool contains = field && containsNoCase(field->value, wanted);
  return outcomeOf(k.suffix == Suffix::Not ? !contains : contains);
}

// "field:data" of the signer certificate (fields as AuthenticodeSignature
// names them), data compared without regard to case; only a signature that
// holds for this file counts.
Outcome checkAuthX509(Context& c, const Condition& k) {
  const std::size_t colon = k.value.find(':');
  if (colon == std::string_view::npos) return c.fail(k, "wants field:data");
  const AuthenticodeSignature* signature = c.file->signature();
  if (!signature->valid) return Outcome::Fail;
  const auto value = signature->field(k.value.substr(0, colon));
  return outcomeOf(value && platform::equalsNoCase(*value, k.value.substr(colon + 1)));
}

// A signature counts only when it holds for this file: one copied from
// another file is none.
Outcome checkCertificateExists(Context& c, const Condition& k) {
  return existence(k, c.file->signature()->valid);
}

}  // namespace kv::rules::advanced
