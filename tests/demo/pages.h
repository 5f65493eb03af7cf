#pragma once

#include <string>

namespace orvelline {

// Saves pictures of the container and archive pages into `pictureFolder`.
void ShowPages(const std::wstring& pictureFolder);

}  // namespace orvelline
