// Adapters of the Shift_JIS commands: encode_shift_jis and shift_jis_issues.
#include "shift_jis.h"
#include "lib/command.h"

namespace calverond::lib {
namespace {

constexpr ArgSpec kEncodeArgs[] = {{"text", ArgKind::Text}, {"allowLossy", ArgKind::Flag}};
constexpr ArgSpec kIssuesArgs[] = {{"cells", ArgKind::TextList}};

Answer encode(Args& args) {
  // Positions follow kEncodeArgs, so index 1 is allowLossy.
  auto r = encode_shift_jis(args.text(0), args.flag(1));
  if (!r) return Answer::error(r.error());
  // The encoded result is copied element by element into unsigned bytes; a failure has already
  // left above.
  return Answer::byte_array(std::vector<std::uint8_t>(r->begin(), r->end()));
}

Answer issues(Args& args) {
  auto r = shift_jis_issues(args.texts(0));
  if (!r) return Answer::error(r.error());
  return Answer::json(nlohmann::ordered_json(*r));
}

}  // namespace

// A const at namespace scope is local to its file unless marked extern, which lets other files
// refer to these specs.
extern const CommandSpec kEncodeShiftJis{"encode_shift_jis", kEncodeArgs, &encode};
extern const CommandSpec kShiftJisIssues{"shift_jis_issues", kIssuesArgs, &issues};

}  // namespace calverond::lib
