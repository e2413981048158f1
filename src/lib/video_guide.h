#pragma once

#include <string_view>

#include "common/result.h"
#include "platform/launcher.h"

namespace calverond::lib {

// Opens the maker's product page in the default browser without waiting.
// Fails with "ブラウザを開けませんでした（{}）" when the handler cannot start.
Status open_video_guide(platform::Launcher& launcher, std::string_view product_page);

}  // namespace calverond::lib
