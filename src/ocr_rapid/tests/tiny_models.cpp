#include "tiny_models.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <stdexcept>

#include "os_test_support.h"

namespace calverond::ocr::testing {

namespace {

// The models' folder; removed at exit only when this process wrote it.
struct ModelsDir {
  std::filesystem::path path;
  bool owned = false;
  ~ModelsDir() {
    std::error_code ec;
    if (owned) std::filesystem::remove_all(path, ec);
  }
};

void make_models(ModelsDir& out) {
  // A suite that cannot run the build machine's Python (the Windows suite
  // under Wine) is handed the folder the script already wrote. It is shared
  // by every test executable of the run, so it is never removed here.
  if (const char* made = std::getenv("CALVEROND_TINY_MODELS"); made != nullptr && *made != '\0') {
    out.path = made;
    return;
  }
  out.path = calverond::test_support::make_temp_dir("calverond-ocr-tiny");
  out.owned = true;
  const std::string cmd = std::string(CALVEROND_PYTHON) + " " + CALVEROND_TINY_MODELS_SCRIPT + " " + out.path.string();
  if (std::system(cmd.c_str()) != 0) throw std::runtime_error("could not write the tiny models: " + cmd);
}

}  // namespace

const std::string& tiny_model(const std::string& name) {
  static std::mutex mu;
  static std::map<std::string, std::string> cache;
  static ModelsDir models;
  std::lock_guard lock(mu);
  if (models.path.empty()) make_models(models);
  const std::filesystem::path& dir = models.path;
  auto it = cache.find(name);
  if (it == cache.end()) {
    std::ifstream in(dir / name, std::ios::binary);
    if (!in) throw std::runtime_error("no tiny model " + name);
    it = cache.emplace(name, std::string(std::istreambuf_iterator<char>(in), {})).first;
  }
  return it->second;
}

OcrModels tiny_models(const std::string& det, const std::string& cls, const std::string& rec) {
  const std::string& d = tiny_model(det);
  const std::string& c = tiny_model(cls);
  const std::string& r = tiny_model(rec);
  return OcrModels{{d.data(), d.size()}, {c.data(), c.size()}, {r.data(), r.size()}};
}

}  // namespace calverond::ocr::testing
