/*
 * Fills the configuration and the package record from literals compiled into the program, so no
 * call here reads a file or can see a setting from outside. The policy text is assembled from a
 * table of directives and stored in the configuration by build_config.
 */
#include "app_config.h"

namespace calverond::config {

std::string content_security_policy() {
  const std::string connect = "'self' ipc: " + std::string(kIpcOrigin) + " " + std::string(kOllamaOrigin);
  const std::pair<const char*, std::string> directives[] = {
      {"default-src", "'self'"},         {"script-src", "'self' 'wasm-unsafe-eval'"},
      {"worker-src", "'self'"},          {"style-src", "'self' 'unsafe-inline'"},
      {"img-src", "'self' data: blob:"}, {"font-src", "'self' data:"},
      {"connect-src", connect},          {"frame-src", "'self' blob:"},
      {"object-src", "'self' blob:"},
  };
  std::string csp;
  for (const auto& [name, sources] : directives) {
    // The text is empty only before the first directive, so the separator falls between entries
    // and never at the end.
    if (!csp.empty()) csp += "; ";
    csp += name;
    csp += ' ';
    csp += sources;
  }
  return csp;
}

Config build_config() {
  Config c;
  c.product_name = "Calverond";
  c.version = "1.15.8";
  c.identifier = "com.obrivan.calverond";
  WindowConfig w;
  w.label = "main";
  w.url = "index.html";
  w.title = "Calverond - 安全書類作成ツール";
  w.width = 1200;
  w.height = 800;
  w.min_width = 900;
  w.min_height = 600;
  c.windows.push_back(w);
  c.csp = content_security_policy();
  c.dev_url = "http://localhost:5173";
  c.frontend_dist = "../web/dist";
  c.icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns", "icons/icon.ico"};
  c.license_file = "EULA.rtf";
  return c;
}

PackageRecord build_package_record() {
  PackageRecord p;
  p.name = "Calverond";
  // The version is held twice, as numbers here and as text in build_config; nothing ties them
  // together, so change both.
  p.version = SemVer{1, 15, 8};
  p.authors = "株式会社オブリヴァン";
  p.description = "Calverond - 安全書類自動生成ツール";
  p.package_name = "calverond-app";
  return p;
}

std::string_view product_page_url() { return CALVEROND_PRODUCT_PAGE_URL; }

}  // namespace calverond::config
