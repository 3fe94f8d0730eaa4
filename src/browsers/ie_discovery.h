// Internet Explorer: one profile per user whose hive has shell folders,
// located at the user's registry root.
#pragma once

#include "browsers/discovery_context.h"

namespace kv::browsers {

void discoverInternetExplorer(const DiscoveryContext& context);

}  // namespace kv::browsers
