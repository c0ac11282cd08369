// The Devices view's pictures: hidden images on the row area whose pictures the rows, device panels
// and flow strips copy, by name, with their sizes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace gorvik {

// The pictures by name in code, so a misspelt one does not compile; kViewImages holds them in
// this order.
enum class TViewImage : uint8_t {
    Failed,
    Missing,
    OutOfDate,
    Disabled,
    Cancelled,
    UpToDate,
    Running,
    RunAll,
    Report,
    Edit,
    Download,
    Expand,
    Collapse,
    Compile,
    Synthesize,
    Build,
    DownloadCollapsed,
    TDI,
    TDO,
    NonNexusDevice,
    DownloadUpToDate,
    DownloadOutOfDate,
    MissingNotFound,
    NonDownloadUpToDate,
    NonDownloadOutOfDate,
    HexNotSpecified,
    CornerRT,
    LineVert,
    CornerRB,
    LineHorz,
    Arrow,
};
inline constexpr size_t kViewImageCount = 31;

struct TViewImageInfo {
    TViewImage Id;
    const char* Name;
    int32_t Width;
    int32_t Height;
};

inline constexpr std::array<TViewImageInfo, kViewImageCount> kViewImages = {{
    // State glyphs.
    {TViewImage::Failed, "Image_Failed", 13, 13},
    {TViewImage::Missing, "Image_Missing", 13, 13},
    {TViewImage::OutOfDate, "Image_OutOfDate", 13, 13},
    {TViewImage::Disabled, "Image_Disabled", 13, 13},
    {TViewImage::Cancelled, "Image_Cancelled", 13, 13},
    {TViewImage::UpToDate, "Image_UpToDate", 13, 13},
    {TViewImage::Running, "Image_Running", 13, 13},
    // Flow strip glyphs.
    {TViewImage::RunAll, "Image_RunAll", 13, 13},
    {TViewImage::Report, "Image_Report", 13, 13},
    {TViewImage::Edit, "Image_Edit", 13, 13},
    {TViewImage::Download, "Image_Download", 13, 13},
    {TViewImage::Expand, "Image_Expand", 13, 13},
    {TViewImage::Collapse, "Image_Collapse", 13, 13},
    // Category pictures.
    {TViewImage::Compile, "Image_Compile", 18, 18},
    {TViewImage::Synthesize, "Image_Synthesize", 18, 18},
    {TViewImage::Build, "Image_Build", 18, 18},
    {TViewImage::DownloadCollapsed, "Image_DownloadCollapsed", 18, 18},
    // Chain ends.
    {TViewImage::TDI, "Image_TDI", 26, 15},
    {TViewImage::TDO, "Image_TDO", 26, 15},
    {TViewImage::NonNexusDevice, "Image_NonNexusDevice", 80, 70},
    // Program states of a soft device.
    {TViewImage::DownloadUpToDate, "Image_DownloadUpToDate", 75, 40},
    {TViewImage::DownloadOutOfDate, "Image_DownloadOutOfDate", 75, 40},
    {TViewImage::MissingNotFound, "Image_MissingNotFound", 75, 40},
    {TViewImage::NonDownloadUpToDate, "Image_NonDownloadUpToDate", 75, 40},
    {TViewImage::NonDownloadOutOfDate, "Image_NonDownloadOutOfDate", 75, 40},
    {TViewImage::HexNotSpecified, "Image_HexNotSpecified", 75, 40},
    // The flow connector.
    {TViewImage::CornerRT, "Image_CornerRT", 13, 7},
    {TViewImage::LineVert, "Image_LineVert", 6, 1},
    {TViewImage::CornerRB, "Image_CornerRB", 6, 6},
    {TViewImage::LineHorz, "Image_LineHorz", 1, 6},
    {TViewImage::Arrow, "Image_Arrow", 17, 14},
}};

static_assert(
    [] {
        for (size_t i = 0; i < kViewImages.size(); ++i)
            if (static_cast<size_t>(kViewImages[i].Id) != i)
                return false;
        return true;
    }(),
    "kViewImages follows the order of TViewImage");

// The name of the view's hidden image that holds the picture.
constexpr const char* ViewImageName(TViewImage image) {
    return kViewImages[static_cast<size_t>(image)].Name;
}

} // namespace gorvik
