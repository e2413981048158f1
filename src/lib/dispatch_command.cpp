/*
 * Looks up a call's command by name, decodes its arguments, runs its body and sends the resulting
 * Answer through the call's responder. Synchronous commands finish all of this before
 * dispatch_command returns; asynchronous ones move the payload and headers into a runtime task,
 * which decodes and replies later. When decoding fails, its error text is the reply and the body
 * does not run.
 */
#include <charconv>
#include <utility>

#include "lib/command.h"

namespace calverond::lib {

const CommandSpec* find_command(std::string_view name) {
  for (const CommandSpec* spec : command_table())
    if (spec->name == name) return spec;
  return nullptr;
}

void send_answer(shell::Responder& responder, Answer answer) {
  switch (answer.kind()) {
    case Answer::Kind::Null:
      responder.ok_json("null");
      return;
    case Answer::Kind::Json:
      // dump() throws on a string that is not valid UTF-8; caught here, it still gives the caller
      // an error reply.
      try {
        responder.ok_json(answer.json_value().dump());
      } catch (const std::exception& ex) {
        responder.error_text(std::string("JSON error: ") + ex.what());
      }
      return;
    case Answer::Kind::JsonText:
      responder.ok_json(std::move(answer.json_text()));
      return;
    case Answer::Kind::RawBytes:
      responder.ok_bytes(std::move(answer.bytes()));
      return;
    case Answer::Kind::ByteArray: {
      const auto& bytes = std::as_const(answer).bytes();
      std::string out;
      // Room for three digits and a comma per byte plus two brackets: the bytes 7 and 255 reserve
      // 10 characters and yield "[7,255]", which takes 7.
      out.reserve(bytes.size() * 4 + 2);
      out += '[';
      char buf[4];
      for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i) out += ',';
        auto [end, ec] = std::to_chars(buf, buf + sizeof buf, static_cast<unsigned>(bytes[i]));
        out.append(buf, end);
      }
      out += ']';
      responder.ok_json(std::move(out));
      return;
    }
    case Answer::Kind::Error:
      responder.error_text(answer.error_text());
      return;
  }
}

// False means the name is unknown, with no reply sent and the payload untouched; true means the
// call was taken, even if decoding then failed.
bool dispatch_command(shell::IpcCall& call, shell::AppHandle& app) {
  const CommandSpec* spec = find_command(call.command);
  if (!spec) return false;
  if (spec->async) {
    // Decoding happens in the task, off the event loop: a pixel array can be
    // tens of megabytes of text.
    app.runtime().spawn([spec, &app, payload = std::move(call.payload), headers = std::move(call.headers),
                         responder = call.responder]() mutable {
      auto args = decode_args(*spec, payload, app, headers);
      payload = shell::Payload{};
      if (!args) {
        responder->error_text(args.error());
        return;
      }
      spec->async(std::move(*args), [responder](Answer answer) { send_answer(*responder, std::move(answer)); });
    });
    return true;
  }
  auto args = decode_args(*spec, call.payload, app, call.headers);
  // The decoded arguments hold what the command needs; a backup's text
  // should not stay in memory twice while it is saved.
  call.payload = shell::Payload{};
  if (!args) {
    call.responder->error_text(args.error());
    return true;
  }
  send_answer(*call.responder, spec->sync(*args));
  return true;
}

}  // namespace calverond::lib
