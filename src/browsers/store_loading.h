// Fills a profile's stores from the browser's files, for the store formats
// read so far: Internet Explorer's URL cache indexes and favorites, the
// SQLite stores of Firefox and the Chromium family, the Mozilla family's
// prefs.js, cookies.txt and bookmarks.html, and Opera's cookie file, cache
// index, history, hotlist and home page. A store whose file is missing
// stays empty; a store that cannot be read keeps what was read before the
// fault, and the fault is noted.
#pragma once

#include <string>
#include <vector>

#include "browsers/browser_types.h"
#include "browsers/target_time_zone.h"
#include "platform/file_ops.h"

namespace kv::browsers {

// Reads the profile's stores anew; `faults` gets one line per store that
// could not be read, naming it and why.
void loadStores(const platform::FileOps& files, const TargetTimeZone& zone, TBrowserProfile& profile,
                std::vector<std::string>& faults);

}  // namespace kv::browsers
