// A call posted to run from the message loop, dropped when the component it works on is freed
// first: the one way for a handler to finish its work after the current message.
#pragma once

#include "vcl/Classes_Components.h"

#include <functional>

namespace vcl {

// Runs `call` from the message loop after the messages queued before it, unless `target` has
// been freed meanwhile: then the call is dropped unrun, and what it holds is let go while the
// target is freed. An error of the call goes to the application as any handler's. The pending call
// belongs to the application, which drops it when it ends. Neither `target` nor `call` may be
// empty.
void PostCall(TComponent* target, std::function<void()> call);

} // namespace vcl
