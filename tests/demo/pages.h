#pragma once

#include <string>

namespace orvelline {

// Saves pictures of the container, archive and mounted-drive pages into `pictureFolder`.
void ShowPages(const std::wstring& pictureFolder);

}  // namespace orvelline
