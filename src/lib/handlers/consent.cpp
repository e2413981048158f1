// Adapters of the terms-of-use consent: get_eula_status and
// record_eula_consent, with the terms text built into the program.
#include <chrono>

#include "consent.h"
#include "lib/command.h"
#include "shell/context.h"

namespace calverond::lib {
namespace {

using nlohmann::ordered_json;

constexpr ArgSpec kStatusArgs[] = {handle_arg()};
// Position in this list is the index the body uses: the handle takes 0, so record reads the hash
// with text(1). Change both together.
constexpr ArgSpec kRecordArgs[] = {handle_arg(), {"termsSha256", ArgKind::Text}};

Answer status(Args& args) {
  const EulaStatus s = get_eula_status(args.app().app_data_dir(), embedded_terms_text());
  ordered_json j;
  j["needed"] = s.needed;
  j["reason"] = s.reason;
  j["terms_text"] = s.terms_text;
  j["terms_sha256"] = s.terms_sha256;
  // The key is written even without a consent time, as null, so the record keeps the same five
  // keys.
  j["agreed_at"] = s.agreed_at ? ordered_json(*s.agreed_at) : ordered_json(nullptr);
  return Answer::json(std::move(j));
}

// The built-in terms text is passed along with the caller's hash, and the app's configured version
// with the current time; a failure becomes the call's error text.
Answer record(Args& args) {
  auto r = record_eula_consent(args.app().app_data_dir(), embedded_terms_text(), args.text(1),
                               std::chrono::system_clock::now(), args.app().context().config.version);
  if (!r) return Answer::error(r.error());
  return Answer::json(ordered_json(std::move(*r)));
}

}  // namespace

extern const CommandSpec kGetEulaStatus{"get_eula_status", kStatusArgs, &status};
extern const CommandSpec kRecordEulaConsent{"record_eula_consent", kRecordArgs, &record};

}  // namespace calverond::lib
