#include "services/ui/image_list.h"

#include <atomic>

#include "core/binding/bound_function.h"
#include "core/binding/common_controls.h"
#include "core/binding/shell_dll.h"
#include "core/memory/owned.h"
#include "services/ui/window_controls.h"

namespace orvelline {
namespace {

constexpr UINT kColourBits = 0xFE;
constexpr UINT kMirrored = ILC_MIRROR | ILC_PERITEMMIRROR;
constexpr int kVersionUnknown = -1;

// An export of the common controls, looked up once in the loaded binding; null when missing.
// Callers make sure that the binding holds its module first.
template <BoundName exportName, class Function>
Function* ImageListExport() {
  static Function* const bound = [] {
    HMODULE controls = cComCtl32Dll::getStatic().getModule();
    return controls ? ProcAs<Function>(::GetProcAddress(controls, exportName.text)) : nullptr;
  }();
  return bound;
}

bool CommonControlsLoaded() {
  return cComCtl32Dll::getStatic().Load();
}

std::atomic<int> g_commonControlsMajor{kVersionUnknown};

}  // namespace

HIMAGELIST CallImageListCreate(int width, int height, UINT flags, int initial, int grow) {
  if (g_commonControlsMajor == kVersionUnknown) {
    if (!CommonControlsLoaded()) return nullptr;
    g_commonControlsMajor = static_cast<int>(cComCtl32Dll::getStatic().getVersion().dwMajorVersion);
  } else if (!CommonControlsLoaded()) {
    return nullptr;
  }
  if (g_commonControlsMajor < 6 && (flags & kColourBits) == ILC_COLOR32) {
    flags = (flags & ~kColourBits) | ILC_COLOR24;
  }
  if (IsRtlLayout()) flags |= kMirrored;
  const auto create = ImageListExport<"ImageList_Create", decltype(::ImageList_Create)>();
  return create ? create(width, height, flags, initial, grow) : nullptr;
}

BOOL CallImageListDestroy(HIMAGELIST list) {
  if (!cComCtl32Dll::getStatic().getModule()) return FALSE;
  const auto destroy = ImageListExport<"ImageList_Destroy", decltype(::ImageList_Destroy)>();
  return destroy ? destroy(list) : FALSE;
}

BOOL CallImageListGetIconSize(HIMAGELIST list, int* width, int* height) {
  if (!CommonControlsLoaded()) return FALSE;
  const auto getIconSize =
      ImageListExport<"ImageList_GetIconSize", decltype(::ImageList_GetIconSize)>();
  return getIconSize ? getIconSize(list, width, height) : FALSE;
}

HICON CallImageListGetIcon(HIMAGELIST list, int index, UINT flags) {
  if (!CommonControlsLoaded()) return nullptr;
  const auto getIcon = ImageListExport<"ImageList_GetIcon", decltype(::ImageList_GetIcon)>();
  return getIcon ? getIcon(list, index, flags) : nullptr;
}

int CallImageListGetImageCount(HIMAGELIST list) {
  if (!CommonControlsLoaded()) return 0;
  const auto getImageCount =
      ImageListExport<"ImageList_GetImageCount", decltype(::ImageList_GetImageCount)>();
  return getImageCount ? getImageCount(list) : 0;
}

int CallImageListReplaceIcon(HIMAGELIST list, int index, HICON icon) {
  if (!CommonControlsLoaded()) return -1;
  const auto replaceIcon =
      ImageListExport<"ImageList_ReplaceIcon", decltype(::ImageList_ReplaceIcon)>();
  return replaceIcon ? replaceIcon(list, index, icon) : -1;
}

HIMAGELIST DuplicateImageList(HIMAGELIST list) {
  if (!list || !CommonControlsLoaded()) return nullptr;
  const int count = CallImageListGetImageCount(list);
  int width = 0;
  int height = 0;
  if (count < 1 || !CallImageListGetIconSize(list, &width, &height)) return nullptr;
  HIMAGELIST copy = CallImageListCreate(width, height, ILC_COLOR32 | ILC_MASK, count, count);
  if (!copy) return nullptr;
  for (int index = 0; index < count; ++index) {
    const IconHolder icon(CallImageListGetIcon(list, index, ILD_NORMAL));
    if (!icon || CallImageListReplaceIcon(copy, -1, icon.Get()) < 0) {
      CallImageListDestroy(copy);
      return nullptr;
    }
  }
  return copy;
}

UINT CallExtractIconEx(const wchar_t* file, int index, HICON* largeIcons, HICON* smallIcons,
                       UINT count) {
  cShell32Dll& shell = cShell32Dll::getStatic();
  if (shell.getLastError() != CDll::kBound || !shell.extractIconExW) return 0;
  return shell.extractIconExW(file, index, largeIcons, smallIcons, count);
}

HICON CallExtractIcon(HINSTANCE instance, const wchar_t* file, UINT index) {
  cShell32Dll& shell = cShell32Dll::getStatic();
  if (shell.getLastError() != CDll::kBound || !shell.extractIconW) return nullptr;
  return shell.extractIconW(instance, file, index);
}

}  // namespace orvelline
