#include "core/memory/id_list.h"

#include <shlobj.h>

#include "core/memory/owned.h"

namespace orvelline {

void FreeIdList(LPITEMIDLIST list) {
  ComHolder<IMalloc> allocator;
  if (list && SUCCEEDED(SHGetMalloc(allocator.Put()))) allocator->Free(list);
}

}  // namespace orvelline
