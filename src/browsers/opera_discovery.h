// Opera profiles: folders holding Opera's settings, found in Program Files,
// below each user's application data, in the registry, and in portable
// installations.
#pragma once

#include "browsers/discovery_context.h"

namespace kv::browsers {

void discoverOperaProfiles(const DiscoveryContext& context);
void discoverPortableOpera(const DiscoveryContext& context);

}  // namespace kv::browsers
