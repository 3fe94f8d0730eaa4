/*
 * Downloads one URL with libcurl and hands the body to a sink: fetchText collects it into a
 * string, and fetchFile streams it into a file. fetch sets protocol, redirect, time and proxy
 * limits. onData counts bytes against the limit before passing each chunk on. Afterwards the
 * outcome is turned into an UpdateError with the matching exit.
 */
#include "update/http_fetch.h"

#include <curl/curl.h>

#include <fstream>
#include <functional>
#include <memory>
#include <mutex>

#include "update/update_error.h"

namespace kv::update {
namespace {

using Sink = std::function<bool(const char* data, std::size_t size)>;

struct Transfer {
  Sink sink;
  std::uint64_t received = 0;
  std::uint64_t maxBytes = 0;
  bool tooLong = false;
};

// libcurl passes an element size of 1, so the third argument is the byte count. Returning anything
// else makes curl stop with CURLE_WRITE_ERROR. The total is counted before the check: with
// maxBytes 100 and chunks of 60 and 50, the first chunk reaches the sink and the second stops the
// transfer at 110.
std::size_t onData(char* data, std::size_t, std::size_t size, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  transfer.received += size;
  if (transfer.received > transfer.maxBytes) {
    transfer.tooLong = true;
    return 0;
  }
  return transfer.sink(data, size) ? size : 0;
}

void initialiseOnce() {
  static std::once_flag once;
  // curl_global_init must run once before any handle is made and must not run from several threads
  // at once; call_once covers both.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

void setProxy(CURL* curl, const ProxySettings& proxy) {
  if (!proxy.enabled()) {
    // An empty proxy also turns off the environment's proxy variables.
    curl_easy_setopt(curl, CURLOPT_PROXY, "");
    return;
  }
  const std::string address = "http://" + proxy.host + ":" + (proxy.port.empty() ? "8080" : proxy.port);
  curl_easy_setopt(curl, CURLOPT_PROXY, address.c_str());
  // An empty no-proxy list sends every host through the proxy, whatever the environment's no_proxy
  // says.
  curl_easy_setopt(curl, CURLOPT_NOPROXY, "");
  if (proxy.useLogin) {
    curl_easy_setopt(curl, CURLOPT_PROXYUSERNAME, proxy.user.c_str());
    curl_easy_setopt(curl, CURLOPT_PROXYPASSWORD, proxy.password.c_str());
    curl_easy_setopt(curl, CURLOPT_PROXYAUTH, CURLAUTH_ANY);
  }
}

void fetch(std::string_view url, const FetchOptions& options, std::uint64_t maxBytes, UpdateExit tooLong, Sink sink) {
  initialiseOnce();
  const std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) throw UpdateError(kUpdateUnreachable, "cannot start a download");
  const std::string address(url);
  Transfer transfer{std::move(sink), 0, maxBytes, false};
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, address.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
  // No signals for timeouts, as libcurl requires when used from several threads.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, options.connectSeconds);
  curl_easy_setopt(c, CURLOPT_TIMEOUT, options.totalSeconds);
  // Less than 1 byte per second for stallSeconds ends the transfer as timed out.
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, options.stallSeconds);
  curl_easy_setopt(c, CURLOPT_USERAGENT, "KVUpdate");
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, onData);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
  setProxy(c, options.proxy);

  const CURLcode result = curl_easy_perform(c);
  long status = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  // Checked before the curl code, because stopping at the limit also shows up as
  // CURLE_WRITE_ERROR.
  if (transfer.tooLong)
    throw UpdateError(tooLong, address + ": the answer is longer than " + std::to_string(maxBytes) + " bytes");
  if (result == CURLE_OPERATION_TIMEDOUT)
    throw UpdateError(kUpdateTimedOut, address + ": timed out: " + curl_easy_strerror(result));
  if (result == CURLE_WRITE_ERROR) throw UpdateError(kUpdateInstallFailed, address + ": cannot store the answer");
  if (result != CURLE_OK) throw UpdateError(kUpdateUnreachable, address + ": " + curl_easy_strerror(result));
  if (status < 200 || status > 299)
    throw UpdateError(kUpdateHttpStatus, address + ": the server answered " + std::to_string(status));
}

}  // namespace

std::string fetchText(std::string_view url, const FetchOptions& options, std::uint64_t maxBytes, UpdateExit tooLong) {
  std::string body;
  fetch(url, options, maxBytes, tooLong, [&body](const char* data, std::size_t size) {
    body.append(data, size);
    return true;
  });
  return body;
}

void fetchFile(std::string_view url, const FetchOptions& options, std::uint64_t maxBytes, UpdateExit tooLong,
               const std::filesystem::path& file) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!out) throw UpdateError(kUpdateInstallFailed, "cannot write " + file.string());
  fetch(url, options, maxBytes, tooLong, [&out](const char* data, std::size_t size) {
    out.write(data, static_cast<std::streamsize>(size));
    // A failed write returns false, which ends the transfer with a write error.
    return static_cast<bool>(out);
  });
  // Closing flushes what is left, so a write error may only show here.
  out.close();
  if (!out) throw UpdateError(kUpdateInstallFailed, "cannot write " + file.string());
}

std::string siblingUrl(std::string_view url, std::string_view name) {
  const auto cut = url.find_first_of("?#");
  const std::string_view path = url.substr(0, cut);
  return std::string(path.substr(0, path.rfind('/') + 1)) + std::string(name);
}

}  // namespace kv::update
