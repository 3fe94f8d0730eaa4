// Profiles of the Chromium family (Chrome, Edge, Brave): each user's
// "<local application data>\<maker>\<browser>\User Data\<profile>\".
#pragma once

#include "browsers/discovery_context.h"

namespace kv::browsers {

void discoverChromiumProfiles(const DiscoveryContext& context);

}  // namespace kv::browsers
