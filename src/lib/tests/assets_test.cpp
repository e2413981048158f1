/*
 * Checks how embedded assets are found and inflated, and pins the configuration's policy, window
 * and package values. The lookup and inflate tests build their own zlib streams with compress and
 * compare through as_text; the later asset test walks the table built into the program.
 */
#include <gtest/gtest.h>

#include <zlib.h>

#include "config/app_config.h"
#include "shell/assets.h"

namespace calverond::shell {
namespace {

// compressBound gives an upper limit, and compress2 then sets n to the real length. Without the
// resize, unused bytes would follow the stream, which inflate_asset refuses.
std::vector<std::uint8_t> compress(std::string_view text) {
  uLongf n = compressBound(static_cast<uLong>(text.size()));
  std::vector<std::uint8_t> out(n);
  EXPECT_EQ(compress2(out.data(), &n, reinterpret_cast<const Bytef*>(text.data()), static_cast<uLong>(text.size()), 6),
            Z_OK);
  out.resize(n);
  return out;
}

// The marker keeps missing content apart from content that is present but empty.
std::string as_text(const std::optional<std::vector<std::uint8_t>>& v) {
  return v ? std::string(v->begin(), v->end()) : std::string("<none>");
}

TEST(Assets, LookupFallsBackThroughHtmlAndIndexToTheEntryPage) {
  const auto index = compress("<html>entry</html>");
  const auto about = compress("about page");
  const auto guide = compress("guide index");
  const std::vector<std::uint8_t> broken = {0x1b, 0xff, 0x00, 0x13};
  const AssetEntry entries[] = {
      {"/index.html", index}, {"/about.html", about}, {"/guide/index.html", guide}, {"/broken.js", broken}};
  EmbeddedAssets assets(entries, {});
  std::string served;
  // No entry has this exact path, so .html is tried; served reports the entry that was found, not
  // the path asked for.
  EXPECT_EQ(as_text(assets.resolve("/about", &served)), "about page");
  EXPECT_EQ(served, "/about.html");
  // The path lacks its leading slash and ends in one; both are evened out before index.html is
  // tried below it.
  EXPECT_EQ(as_text(assets.resolve("guide/", &served)), "guide index");
  EXPECT_EQ(served, "/guide/index.html");
  // A missing script under /assets/ ends at the entry page.
  EXPECT_EQ(as_text(assets.resolve("/assets/missing-abc123.js", &served)), "<html>entry</html>");
  EXPECT_EQ(served, "/index.html");
  // An undecodable stream counts as missing.
  EXPECT_FALSE(assets.asset_content("/broken.js"));
  // The entry exists, yet resolve goes on to the entry page because its content cannot be decoded.
  EXPECT_EQ(as_text(assets.resolve("/broken.js", &served)), "<html>entry</html>");
  EXPECT_EQ(as_text(assets.resolve("//index.html", &served)), "<html>entry</html>");
}

TEST(Assets, InflateGivesBackTheWholeStreamOrNothing) {
  // Repetitive text compresses far below a third of its size: the output
  // buffer must grow several times.
  std::string big;
  // Each row is 28 bytes in UTF-8, so the text comes to 560000 bytes.
  for (int i = 0; i < 20000; ++i) big += "<tr><td>作業員</td></tr>\n";
  const auto whole = compress(big);
  // Guards the premise: were the text to compress less well, the buffer would not have to grow as
  // intended.
  ASSERT_GT(big.size(), whole.size() * 8);
  EXPECT_EQ(as_text(inflate_asset(whole)), big);

  auto truncated = whole;
  // This cuts into the checksum that ends a zlib stream, so all the text may come out and the
  // stream must still be refused.
  truncated.pop_back();
  auto trailing = whole;
  trailing.push_back(0);
  auto altered = whole;
  altered[altered.size() / 2] ^= 0x40;  // caught by the stream's checksum at the latest
  const struct {
    const char* name;
    const std::vector<std::uint8_t>& bytes;
  } damaged[] = {{"truncated", truncated}, {"stray byte after the end", trailing}, {"altered", altered}};
  for (const auto& c : damaged) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(inflate_asset(c.bytes));
  }
  // Empty text has a valid stream of its own and must give empty content, not none.
  EXPECT_EQ(as_text(inflate_asset(compress(""))), "");
}

TEST(Assets, NormalizeJoinsPartsBehindOneSlash) {
  EXPECT_EQ(EmbeddedAssets::normalize("index.html"), "/index.html");
  // Empty parts vanish, both between repeated slashes and after the last one.
  EXPECT_EQ(EmbeddedAssets::normalize("//a///b/"), "/a/b");
  EXPECT_EQ(EmbeddedAssets::normalize(""), "/");
}

TEST(Assets, EveryBuiltInEntryDecodes) {
  EmbeddedAssets assets = EmbeddedAssets::builtin();
  ASSERT_FALSE(assets.asset_entries().empty());
  EXPECT_EQ(assets.asset_entries().front().path, "/index.html");
  for (const auto& e : assets.asset_entries()) {
    SCOPED_TRACE(std::string(e.path));
    auto content = assets.asset_content(e.path);
    ASSERT_TRUE(content);
  }
  const auto page = as_text(assets.asset_content("/index.html"));
  EXPECT_NE(page.find("<title>Calverond - 安全書類作成ツール</title>"), std::string::npos);
  EXPECT_TRUE(assets.asset_digests("/index.html").empty());
}

TEST(Config, PolicyTextIsTheNineDirectivesInOrder) {
  // Compared as one string, so a change in order or spacing fails as well.
  EXPECT_EQ(config::content_security_policy(),
            "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; worker-src 'self'; "
            "style-src 'self' 'unsafe-inline'; img-src 'self' data: blob:; font-src 'self' data:; "
            "connect-src 'self' ipc: ipc://localhost http://127.0.0.1:11434; frame-src 'self' blob:; "
            "object-src 'self' blob:");
}

TEST(Config, WindowAndPackage) {
  const auto c = config::build_config();
  ASSERT_EQ(c.windows.size(), 1u);
  EXPECT_EQ(c.windows[0].label, "main");
  EXPECT_EQ(c.windows[0].title, "Calverond - 安全書類作成ツール");
  EXPECT_EQ(c.windows[0].width, 1200);
  EXPECT_EQ(c.windows[0].height, 800);
  EXPECT_EQ(c.windows[0].min_width, 900);
  EXPECT_EQ(c.windows[0].min_height, 600);
  // The configuration leaves centring off; setup_app centres the window itself at start.
  EXPECT_FALSE(c.windows[0].center);
  EXPECT_EQ(c.identifier, "com.obrivan.calverond");
  const auto p = config::build_package_record();
  EXPECT_EQ(p.name, "Calverond");
  // The version is pinned here, so raising it in the configuration means changing these lines too.
  EXPECT_EQ(p.version.major, 1u);
  EXPECT_EQ(p.version.minor, 15u);
  EXPECT_EQ(p.version.patch, 8u);
}

}  // namespace
}  // namespace calverond::shell
