#include "platform/private_registry.h"

#include "platform/hive_create.h"

namespace kv::platform {
namespace fs = std::filesystem;

namespace {
constexpr const char* kHiveFile = "Product key.hive";
constexpr const char* kUserHalf = "CurrentUser";
constexpr const char* kMachineHalf = "LocalMachine";
// The HKU name under which the private user half is mounted.
constexpr const char* kPrivateUser = "TarvexKnV-Private";
}  // namespace

std::unique_ptr<Registry> openPrivateRegistry(const fs::path& dataFolder) {
  fs::create_directories(dataFolder);
  const fs::path file = dataFolder / kHiveFile;
  if (!fs::exists(file)) createEmptyHive(file, "TarvexKnV");
  // The program's own settings need no safety copy before each run's writes.
  auto hive = std::make_shared<HiveFile>(file, fs::path());
  auto reg = std::make_unique<Registry>();
  // The user half is a whole user key, the machine half the machine's
  // SOFTWARE, so keys of the company's former name and the hive manager's
  // key live beside the product key.
  reg->mount(hive, std::string("HKU\\") + kPrivateUser, kUserHalf);
  reg->mount(hive, "HKLM\\SOFTWARE", kMachineHalf);
  reg->setCurrentUser(kPrivateUser);
  hive->createKey({kUserHalf});
  hive->createKey({kMachineHalf});
  return reg;
}

}  // namespace kv::platform
