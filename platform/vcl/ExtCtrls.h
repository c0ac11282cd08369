// The timer component, panels, images, shapes and bevels.
#pragma once

#include "vcl/Classes_Components.h"
#include "vcl/Controls.h"

#include "os/WinTypes.h"

namespace vcl {

// Calls OnTimer every Interval milliseconds of the system clock while it is enabled, has an
// interval and has a handler; it runs through the message loop (WM_TIMER of its own hidden
// window). An exception in the handler goes to the application's exception handling.
class TTimer : public TComponent {
public:
    explicit TTimer(TComponent* owner);
    ~TTimer() override;

    bool GetEnabled() const { return FEnabled; }
    void SetEnabled(bool enabled);
    unsigned GetInterval() const { return FInterval; }
    void SetInterval(unsigned interval);
    const TNotifyEvent& GetOnTimer() const { return FOnTimer; }
    void SetOnTimer(TNotifyEvent handler);

protected:
    virtual void Timer();

private:
    void UpdateTimer();
    os::HWND FWindowHandle = nullptr;
    unsigned FInterval = 1000;
    bool FEnabled = true;
    TNotifyEvent FOnTimer;
};

// Draws the 3D frame of a rectangle, `width` lines deep (top and left in one colour, bottom and
// right in the other), and leaves the rectangle shrunk by the frame.
void Frame3D(TCanvas* canvas, TRect& rect, TColor topColor, TColor bottomColor, int width);

enum class TBevelCut : uint8_t { bvNone, bvLowered, bvRaised, bvSpace };

// A container with a raised or lowered bevel, a border and a centred caption.
class TCustomPanel : public TCustomControl {
public:
    explicit TCustomPanel(TComponent* owner);

    TAlignment GetAlignment() const { return FAlignment; }
    void SetAlignment(TAlignment alignment);
    TBevelCut GetBevelInner() const { return FBevelInner; }
    void SetBevelInner(TBevelCut bevel);
    TBevelCut GetBevelOuter() const { return FBevelOuter; }
    void SetBevelOuter(TBevelCut bevel);
    int GetBevelWidth() const { return FBevelWidth; }
    void SetBevelWidth(int width);
    TBorderWidth GetBorderWidth() const { return FBorderWidth; }
    void SetBorderWidth(TBorderWidth width);
    TBorderStyle GetBorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle style);
    bool GetFullRepaint() const { return FFullRepaint; }
    void SetFullRepaint(bool fullRepaint) { FFullRepaint = fullRepaint; }

protected:
    void CreateParams(TCreateParams& params) override;
    void AdjustClientRect(TRect& rect) override;
    void Paint() override;
    void CMTextChanged(TMessage& message) override;
    void WMWindowPosChanged(TMessage& message) override;

private:
    TAlignment FAlignment = taCenter;
    TBevelCut FBevelInner = TBevelCut::bvNone;
    TBevelCut FBevelOuter = TBevelCut::bvRaised;
    int FBevelWidth = 1;
    TBorderWidth FBorderWidth = 0;
    TBorderStyle FBorderStyle = TBorderStyle::bsNone;
    bool FFullRepaint = true;
};

class TPanel : public TCustomPanel {
public:
    using TCustomPanel::TCustomPanel;
    void GetPublishedProperties(TPropertyList& list) const override;
};

// Shows a picture: at its own size, centred, stretched or scaled in proportion; transparent
// pictures let the parent show through.
class TImage : public TGraphicControl {
public:
    explicit TImage(TComponent* owner);
    ~TImage() override;

    TPicture* GetPicture() const { return FPicture.get(); }
    void SetPicture(TPicture* picture) { FPicture->Assign(picture); }
    // The canvas of the picture's bitmap (made of the control's size when the picture is empty);
    // EInvalidOperation "Can only modify an image if it contains a bitmap" for another graphic.
    TCanvas* GetImageCanvas();
    bool GetCenter() const { return FCenter; }
    void SetCenter(bool center);
    bool GetStretch() const { return FStretch; }
    void SetStretch(bool stretch);
    bool GetProportional() const { return FProportional; }
    void SetProportional(bool proportional);
    bool GetTransparent() const { return FTransparent; }
    void SetTransparent(bool transparent);
    // Where the picture is drawn in the control.
    TRect DestRect();

protected:
    void Paint() override;
    bool CanAutoSize(int& newWidth, int& newHeight) override;

private:
    void PictureChanged();
    std::unique_ptr<TPicture> FPicture;
    bool FCenter = false;
    bool FStretch = false;
    bool FProportional = false;
    bool FTransparent = false;
    bool FDrawing = false;
};

enum class TShapeType : uint8_t { stRectangle, stSquare, stRoundRect, stRoundSquare, stEllipse, stCircle };

class TShape : public TGraphicControl {
public:
    explicit TShape(TComponent* owner);
    ~TShape() override;
    TPen* GetPen() const { return FPen.get(); }
    void SetPen(TPen* pen) { FPen->Assign(pen); }
    TBrush* GetBrush() const { return FBrush.get(); }
    void SetBrush(TBrush* brush) { FBrush->Assign(brush); }
    TShapeType GetShape() const { return FShape; }
    void SetShape(TShapeType shape);

protected:
    void Paint() override;

private:
    std::unique_ptr<TPen> FPen;
    std::unique_ptr<TBrush> FBrush;
    TShapeType FShape = TShapeType::stRectangle;
};

enum class TBevelShape : uint8_t { bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine, bsSpacer };
enum class TBevelStyle : uint8_t { bsLowered, bsRaised };

class TBevel : public TGraphicControl {
public:
    explicit TBevel(TComponent* owner);
    TBevelShape GetShape() const { return FShape; }
    void SetShape(TBevelShape shape);
    TBevelStyle GetStyle() const { return FStyle; }
    void SetStyle(TBevelStyle style);

protected:
    void Paint() override;

private:
    TBevelShape FShape = TBevelShape::bsBox;
    TBevelStyle FStyle = TBevelStyle::bsLowered;
};

} // namespace vcl
