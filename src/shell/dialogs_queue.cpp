/*
 * Answers dialogs from a queue filled by JSON instead of showing them. push_json appends a batch,
 * and each open, save or message call takes one answer from the front, even if its kind does not
 * suit the dialog. The callback runs before the call returns, after take has released the mutex,
 * so it may itself open another dialog.
 */
#include "shell/dialogs_queue.h"

#include <nlohmann/json.hpp>

#include "common/path_text.h"

namespace calverond::shell {

using json = nlohmann::json;

Status QueuedDialogs::push_json(const std::string& body) {
  json doc = json::parse(body, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return fail("ダイアログの答えは JSON オブジェクトで渡してください");
  auto it = doc.find("answers");
  if (it == doc.end() || !it->is_array()) return fail("ダイアログの答えの一覧（answers）がありません");
  // Collected apart from the queue, so an error at a later answer leaves the earlier ones
  // unqueued.
  std::vector<Answer> parsed;
  for (const auto& a : *it) {
    if (a.is_null()) {
      parsed.emplace_back(Cancel{});
    } else if (a.is_boolean()) {
      parsed.emplace_back(a.get<bool>());
    } else if (a.is_string()) {
      parsed.emplace_back(std::vector<std::string>{a.get<std::string>()});
    } else if (a.is_array()) {
      std::vector<std::string> paths;
      for (const auto& p : a) {
        if (!p.is_string()) return fail("ダイアログの答えのパスは文字列で渡してください");
        paths.push_back(p.get<std::string>());
      }
      parsed.emplace_back(std::move(paths));
    } else {
      return fail("ダイアログの答えは null・パス・パスの配列・真偽値のいずれかです");
    }
  }
  // One lock spans the whole batch, so answers of two concurrent pushes cannot interleave.
  std::lock_guard lock(mu_);
  for (auto& a : parsed) answers_.push_back(std::move(a));
  return ok_status();
}

QueuedDialogs::Answer QueuedDialogs::take() {
  std::lock_guard lock(mu_);
  if (answers_.empty()) return Cancel{};
  Answer a = std::move(answers_.front());
  answers_.pop_front();
  return a;
}

size_t QueuedDialogs::pending() const {
  std::lock_guard lock(mu_);
  return answers_.size();
}

void QueuedDialogs::open(const OpenDialogOptions& options, std::function<void(Picked)> done) {
  Answer a = take();
  auto* paths = std::get_if<std::vector<std::string>>(&a);
  // A boolean or an empty array counts as cancelled here.
  if (!paths || paths->empty()) return done(std::nullopt);
  std::vector<std::filesystem::path> picked;
  for (const std::string& p : *paths) picked.push_back(path_from_utf8(p));
  // The list is not empty at this point, so this only cuts it to the first path.
  if (!options.multiple) picked.resize(1);
  done(std::move(picked));
}

void QueuedDialogs::save(const SaveDialogOptions&, std::function<void(std::optional<std::filesystem::path>)> done) {
  Answer a = take();
  auto* paths = std::get_if<std::vector<std::string>>(&a);
  if (!paths || paths->empty()) return done(std::nullopt);
  done(path_from_utf8(paths->front()));
}

void QueuedDialogs::message(const std::string&, const std::string&, bool, std::function<void(bool)> done) {
  Answer a = take();
  if (auto* b = std::get_if<bool>(&a)) return done(*b);
  // Any path answer confirms, even an empty array; a cancel gives false.
  done(std::holds_alternative<std::vector<std::string>>(a));
}

}  // namespace calverond::shell
