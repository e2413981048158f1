// A save checks the backup text as it reads it and writes the text as sent,
// so the memory it needs beyond the text itself stays small however large
// the backup is. A parse into a document tree would need many times the
// text's size.
//
// This executable replaces the global allocation functions to count the live
// heap; it holds no other tests.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "backup/backup_store.h"
#include "backup/tests/test_support.h"
#include "os_test_support.h"

namespace {

std::atomic<std::size_t> g_live{0};
std::atomic<std::size_t> g_peak{0};

void* counted_alloc(std::size_t size) {
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) throw std::bad_alloc();
  const std::size_t now =
      g_live.fetch_add(calverond::test_support::allocation_size(p)) + calverond::test_support::allocation_size(p);
  std::size_t peak = g_peak.load();
  while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
  }
  return p;
}

void counted_free(void* p) noexcept {
  if (p == nullptr) return;
  g_live.fetch_sub(calverond::test_support::allocation_size(p));
  std::free(p);
}

}  // namespace

void* operator new(std::size_t size) { return counted_alloc(size); }
void* operator new[](std::size_t size) { return counted_alloc(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return counted_alloc(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return counted_alloc(size);
  } catch (...) {
    return nullptr;
  }
}
void operator delete(void* p) noexcept { counted_free(p); }
void operator delete[](void* p) noexcept { counted_free(p); }
void operator delete(void* p, std::size_t) noexcept { counted_free(p); }
void operator delete[](void* p, std::size_t) noexcept { counted_free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { counted_free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { counted_free(p); }

namespace {

using namespace calverond::backup;
using backup_test::jst;
namespace fs = std::filesystem;

class BackupMemoryTest : public backup_test::TempAppData {};

// About 14 MB in the shape of a real backup: many small rows of several
// columns, numbers, texts and nulls.
std::string large_backup() {
  std::string text =
      R"({"version":"1.1.0","exported_at":"2026-05-01T05:30:15.123Z","app":"Calverond","data":{"workers":[)";
  text.reserve(15u << 20);
  for (int id = 1; text.size() < (14u << 20); ++id) {
    if (id > 1) text += ',';
    text +=
        R"({"id":)" + std::to_string(id) +
        R"(,"company_id":3,"last_name":"山田","first_name":"太郎","kana":"ヤマダ タロウ","birth_date":"1980-04-01",)"
        R"("blood_type":null,"health_check_date":"2025-10-01","note":"高所作業あり","rate":1.5,"active":true})";
  }
  text += "]}}";
  return text;
}

TEST_F(BackupMemoryTest, ALargeSaveNeedsLittleMemoryBeyondTheText) {
  const std::string text = large_backup();
  const std::size_t before = g_live.load();
  g_peak.store(before);

  auto saved = backup_save(app_, "import", text, jst(2026, 5, 1, 12));

  const std::size_t extra = g_peak.load() - before;
  ASSERT_TRUE(saved) << saved.error();
  EXPECT_EQ(fs::file_size(backups_ / saved->name), text.size());
  EXPECT_LT(extra, text.size() / 8) << "peak heap beyond the text: " << extra << " bytes";
  RecordProperty("extra_bytes", static_cast<int>(extra));
}

}  // namespace
