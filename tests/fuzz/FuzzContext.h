// For the fuzz targets whose readers reach the operating-system stand-in: its registry, lock and
// temporary files go to the scratch folder, never to the user's own, and the message boxes the
// readers show about bad files are only logged.
#pragma once

#include "FuzzSupport.h"

#include "os/MessageBox.h"
#include "os/OsContext.h"

#include <filesystem>

namespace gorvik::fuzz {

inline void UseScratchContext() {
    os::TOsContext& context = os::CurrentContext();
    for (const char* folder : {"registry", "runtime", "temp"})
        std::filesystem::create_directories(ScratchFolder() / folder);
    context.SetRegistryRoot((ScratchFolder() / "registry").string());
    context.SetRuntimeFolder((ScratchFolder() / "runtime").string());
    context.SetTempFolder((ScratchFolder() / "temp").string() + "/");
}

// Boxes pile up in the log of the context: emptied after every input.
inline void ForgetMessageBoxes() { os::ClearMessageBoxLog(); }

} // namespace gorvik::fuzz
