// The advanced-check component: advanced parameter lists judged on the
// target's files, named by their Windows paths over the drive map the
// program hands it, and the environment those lists keep for a scan.
//
// The program calls, right after loading: SetDriveMap (one "C:/host/folder"
// line per mapped drive), SetTargetFacts ("WindowsVersion=6.1.7601" and
// "IEVersion=8.0.7601.17514" lines) and SetLogSink (a function that takes
// each log line). Until then no drive is mapped and nothing is logged.
#include <mutex>
#include <string>
#include <vector>

#include "component_strings.h"
#include "platform/drive_map.h"
#include "platform/file_ops.h"
#include "rules/advanced_check.h"

namespace {

constexpr std::size_t kMaxCachedDigests = 4096;

using LogSinkFn = void (*)(const char* line);

// The scan thread checks while the main thread may still set things up.
std::mutex lock;
kv::rules::AdvancedChecker checker;
std::vector<std::string> digestCache;  // "path=MD5"
void* messageOwner = nullptr;

}  // namespace

KV_COMPONENT_EXPORT int SetDriveMap(const char* text) {
  if (!text) return 0;
  std::lock_guard<std::mutex> guard(lock);
  checker.setDriveMap(kv::platform::parseDriveMapText(text));
  return 1;
}

KV_COMPONENT_EXPORT int SetTargetFacts(const char* text) {
  if (!text) return 0;
  std::lock_guard<std::mutex> guard(lock);
  checker.setTargetFacts(kv::rules::parseTargetFacts(text));
  return 1;
}

KV_COMPONENT_EXPORT void SetLogSink(LogSinkFn sink) {
  std::lock_guard<std::mutex> guard(lock);
  if (!sink) {
    checker.setLogSink({});
    return;
  }
  checker.setLogSink([sink](std::string_view line) { sink(std::string(line).c_str()); });
}

KV_COMPONENT_EXPORT int AdvancedCheck(const char* path, const char* parameters) {
  std::lock_guard<std::mutex> guard(lock);
  return checker.check(path ? path : "", parameters ? parameters : "") ? 1 : 0;
}

KV_COMPONENT_EXPORT int AdvancedCheckEx(const char* path, const char* parameters, int) {
  return AdvancedCheck(path, parameters);
}

KV_COMPONENT_EXPORT int GetEnvironmentSize() {
  std::lock_guard<std::mutex> guard(lock);
  return static_cast<int>(checker.environment().text().size());
}

// Fills `buffer` (`size` bytes with the terminating zero); 0 when the text
// does not fit.
KV_COMPONENT_EXPORT int GetEnvironmentText(char* buffer, int size) {
  if (!buffer || size < 1) return 0;
  std::lock_guard<std::mutex> guard(lock);
  const std::string text = checker.environment().text();
  if (text.size() + 1 > static_cast<std::size_t>(size)) return 0;
  text.copy(buffer, text.size());
  buffer[text.size()] = '\0';
  return 1;
}

KV_COMPONENT_EXPORT void SetMBoxHandle(void* handle) {
  std::lock_guard<std::mutex> guard(lock);
  messageOwner = handle;
}

// The MD5 of a target file named by its Windows path; null when it cannot
// be read. Free the answer with FreeString.
KV_COMPONENT_EXPORT char* GetFileMD5(const char* path) {
  if (!path) return nullptr;
  std::lock_guard<std::mutex> guard(lock);
  const kv::platform::FileOps files(checker.drives());
  const auto digest = kv::rules::fileMd5(files, path);
  if (!digest) return nullptr;
  if (digestCache.size() < kMaxCachedDigests) digestCache.push_back(std::string(path) + "=" + *digest);
  return kv::components::newString(*digest);
}

KV_COMPONENT_EXPORT int GetMD5CacheCount() {
  std::lock_guard<std::mutex> guard(lock);
  return static_cast<int>(digestCache.size());
}

KV_COMPONENT_EXPORT char* GetMD5CacheItem(int index) {
  std::lock_guard<std::mutex> guard(lock);
  if (index < 0 || static_cast<std::size_t>(index) >= digestCache.size()) return nullptr;
  return kv::components::newString(digestCache[static_cast<std::size_t>(index)]);
}
