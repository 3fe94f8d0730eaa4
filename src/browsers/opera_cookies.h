// The Opera cookie file (cookies4.dat): a tree of domains, one label of the
// host name each, holding their settings, their cookies, their path records
// (each with its own cookies) and their sub-domains. Records stay in file
// order with their bytes as read, so cookies keep their paths and an
// unchanged tree writes back the file that was read.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "browsers/opera_records.h"

namespace kv::browsers {

namespace o4cookie {
// Domain fields.
inline constexpr std::uint8_t kDomain = 0x01;
inline constexpr std::uint8_t kPath = 0x02;
inline constexpr std::uint8_t kCookie = 0x03;
inline constexpr std::uint8_t kPathName = 0x1D;
inline constexpr std::uint8_t kDomainName = 0x1E;
inline constexpr std::uint8_t kFirstSetting = 0x1F;
inline constexpr std::uint8_t kFurtherSetting = 0x21;
inline constexpr std::uint8_t kSecondSetting = 0x25;
inline constexpr std::uint8_t kKeptSetting = 0x26;
inline constexpr std::uint8_t kEndOfDomain = 0x84;
inline constexpr std::uint8_t kEndOfPath = 0x85;
// Cookie fields.
inline constexpr std::uint8_t kName = 0x10;
inline constexpr std::uint8_t kValue = 0x11;
inline constexpr std::uint8_t kExpires = 0x12;
inline constexpr std::uint8_t kLastUsed = 0x13;
}  // namespace o4cookie

class TO4Cookie {
 public:
  O4Fields& fields() { return fields_; }
  const O4Fields& fields() const { return fields_; }

  std::string name() const { return fields_.text(o4cookie::kName); }
  std::string value() const { return fields_.text(o4cookie::kValue); }
  // Unix times in seconds; only the low 32 bits count.
  std::uint32_t expires() const;
  std::uint32_t lastUsed() const;

 private:
  O4Fields fields_;
};

class TO4Path;
class TO4Domain;

// A standalone end-of-path flag in a domain, kept where it stood.
struct TO4PathEnd {};

using TO4Item =
    std::variant<TO4Cookie, std::unique_ptr<TO4Path>, std::unique_ptr<TO4Domain>, TO4PathEnd>;

// A cookie with the path records it sits in ("" for the domain's own,
// "a/b" for path "b" inside path "a").
struct TO4CookieRef {
  TO4Cookie* cookie = nullptr;
  std::string path;
};

class TO4Path {
 public:
  O4Fields& fields() { return fields_; }
  const O4Fields& fields() const { return fields_; }
  std::string name() const { return fields_.text(o4cookie::kPathName); }
  std::vector<TO4Item>& items() { return items_; }
  const std::vector<TO4Item>& items() const { return items_; }

 private:
  O4Fields fields_;
  std::vector<TO4Item> items_;
};

// The root and every domain: a list of domains among other items.
class TO4Domains {
 public:
  TO4Domains() = default;
  TO4Domains(TO4Domains&&) = default;
  TO4Domains& operator=(TO4Domains&&) = default;
  virtual ~TO4Domains() = default;

  std::size_t domainCount() const;
  TO4Domain& domain(std::size_t index);
  const TO4Domain& domain(std::size_t index) const;
  // A new domain with just its name, after everything else.
  TO4Domain& addDomain(std::string_view name);
  // Removes the domain with everything below it.
  void removeDomain(std::size_t index);

  std::vector<TO4Item>& items() { return items_; }
  const std::vector<TO4Item>& items() const { return items_; }

 protected:
  virtual TO4Domain* asDomain() { return nullptr; }

 private:
  std::vector<TO4Item> items_;
};

class TO4Domain : public TO4Domains {
 public:
  explicit TO4Domain(TO4Domain* parent) : parent_(parent) {}

  O4Fields& fields() { return fields_; }
  const O4Fields& fields() const { return fields_; }
  std::string name() const { return fields_.text(o4cookie::kDomainName); }
  // The labels from this one up to the top level, joined by dots.
  std::string fullName() const;
  TO4Domain* parent() const { return parent_; }

  // The cookies of this domain and of its paths, in file order.
  std::vector<TO4CookieRef> cookies();
  // The names of its path records (nested ones as "a/b"), in file order.
  std::vector<std::string> pathNames() const;
  // Removes the cookie from this domain or its paths; false when it is not
  // one of them.
  bool removeCookie(const TO4Cookie* cookie);

 protected:
  TO4Domain* asDomain() override { return this; }

 private:
  TO4Domain* parent_;
  O4Fields fields_;
};

class TO4CookieRoot : public TO4Domains {
 public:
  // An empty tree of a new file.
  TO4CookieRoot() = default;

  // Reads the whole file. A wrong header leaves the tree empty; a record
  // that is unknown, cut short or nested too deep ends the reading there.
  static TO4CookieRoot parse(std::span<const std::uint8_t> bytes);

  bool recognised() const { return recognised_; }
  // Whether the file was read to its end without a fault; only then can it
  // be written back without losing what was not understood.
  bool complete() const { return complete_; }
  std::uint32_t appVersion() const { return appVersion_; }
  // 8 for files of the version with wide stamps, else 4.
  std::size_t stampWidth() const;

  // The file's bytes; nullopt when the tree was not read completely or a
  // record outgrows its two-byte length.
  std::optional<std::vector<std::uint8_t>> serialize() const;

 private:
  bool recognised_ = true;
  bool complete_ = true;
  bool finalEnd_ = true;
  std::uint32_t appVersion_ = kO4CookieVersion;
};

}  // namespace kv::browsers
