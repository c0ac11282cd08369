// Shared between the source files of the workspace-access unit.
#pragma once

namespace gorvik::detail {

// Frees the image name cache and the data module of the shared image list.
void FinalizeImages();

} // namespace gorvik::detail
