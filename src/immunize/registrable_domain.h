// Where Internet Explorer's zone map keeps a domain: under the registrable
// domain, with the labels before it as a subkey.
#pragma once

#include <string>
#include <string_view>

namespace kv::immunize {

// "ads.tracker.example.com" -> "example.com\ads.tracker"; "news.bbc.co.uk"
// -> "bbc.co.uk\news"; a domain with no labels to spare stays whole. The
// second-level suffixes "co.uk", "co.jp", "ne.jp" and "org.uk" keep three
// labels, any other domain two.
std::string zoneMapPath(std::string_view domain);

}  // namespace kv::immunize
