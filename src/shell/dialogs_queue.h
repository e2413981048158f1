// Dialog answers for the test host: a browser under test cannot click a
// native dialog, so the answers of the next open, save and message dialogs
// are queued beforehand (POST /__test/dialog) and taken in order. An empty
// queue answers like a cancelled dialog.
#pragma once

#include <deque>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

#include "common/result.h"
#include "shell/dialogs.h"

namespace calverond::shell {

class QueuedDialogs final : public DialogProvider {
 public:
  // `body` is {"answers": [answer, …]} where an answer is null (cancel), a
  // path text, an array of path texts, or (for message boxes) a boolean.
  // The answers join the end of the queue; a malformed body queues nothing.
  Status push_json(const std::string& body);

  void open(const OpenDialogOptions& options, std::function<void(Picked)> done) override;
  void save(const SaveDialogOptions& options, std::function<void(std::optional<std::filesystem::path>)> done) override;
  void message(const std::string& title, const std::string& text, bool ask, std::function<void(bool)> done) override;

  // How many answers wait.
  size_t pending() const;

 private:
  struct Cancel {};
  using Answer = std::variant<Cancel, std::vector<std::string>, bool>;
  Answer take();

  mutable std::mutex mu_;
  std::deque<Answer> answers_;
};

}  // namespace calverond::shell
