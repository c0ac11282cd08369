// What the files of the self-drawn edit share and nobody outside them uses: the unit's shared
// state, the transparent edits' registry, and measuring text in chunks.
#pragma once

#include "RTL/COMPONENTS/XP/XPEdits2.h"

#include "os/Hooks.h"
#include "os/gdi/Gdi.h"

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace gorvik::xpedits {

struct TEditResources {
    bool Made = false;
    std::vector<TCustomXPEdit*> Transparent;
    os::HHOOK Hook = nullptr;
    vcl::TOwned<vcl::TPopupMenu> Menu;
    TCustomXPEdit* MenuTarget = nullptr;
    std::map<std::string, std::unique_ptr<vcl::TBitmap>> Bitmaps;
};

// Made on the first edit, which may come after the library's unloading was registered: kept until
// the process ends, so that FinalizeXPEdits at the unloading still finds it.
TEditResources& Resources();

// Adds the edit to the transparent edits (the repaint hook comes with the first) while the unit's
// state is made.
void RegisterTransparentEdit(TCustomXPEdit* edit);
// Takes the edit out of the transparent edits; the hook goes with the last.
void UnregisterTransparentEdit(TCustomXPEdit* edit);

inline bool PointIn(const vcl::TRect& r, int x, int y) {
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

// The per-character widths of up to 32 characters, from the cumulative extents.
int ChunkWidths(os::HDC dc, const char16_t* text, int count, std::array<int, 32>& widths);

inline constexpr int kChunk = 32;

} // namespace gorvik::xpedits
