// The advanced-check component: advanced parameter lists judged by the
// core's own code, MD5 digests of host files with a cache of those asked
// for. Its environment is empty: the target's variables are read by the
// core from the target's hives, never from the host's environment.
#include <openssl/evp.h>

#include <cstdint>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "component_strings.h"
#include "rules/component_services.h"
#include "rules/hex_text.h"

namespace {

constexpr std::size_t kMaxCachedDigests = 4096;
constexpr std::size_t kDigestBlock = 64 * 1024;

std::mutex cacheLock;
std::vector<std::string> digestCache;  // "path=MD5"
void* messageOwner = nullptr;

// Upper-case MD5 of a host file; empty when it cannot be read.
std::string fileMd5(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  if (!ctx) return {};
  std::vector<char> block(kDigestBlock);
  bool ok = EVP_DigestInit_ex(ctx, EVP_md5(), nullptr) == 1;
  while (ok && in) {
    in.read(block.data(), static_cast<std::streamsize>(block.size()));
    ok = EVP_DigestUpdate(ctx, block.data(), static_cast<std::size_t>(in.gcount())) == 1;
  }
  std::uint8_t digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  ok = ok && !in.bad() && EVP_DigestFinal_ex(ctx, digest, &length) == 1;
  EVP_MD_CTX_free(ctx);
  return ok ? kv::rules::upperHex({digest, length}) : std::string();
}

}  // namespace

KV_COMPONENT_EXPORT int AdvancedCheck(const char* path, const char* parameters) {
  return kv::rules::advancedParametersPass(path ? path : "", parameters ? parameters : "") ? 1 : 0;
}

KV_COMPONENT_EXPORT int AdvancedCheckEx(const char* path, const char* parameters, int) {
  return AdvancedCheck(path, parameters);
}

KV_COMPONENT_EXPORT int GetEnvironmentSize() { return 0; }

KV_COMPONENT_EXPORT int GetEnvironmentText(char* buffer, int size) {
  if (!buffer || size < 1) return 0;
  buffer[0] = '\0';
  return 1;
}

KV_COMPONENT_EXPORT void SetMBoxHandle(void* handle) { messageOwner = handle; }

KV_COMPONENT_EXPORT char* GetFileMD5(const char* path) {
  if (!path) return nullptr;
  const std::string digest = fileMd5(path);
  if (digest.empty()) return nullptr;
  {
    std::lock_guard<std::mutex> guard(cacheLock);
    if (digestCache.size() < kMaxCachedDigests) digestCache.push_back(std::string(path) + "=" + digest);
  }
  return kv::components::newString(digest);
}

KV_COMPONENT_EXPORT int GetMD5CacheCount() {
  std::lock_guard<std::mutex> guard(cacheLock);
  return static_cast<int>(digestCache.size());
}

KV_COMPONENT_EXPORT char* GetMD5CacheItem(int index) {
  std::lock_guard<std::mutex> guard(cacheLock);
  if (index < 0 || static_cast<std::size_t>(index) >= digestCache.size()) return nullptr;
  return kv::components::newString(digestCache[static_cast<std::size_t>(index)]);
}
