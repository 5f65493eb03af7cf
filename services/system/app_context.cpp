#include "services/system/app_context.h"

#include "core/memory/array.h"
#include "core/text/bounded_text.h"

namespace orvelline {

AppContext g_appContext;

AppContext::AppContext() noexcept : caption(AllocElements<wchar_t>(1, Fill::kZeros)) {}

AppContext::~AppContext() {
  FreeAndNull(&caption);
}

void AppContext::SetCaption(const wchar_t* text) {
  StrAssignW(&caption, text, kWholeText);
}

void SetAppModule(AppContext& context, HMODULE module, HMODULE secondModule) {
  if (module) context.module = module;
  if (secondModule) context.secondModule = secondModule;
}

}  // namespace orvelline
