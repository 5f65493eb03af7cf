#include "shellext/server/module.h"

#include "core/text/code_page.h"

namespace orvelline {

HINSTANCE g_hInstance = nullptr;
UINT g_cRefThisDll = 0;

bool IsWinXPOrLater() {
  return OsVersionInfo().isXPOrLater;
}

}  // namespace orvelline
