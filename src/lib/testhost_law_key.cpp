// The law-data public key of the test host. Tests sign law-data files with a
// key pair they make themselves, so the test host (never shipped) reads its
// public key from the PEM file named by CALVEROND_TEST_LAW_PUBLIC_KEY. Without
// the variable it has the key chosen at build time, like the application.
//
// Defined in the test host's own sources, this function takes the place of
// the library's definition, which the linker then does not pull in.
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>

#include "law_data/law_data.h"
#include "law_data/law_public_key.inc"
#include "platform/folders.h"

namespace calverond::law_data {

std::string_view built_in_law_public_key() {
  static std::once_flag once;
  static std::string key;
  std::call_once(once, [] {
    key.assign(kLawPublicKeyPem, sizeof kLawPublicKeyPem - 1);
    const auto path = platform::env_text("CALVEROND_TEST_LAW_PUBLIC_KEY");
    if (!path || path->empty()) return;
    std::ifstream in(*path, std::ios::binary);
    // An unreadable file leaves the test host keyless, as a build without a key.
    key = in ? std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()) : std::string();
  });
  return key;
}

}  // namespace calverond::law_data
