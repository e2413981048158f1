// The application's built-in configuration: identity, the one window, the
// content-security policy and the package description.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace calverond::config {

struct WindowConfig {
  std::string label = "main";
  std::string url = "index.html";
  std::string title;
  double width = 800;
  double height = 600;
  std::optional<double> min_width;
  std::optional<double> min_height;
  bool resizable = true;
  bool center = false;
  bool visible = true;
  bool drag_drop = true;
};

struct Config {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::vector<WindowConfig> windows;
  std::string csp;
  std::string dev_url;
  std::string frontend_dist;
  std::vector<std::string> icons;
  std::string license_file;
};

struct SemVer {
  unsigned major = 0, minor = 0, patch = 0;
};

struct PackageRecord {
  std::string name;
  SemVer version;
  std::string_view authors;
  std::string_view description;
  std::string_view package_name;
};

// The origin that pages use for IPC in the window ("ipc://localhost").
inline constexpr std::string_view kIpcOrigin = "ipc://localhost";
// The local language-model server that the interface may reach.
inline constexpr std::string_view kOllamaOrigin = "http://127.0.0.1:11434";

Config build_config();
PackageRecord build_package_record();
// Nine directives joined by "; ", no trailing semicolon.
std::string content_security_policy();
// The maker's product page (a build setting shared with the web build).
std::string_view product_page_url();

}  // namespace calverond::config
