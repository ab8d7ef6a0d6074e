// Dataset side of text filters: the one routine that turns a dataset's Filter settings into an
// active filter through the hook the SQL side plugs in, and the registry of the SQL side's
// filter-manager maker. Lives with the storage layer so the dataset calls it without knowing
// how filters are parsed.
#include "engine/storage/filter_hook.h"

#include "engine/storage/engine_errors.h"

namespace {

// Set once, before main, by the SQL library when it is linked in; constant-initialized, so
// it is ready before any registration runs.
TFilterMgrFactory g_filter_mgr_factory = nullptr;

}  // namespace

void RegisterFilterMgrFactory(TFilterMgrFactory factory) { g_filter_mgr_factory = factory; }

std::unique_ptr<TDataSetFilterHook> NewFilterMgr() {
  return g_filter_mgr_factory ? g_filter_mgr_factory() : nullptr;
}

void SetDataSetFilter(TDataSetFilterHook& hook, TFilterSource& table) {
  const std::string text = table.FilterText();
  const bool wanted = !text.empty() || table.HasRecordFilter();
  if (hook.Active() &&
      (hook.FilterText() != text || hook.FilterOptions() != table.FilterOptions() || !wanted))
    hook.Deactivate();
  if (!wanted) return;
  if (hook.Active()) {
    hook.RefreshProvider();
    return;
  }
  if (!hook.AssignTableFilter(table))
    RaiseEngineError(10051, "TQvoDataSet.InternalSetFilter", hook.ErrorText());
}
