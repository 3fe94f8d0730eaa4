/*
 * Lists the subkey names of the current user's OpenSaveMRU key, one per kind of file.
 */
#include "core/file_dialog_history.h"

namespace kv::core {

std::vector<std::string> fileDialogHistoryKinds(const platform::Registry& registry) {
  return registry.subkeys(platform::RegRoot::CurrentUser, kOpenSaveMruKey);
}

}  // namespace kv::core
