/*
 * Replaces the usage tags in a text with their display texts from a fixed table of tag names.
 * usageText scans for each "<$" and the next ">", and findTag looks up the name between them
 * without regard to case. A known token is swapped whole for its text; otherwise only the "<$" is
 * copied and the scan carries on just after it.
 */
#include "rules/usage_tags.h"

#include <algorithm>
#include <array>

#include "rules/ansi_case.h"

namespace kv::rules {
namespace {

// One table row: the tag name without its "<$" and ">", and the text shown in its place.
struct UsageTag {
  std::string_view name;
  std::string_view text;
};

// FILE_UNINSTALLER stands twice; the first row answers.
constexpr std::array<UsageTag, 75> kUsageTags = {{
    {"REG_CLASSID", "Class ID"},
    {"REG_INTERFACE", "Interface"},
    {"REG_TYPELIB", "Type library"},
    {"REG_ROOTCLASS", "Root class"},
    {"REG_BHO", "Browser helper object"},
    {"REG_DPF", "Code storage database"},
    {"REG_IEEXTENSION", "IE extension"},
    {"REG_IEMENUEXT", "IE menu extension"},
    {"REG_IETOOLBAR", "IE toolbar"},
    {"REG_EXPLORERBAR", "Explorer toolbar"},
    {"REG_SETTINGS", "Settings"},
    {"REG_GLOBALSETTINGS", "Global settings"},
    {"REG_USERSETTINGS", "User settings"},
    {"REG_ACTIVEXSETTINGS", "ActiveX settings"},
    {"REG_IESEARCHHOOK", "Search hook"},
    {"REG_RASPROFILE", "RAS profile"},
    {"REG_APPID", "Application ID"},
    {"REG_FILEEXTENSION", "File extension"},
    {"REG_AUTORUN", "Autorun settings"},
    {"REG_UNINSTALL", "Uninstall settings"},
    {"REG_MODULEUSAGE", "Module usage"},
    {"REG_SHAREDDLL", "Shared DLL"},
    {"REG_IESEARCHURL", "IE Search URL"},
    {"REG_IESEARCHBAR", "IE Search bar"},
    {"REG_IESEARCHPAGE", "IE Search page"},
    {"REG_IESTARTPAGE", "IE start page"},
    {"REG_IEDEFAULTPAGE", "IE default page"},
    {"REG_TCPHIJACK", "TCP/IP hijack"},
    {"REG_PROTOCOLFILTER", "Protocol filter"},
    {"REG_SERVICE", "System Service"},
    {"FILE_LIBRARY", "Library"},
    {"FILE_DATA", "Data"},
    {"FILE_EXE", "Executable"},
    {"FILE_AD", "Advertisement"},
    {"FILE_INSTSTUB", "Installer stub"},
    {"FILE_INSTALLER", "Installer"},
    {"FILE_UNINSTALLER", "Uninstaller"},
    {"FILE_WEBPAGE", "Web page"},
    {"FILE_TEXT", "Text file"},
    {"FILE_SYSTEM", "System file"},
    {"FILE_SOUND", "Sound file"},
    {"FILE_DPF", "Downloaded program file"},
    {"FILE_HELP", "Help file"},
    {"FILE_DIALEREXE", "Dialer executable"},
    {"FILE_BADBOOKMARK", "Bad Favorite"},
    {"FILE_TEMP", "Temporary file"},
    {"FILE_LINK", "Link"},
    {"FILE_PICTURE", "Picture"},
    {"FILE_LOG", "Log file"},
    {"FILE_PROG", "Program file"},
    {"FILE_AUTOSTART", "Autostart file"},
    {"FILE_UNINSTALLER", "Uninstaller"},
    {"FILE_DESKTOPLINK", "Desktop link"},
    {"FILE_GROUPENTRY", "Program group entry"},
    {"FILE_STARTMENUITEM", "Start menu item"},
    {"FILE_QUICKLAUNCH", "Quicklaunch icon"},
    {"FILE_CONFIGURATION", "Configuration file"},
    {"FILE_SERVICE", "Service executable"},
    {"FILE_ADS", "Alternate data stream"},
    {"DIR_PROG", "Program directory"},
    {"DIR_DOWNLOAD", "Download directory"},
    {"DIR_PROGGROUP", "Program group"},
    {"DIR_TEMP", "Temporary folder"},
    {"DIR_PERSONAL", "Personal files folder"},
    {"DIR_APPDATA", "Application data folder"},
    {"DIR_COMMON_APPDATA", "Common application data folder"},
    {"DIR_COMMON_DOCS", "Common documents folder"},
    {"DIR_COMMON_FILES", "Common files folder"},
    {"BROWSER_TRACKINGCOOKIE", "Tracking cookie"},
    {"BROWSER_COOKIE", "Cookie"},
    {"BROWSER_CACHE", "Cache entry"},
    {"BROWSER_BOOKMARK", "Bookmark"},
    {"BROWSER_BOOKMARKGROUP", "Bookmark group"},
    {"BROWSER_PAGE", "Page"},
    {"API_WINSOCK", "Winsock"},
}};

// Linear search in table order, so when two rows have the same name the earlier one wins.
const UsageTag* findTag(std::string_view name) {
  const auto found = std::find_if(kUsageTags.begin(), kUsageTags.end(),
                                  [&](const UsageTag& tag) { return equalsAnsiNoCase(tag.name, name); });
  return found != kUsageTags.end() ? &*found : nullptr;
}

}  // namespace

std::string usageText(std::string_view tagText) {
  std::string out;
  std::size_t pos = 0;
  while (pos < tagText.size()) {
    const std::size_t open = tagText.find("<$", pos);
    // When no "<$" is left, open is npos, and close is set to npos as well, which ends the loop.
    const std::size_t close = open == std::string_view::npos ? open : tagText.find('>', open);
    // Without a closing ">", the rest of the text, including an unmatched "<$", is copied
    // unchanged after the loop.
    if (close == std::string_view::npos) break;
    // The name is everything between "<$" and the first ">" after it, so "<$X <$REG_BHO>" first
    // tries "X <$REG_BHO", which is unknown. The scan then restarts at "X", finds "<$REG_BHO>" and
    // gives "<$X Browser helper object".
    const UsageTag* tag = findTag(tagText.substr(open + 2, close - open - 2));
    // An unknown token is copied up to its "<$" only: a known tag may start inside it.
    const std::size_t next = tag ? close + 1 : open + 2;
    // Text between the previous token and this "<$" is copied as it stands.
    out.append(tagText.substr(pos, open - pos));
    out += tag ? tag->text : tagText.substr(open, 2);
    pos = next;
  }
  // The tail after the last replaced or skipped token; for a text with no "<$" this is the whole
  // input.
  out.append(tagText.substr(pos));
  return out;
}

}  // namespace kv::rules
