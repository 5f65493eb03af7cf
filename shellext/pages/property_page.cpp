#include "shellext/pages/property_page.h"

#include <cstddef>
#include <cstdlib>

#include "core/binding/activation_context.h"
#include "core/binding/bound_function.h"
#include "services/language/resource_strings.h"
#include "shellext/server/module.h"

namespace orvelline {
namespace {

constexpr int kPageTitleChars = 80;

// The page record of the current common controls: the platform's headers end it at the
// activation context, before the header bitmap, which these pages leave empty. On both 64-bit
// targets the whole record is 104 bytes.
struct PageRecord {
  PROPSHEETPAGEW page;
  HBITMAP headerBitmap;
};
static_assert(offsetof(PROPSHEETPAGEW, pcRefParent) == 64);
static_assert(offsetof(PROPSHEETPAGEW, hActCtx) == 88);
static_assert(offsetof(PageRecord, headerBitmap) == 96);
static_assert(sizeof(PageRecord) == 104);

// The module reaches the common controls at run time only, and first under its own manifest, so
// that the pages get version 6.
constexpr BoundName kCommonControls = "comctl32.dll";
using CreatePage = BoundFunction<kCommonControls, "CreatePropertySheetPageW",
                                 decltype(::CreatePropertySheetPageW)>;
using DestroyPage = BoundFunction<kCommonControls, "DestroyPropertySheetPage",
                                  decltype(::DestroyPropertySheetPage)>;
constexpr wchar_t kPageIdProperty[] = L"ID";

// The one owner of a page's block: the sheet calls this as it lets go of the page, whether or
// not the page's window was ever made.
UINT CALLBACK PageCallback(HWND, UINT message, PROPSHEETPAGEW* page) {
  if (message == PSPCB_RELEASE && page) {
    std::free(reinterpret_cast<void*>(page->lParam));
    page->lParam = 0;
  }
  return 1;
}

}  // namespace

bool AddPropertyPage(LPFNSVADDPROPSHEETPAGE addPage, LPARAM lParam, const PageRecipe& recipe) {
  wchar_t title[kPageTitleChars] = {};
  if (LoadResString(g_hInstance, recipe.titleId, title, kPageTitleChars, Translate::kYes,
                    CheckPlaceholders::kNo) <= 0)
    title[0] = 0;

  PageRecord record{};
  PROPSHEETPAGEW& page = record.page;
  page.dwSize = sizeof record;
  page.dwFlags = PSP_USETITLE | PSP_USEREFPARENT | PSP_USECALLBACK;
  page.hInstance = g_hInstance;
  page.pszTemplate = MAKEINTRESOURCEW(recipe.dialogId);
  page.pszTitle = title;
  page.pfnDlgProc = recipe.procedure;
  page.lParam = reinterpret_cast<LPARAM>(recipe.block);
  page.pfnCallback = PageCallback;
  page.pcRefParent = &g_cRefThisDll;

  // Destroying goes to the same common controls as creating. The sheet makes the page's window
  // later, in the host's context, so the page carries the module's context with it: otherwise
  // its controls would be those of the host, which need not be version 6.
  const ModuleActivation activation;
  HANDLE context = nullptr;
  if (GetCurrentActCtx(&context) && context) {
    page.dwFlags |= PSP_USEFUSIONCONTEXT;
    page.hActCtx = context;
  }
  const HPROPSHEETPAGE made = CreatePage::Call(&page);
  // The module's own reference keeps the context alive for as long as a page can use it.
  if (context) ReleaseActCtx(context);
  if (!made) {
    std::free(recipe.block);
    return false;
  }
  if (addPage && addPage(made, lParam)) return true;
  // The sheet did not take it: destroying the page releases its block.
  DestroyPage::Call(made);
  return false;
}

void ForgetPageBlock(HWND page) {
  RemovePropW(page, kPageIdProperty);
  SetWindowLongPtrW(page, DWLP_USER, 0);
}

void MarkPageChanged(HWND page) {
  SendMessageW(GetParent(page), PSM_CHANGED, reinterpret_cast<WPARAM>(page), 0);
}

}  // namespace orvelline
