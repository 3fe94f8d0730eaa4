// The users of the target whose browsers are searched, each with the
// application-data folders found for them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "browsers/discovery_context.h"
#include "platform/file_ops.h"
#include "platform/windows_target.h"

namespace kv::browsers {

// True for the SIDs of Windows' own service accounts and the default
// user, whose hives hold no browser profiles of a person.
bool isServiceAccount(std::string_view sid);

// The local root beside a roaming one: the first "\Roaming\" (in any
// case) becomes "\Local\"; empty when there is none.
std::string localRootBeside(std::string_view roamingRoot);

// Every user profile of the target but the service accounts, with their
// roots looked up in their hive (shell folders, environment, GDI+ key),
// else guessed from the profile folder ("AppData\Roaming" or, on older
// Windows, "Application Data"). Each step goes to `log`.
std::vector<BrowserUser> browserUsers(const platform::WindowsTarget& target, const platform::FileOps& files,
                                      std::vector<std::string>& log);

}  // namespace kv::browsers
