/*
 * Passes the page to the launcher and puts its error inside a Japanese message.
 */
#include "lib/video_guide.h"

namespace calverond::lib {

Status open_video_guide(platform::Launcher& launcher, std::string_view product_page) {
  auto st = launcher.open_url(std::string(product_page));
  if (!st) return fail("ブラウザを開けませんでした（" + st.error() + "）");
  return ok_status();
}

}  // namespace calverond::lib
