// The Devices view form's update bracket for the form's own units: drawing of the rows is off
// for the work, and the bracket is closed again when the work fails.
#pragma once

#include "views/Form_NexusWorkbench.h"
#include "views/Form_NexusWorkbench_State.h"

#include <utility>

namespace gorvik {

// BeginUpdate, the work, EndUpdate (False). When the work raises, EndUpdate still runs and the
// work's error is the one that passes on.
template <class Work>
void InsideFormUpdate(TNexusWorkbenchForm& form, Work&& work) {
    form.BeginUpdate();
    RunThenEnd(std::forward<Work>(work), [&form] { form.EndUpdate(false); });
}

} // namespace gorvik
