// The ordered list of firmware index locations on the firmware update page: one row per location,
// moved up and down in blocks, added through an input box (an exact duplicate is refused) and
// removed by selection. The page reads and writes the list through SetLocations and GetLocations.
#pragma once

#include "RTL/COMPONENTS/XP/XPPanel.h"
#include "RTL/COMPONENTS/XP/XPPushButtons.h"
#include "grid/dxTL.h"
#include "rtl/Classes.h"
#include "vcl/Forms.h"

#include <string>

namespace gorvik {

// The maker's firmware web server: the one location of the defaults.
inline constexpr const char* kDefaultFirmwareProvider = "http://firmware.veltrane-boards.net";
// The image of the shared image list that every location shows, selected or not.
inline constexpr int kFirmwareProviderImage = 38;

// The input box: a dialog owned by the application, laid out in dialog units of its font, with the
// prompt, an edit of at most 255 characters holding `text` all selected, and OK and Cancel. It
// stands in the middle of the monitor of the active window. On OK `text` receives the edit's text
// and the answer is true; otherwise `text` is left as it was.
bool AskText(const std::string& caption, const std::string& prompt, std::string& text);

class TFirmwareProvidersFrame : public vcl::TFrame {
public:
    // Builds the frame's controls; the grid shows the shared image list.
    explicit TFirmwareProvidersFrame(vcl::TComponent* owner);
    ~TFirmwareProvidersFrame() override;

    // The frame, its four buttons and the grid together.
    void SetEnabled(bool value) override;
    // Replaces the rows by one row per entry, in order.
    void SetLocations(const rtl::TStrings& list);
    // The rows' texts in display order; the list is emptied first.
    void GetLocations(rtl::TStrings& list) const;
    // The maker's firmware web server alone.
    void SetDefaults();
    // Up and Down need a selection that does not hold the first (last) row; Remove needs a
    // selection; Add is always as it was.
    void UpdateButtons();

    // ---- Event handlers
    void Grid_ProvidersCustomDrawCell(vcl::TObject* sender, grid::TdxCellDrawParams& params);
    void Grid_ProvidersSelectedCountChange(vcl::TObject* sender);
    void Grid_ProvidersSelectionChanged(vcl::TObject* sender);
    // Every selected row changes place with the row above it; a selected first row stops it all.
    void Btn_MoveUpClick(vcl::TObject* sender);
    // Every selected row changes place with the row below it; a selected last row stops it all.
    void Btn_MoveDownClick(vcl::TObject* sender);
    // Asks for a location; one equal to a listed one (letter case counts) is refused with an
    // information message, any other (an empty one too) becomes the last row.
    void Btn_AddClick(vcl::TObject* sender);
    void Btn_RemoveClick(vcl::TObject* sender);

    // ---- Designed controls
    TXPExtPanel* Panel_GridBorder = nullptr;
    grid::TdxTreeList* Grid_Providers = nullptr;
    grid::TdxTreeListColumn* Col_ProvidersPath = nullptr;
    TXPExtPanel* Panel_Command = nullptr;
    TXPBitBtn* Btn_MoveUp = nullptr;
    TXPBitBtn* Btn_MoveDown = nullptr;
    TXPBitBtn* Btn_Add = nullptr;
    TXPBitBtn* Btn_Remove = nullptr;

private:
    void ReadDesign(vcl::TReader& reader);
    TXPBitBtn* ReadButton(vcl::TReader& reader, const char* name, const char* caption, int left,
                          vcl::TAnchors anchors, void (TFirmwareProvidersFrame::*handler)(vcl::TObject*));
    // A new last row holding the location.
    void AppendLocation(const std::string& location);
    bool HasSelection() const { return Grid_Providers->GetSelectedCount() > 0; }
    bool IsRowSelected(int index) const;
};

} // namespace gorvik
