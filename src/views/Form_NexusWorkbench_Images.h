// The Devices view's pictures: hidden images on the row area whose pictures the rows, device panels
// and flow strips copy, by name, with their sizes.
#pragma once

#include <array>
#include <cstdint>

namespace gorvik {

struct TViewImageInfo {
    const char* Name;
    int32_t Width;
    int32_t Height;
};

inline constexpr std::array<TViewImageInfo, 31> kViewImages = {{
    // State glyphs.
    {"Image_Failed", 13, 13},
    {"Image_Missing", 13, 13},
    {"Image_OutOfDate", 13, 13},
    {"Image_Disabled", 13, 13},
    {"Image_Cancelled", 13, 13},
    {"Image_UpToDate", 13, 13},
    {"Image_Running", 13, 13},
    // Flow strip glyphs.
    {"Image_RunAll", 13, 13},
    {"Image_Report", 13, 13},
    {"Image_Edit", 13, 13},
    {"Image_Download", 13, 13},
    {"Image_Expand", 13, 13},
    {"Image_Collapse", 13, 13},
    // Category pictures.
    {"Image_Compile", 18, 18},
    {"Image_Synthesize", 18, 18},
    {"Image_Build", 18, 18},
    {"Image_DownloadCollapsed", 18, 18},
    // Chain ends.
    {"Image_TDI", 26, 15},
    {"Image_TDO", 26, 15},
    {"Image_NonNexusDevice", 80, 70},
    // Program states of a soft device.
    {"Image_DownloadUpToDate", 75, 40},
    {"Image_DownloadOutOfDate", 75, 40},
    {"Image_MissingNotFound", 75, 40},
    {"Image_NonDownloadUpToDate", 75, 40},
    {"Image_NonDownloadOutOfDate", 75, 40},
    {"Image_HexNotSpecified", 75, 40},
    // The flow connector.
    {"Image_CornerRT", 13, 7},
    {"Image_LineVert", 6, 1},
    {"Image_CornerRB", 6, 6},
    {"Image_LineHorz", 1, 6},
    {"Image_Arrow", 17, 14},
}};

} // namespace gorvik
