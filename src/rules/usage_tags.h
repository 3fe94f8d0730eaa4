// Usage tags: the tokens that classify a result ("<$REG_BHO>",
// "<$FILE_DATA>"), shown to the user as their display texts.
#pragma once

#include <string>
#include <string_view>

namespace kv::rules {

// `tagText` with every known tag replaced, without regard to case, by its
// display text; other tokens ("<$WINSOCK>") stay as written.
std::string usageText(std::string_view tagText);

}  // namespace kv::rules
