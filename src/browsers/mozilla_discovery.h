// Profiles of the Mozilla family (Firefox, Mozilla, Netscape, K-Meleon and
// the others), found through each user's profile lists (profiles.ini) and
// client registry files (registry.dat), and portable Firefox installations.
#pragma once

#include "browsers/discovery_context.h"

namespace kv::browsers {

void discoverMozillaProfiles(const DiscoveryContext& context);
void discoverPortableFirefox(const DiscoveryContext& context);

// The installation folders a portable-support value lists, one a line
// (a multi-string, or a string with line breaks).
std::vector<std::string> portableFolders(const platform::Registry& registry, std::string_view valueName);

}  // namespace kv::browsers
