// The key-line lists by what their keys are: hosts, cookie domains, URLs and
// Opera plug-in file names. Each adds its own step after the file is read.
#pragma once

#include <string>
#include <vector>

#include "rules/tvs_list.h"

namespace kv::rules {

// Entries "host=product".
class TTVSHostList : public TTVSFileList {};

// Cookie domains, held without a leading ".".
class TTVSCookieList : public TTVSHostList {
 protected:
  void AfterLoad() override;
};

// Host entries, with those whose key holds an IPv4 address set apart: a
// hosts file cannot redirect an address, so those go to other immunizers.
class TTVSDomainList : public TTVSHostList {
 public:
  const std::vector<std::string>& IPList() const { return FIPList; }
  const std::vector<std::string>& IPUndoList() const { return FIPUndoList; }
  void ClearAll() override;

 protected:
  void AfterLoad() override;

 private:
  std::vector<std::string> FIPList;
  std::vector<std::string> FIPUndoList;
};

// Entries read as "url=product" and held reversed, "product=url"; the line
// is turned at its first "=".
class TTVSURLBlackList : public TTVSFileList {
 public:
  std::string GetEntryKey(std::size_t index) const override;
  std::string GetEntryProduct(std::size_t index) const override;

 protected:
  void AfterLoad() override;
};

// Entries "plug-in file name=product".
class TTVSOperaPluginList : public TTVSFileList {};

// True when `key` contains an IPv4 address anywhere in it.
bool containsIPv4Address(const std::string& key);

}  // namespace kv::rules
