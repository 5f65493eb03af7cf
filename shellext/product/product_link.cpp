#include "shellext/product/product_link.h"

namespace orvelline {

constinit cProductLink g_productLink{};

const wchar_t* cProductLink::MainProgramPath() const {
  return versionClass.load(std::memory_order_acquire) ? exePath : L"";
}

}  // namespace orvelline
