/*
 * Implements the Winsock provider list. Refresh reads the catalogues through readWinsockCatalog,
 * numbers each provider within its own catalogue, resolves its caption and attaches the database
 * record found by provider GUID. Items then use that record to judge harmlessness and to add
 * database lines to their report entry.
 */
#include "tools/winsock_list.h"

#include <cstdio>

#include "scan/winsock_catalog.h"
#include "tools/resource_caption.h"

namespace kv::tools {

bool TLSPItem::IsHarmless() const {
  // A database match decides on its own: a known provider not marked legitimate is not harmless,
  // whatever the base rule would say.
  if (DBInfo) return DBInfo->FLegitStatus == rules::lspLegitimate;
  return TSystemLogItem::IsHarmless();
}

std::string TLSPItem::CompleteFilename(const TargetFiles& files) const {
  return ItemFileResolver(files).ResolveItemFile(Filename, RegistryKey);
}

void TLSPItem::SnapshotFields(std::vector<std::string>& out) const {
  out.push_back(GUIDString);
  out.push_back(Description);
}

void TLSPItem::ReportLines(std::vector<std::string>& out, TargetFiles&) const {
  char number[16];
  // "%2d" pads positions below 10 to two columns so the headings line up; position 3, for example,
  // prints as " 3".
  std::snprintf(number, sizeof number, "%2d", IntID);
  out.push_back(std::string(DriverType == TDriverType::dtProtocol ? "Protocol " : "Namespace Provider ") + number +
                (Catalog64 ? " (64-bit)" : "") + ": " + Description);
  out.push_back("        GUID: " + GUIDString);
  out.push_back("    Filename: " + Filename);
  if (DBInfo) {
    out.push_back(" Description: " + DBInfo->FDescription);
    out.push_back(" DB filename: " + DBInfo->FFilename);
    out.push_back(" DB protocol: " + DBInfo->FProtocol);
  }
  out.emplace_back();
}

std::size_t TLSPList::Refresh() {
  Clear();
  const platform::WindowsTarget& target = files_.target();
  const scan::RegistryLocation parameters{platform::RegRoot::LocalMachine, std::string(kWinsockParameters),
                                          platform::RegView::View32};
  ItemFileResolver resolver(files_);
  // Positions count within each of the four catalogues.
  int positions[2][2] = {};
  for (scan::WinsockProvider& provider :
       scan::readWinsockCatalog(target.registry(), parameters, target.ansiCodePage())) {
    auto item = std::make_unique<TLSPItem>();
    item->DriverType = provider.nameSpace ? TDriverType::dtNSProvider : TDriverType::dtProtocol;
    item->Catalog64 = provider.catalog64;
    // Positions are indexed by [name space][64-bit]. The third protocol of the 64-bit catalogue
    // gets 2, however many name-space or 32-bit providers came before it.
    item->IntID = positions[provider.nameSpace][provider.catalog64]++;
    item->Description = ResolveCaption(provider.name, resolver, files_);
    item->GUIDString = std::move(provider.providerId);
    item->Filename = std::move(provider.libraryPath);
    // Rebuilds the entry's own key path; a 64-bit protocol, for example, ends in
    // "Protocol_Catalog9\Catalog_Entries64\" followed by its entry key. CompleteFilename resolves
    // the library against this key.
    item->RegistryKey = std::string(kWinsockParameters) +
                        (provider.nameSpace ? "\\NameSpace_Catalog5\\Catalog_Entries"
                                            : "\\Protocol_Catalog9\\Catalog_Entries") +
                        (provider.catalog64 ? "64\\" : "\\") + provider.entryKey;
    // Without a database no provider has a record, so IsHarmless falls back to the base rule and
    // the report has no database lines.
    item->DBInfo = database_ ? database_->Find(item->GUIDString) : nullptr;
    AddItem(std::move(item));
  }
  return Count();
}

}  // namespace kv::tools
