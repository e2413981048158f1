#include "law_data/law_data.h"

// Generated at configure time from the PEM file named by the cache option
// CALVEROND_LAW_PUBLIC_KEY; defines kLawPublicKeyPem (empty without a key).
#include "law_data/law_public_key.inc"

namespace calverond::law_data {

std::string_view built_in_law_public_key() { return std::string_view(kLawPublicKeyPem, sizeof kLawPublicKeyPem - 1); }

}  // namespace calverond::law_data
