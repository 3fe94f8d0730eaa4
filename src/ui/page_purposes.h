// The line under each page's title that says what the page is for.
#pragma once

#include <string_view>

namespace kv::ui {

// Empty for a page name it does not know.
std::string_view pagePurpose(std::string_view pageName);

}  // namespace kv::ui
