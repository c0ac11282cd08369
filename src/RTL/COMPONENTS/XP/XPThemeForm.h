// The dialog frame with the XP look, applied to every server dialog right after its form resource
// has been read: its own caption with icon, text and caption buttons, thin borders, and a window
// region with rounded top corners.
#pragma once

#include "RTL/COMPONENTS/XP/WinXPFormTheme.h"

#include "vcl/Controls.h"
#include "vcl/Forward.h"

namespace gorvik {

// Acts only in the library's own XP look (theme mode 1); in the other modes the dialog keeps the
// system frame.
void ApplyXPFormTheme(vcl::TCustomForm* dialog);

// Caption buttons: 0 none, 1 help, 2 minimize, 3 maximize or restore, 4 close.
constexpr int cbNone = 0, cbHelp = 1, cbMinimize = 2, cbMaximize = 3, cbClose = 4;

// Takes over the dialog's non-client messages; owned by the dialog.
class TThemeForm : public vcl::TComponent {
public:
    TThemeForm(vcl::TCustomForm* dialog, TFormThemeData* themeData);
    ~TThemeForm() override;

    int GetHotButton() const { return FHotButton; }
    int GetPressedButton() const { return FPressedButton; }
    // Where each element lies in window coordinates of a window of that size (empty when hidden).
    vcl::TRect ButtonRect(int button, int width);
    vcl::TRect IconRect();
    vcl::TRect CaptionTextRect(int width);
    bool IsShown(int button);
    int ButtonState(int button);

private:
    void WndProc(vcl::TMessage& message);
    void DefaultHandler(vcl::TMessage& message);
    int ButtonAt(os::POINT screen);
    void PaintFrame(bool active);
    void PaintCaption(os::HDC dc, bool active);
    void SetRegion(int width, int height, bool redraw);
    void SetHot(int button);
    void SetPressed(int button);
    bool IconShown();
    void SendCommand();

    int FCapturedButton = cbNone;
    vcl::TCustomForm* FDialog;
    std::function<void(vcl::TMessage&)> FPreviousProc;
    int FHeight = 0;
    int FHotButton = cbNone;
    int FPressedButton = cbNone;
    bool FInResize = false;
    int FWidth = 0;
    bool FRegionDirty = false;
    TFormThemeData* FThemeData;
};

} // namespace gorvik
