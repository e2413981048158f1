// Adapters of law-data verification: law_key_status and verify_law_data,
// with the public key built into the program.
#include "law_data/law_data.h"
#include "lib/command.h"

namespace calverond::lib {
namespace {

using nlohmann::ordered_json;

constexpr ArgSpec kVerifyArgs[] = {{"content", ArgKind::Text}};

// Keys in ascending order; `message` only when the key is not usable.
Answer key_status(Args&) {
  const law_data::LawKeyStatus s = law_data::law_key_status(law_data::built_in_law_public_key());
  ordered_json j;
  j["configured"] = s.configured;
  j["fingerprint"] = s.fingerprint;
  if (s.message) j["message"] = *s.message;
  return Answer::json(std::move(j));
}

Answer verify(Args& args) {
  auto r = law_data::verify_law_data(law_data::built_in_law_public_key(), args.text(0));
  if (!r) return Answer::error(r.error());
  return Answer::json(ordered_json(std::move(*r)));
}

}  // namespace

extern const CommandSpec kLawKeyStatus{"law_key_status", {}, &key_status};
extern const CommandSpec kVerifyLawData{"verify_law_data", kVerifyArgs, &verify};

}  // namespace calverond::lib
