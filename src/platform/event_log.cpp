#include "platform/event_log.h"

#include <syslog.h>

#include <string>

namespace kv::platform {

void writeErrorEvent(std::string_view source, std::string_view text) {
  // openlog keeps the pointer to the name until closelog.
  const std::string name(source);
  const std::string entry(text);
  ::openlog(name.c_str(), LOG_PID, LOG_USER);
  ::syslog(LOG_ERR, "%s", entry.c_str());
  ::closelog();
}

}  // namespace kv::platform
