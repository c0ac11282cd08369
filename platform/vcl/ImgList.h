// Image lists: pictures of one size kept together and drawn by index, transparent through their
// masks, blended for focus and selection, embossed when disabled.
#pragma once

#include "vcl/Classes_Components.h"
#include "vcl/Graphics.h"

#include <memory>
#include <vector>

namespace vcl {

enum class TDrawingStyle : uint8_t { dsFocus, dsSelected, dsNormal, dsTransparent };
enum class TImageType : uint8_t { itImage, itMask };

class TCustomImageList : public TComponent {
public:
    explicit TCustomImageList(TComponent* owner);
    TCustomImageList(TComponent* owner, int width, int height);
    ~TCustomImageList() override;

    void Assign(TPersistent* source) override;

    int GetCount() const { return static_cast<int>(FImages.size()); }
    int GetWidth() const { return FWidth; }
    int GetHeight() const { return FHeight; }
    // A new size empties the list.
    void SetWidth(int width);
    void SetHeight(int height);
    TColor GetBkColor() const { return FBkColor; }
    void SetBkColor(TColor color);
    TColor GetBlendColor() const { return FBlendColor; }
    void SetBlendColor(TColor color);
    TDrawingStyle GetDrawingStyle() const { return FDrawingStyle; }
    void SetDrawingStyle(TDrawingStyle style);
    TImageType GetImageType() const { return FImageType; }
    void SetImageType(TImageType type);
    bool GetMasked() const { return FMasked; }
    void SetMasked(bool masked);

    // Adds every cell of the image (its width divided by the list's width, at least one): the mask
    // (1 = transparent) may be nullptr. The index of the first image added, -1 when none fits.
    int Add(TBitmap* image, TBitmap* mask);
    // As Add, with the pixels of the colour transparent (and made black in the stored image).
    int AddMasked(TBitmap* image, TColor maskColor);
    int AddIcon(TIcon* icon);
    void Insert(int index, TBitmap* image, TBitmap* mask);
    void Replace(int index, TBitmap* image, TBitmap* mask);
    void Delete(int index);
    void Move(int currentIndex, int newIndex);
    void Clear();

    // Draws the image at (x, y); an index outside the list draws nothing.
    void Draw(TCanvas* canvas, int x, int y, int index, bool enabled = true);
    void Draw(TCanvas* canvas, int x, int y, int index, TDrawingStyle style, TImageType type, bool enabled = true);
    // The image on a bitmap of the list's size (its transparent parts white).
    void GetBitmap(int index, TBitmap* image);

    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate();

    TNotifyEvent OnChange;

protected:
    virtual void Change();
    virtual void DoDraw(int index, TCanvas* canvas, int x, int y, TDrawingStyle style, TImageType type, bool enabled);

private:
    struct TCell {
        std::unique_ptr<TBitmap> Image; // 32 bits
        std::unique_ptr<TBitmap> Mask;  // 1 bit, 1 = transparent; none: opaque
    };
    std::vector<TCell> MakeCells(TBitmap* image, TBitmap* mask) const;
    bool ValidIndex(int index) const { return index >= 0 && index < GetCount(); }

    std::vector<TCell> FImages;
    int FWidth = 16;
    int FHeight = 16;
    TColor FBkColor = clNone;
    TColor FBlendColor = clNone;
    TDrawingStyle FDrawingStyle = TDrawingStyle::dsNormal;
    TImageType FImageType = TImageType::itImage;
    bool FMasked = true;
    int FUpdateCount = 0;
    bool FChanged = false;
};

class TImageList : public TCustomImageList {
public:
    using TCustomImageList::TCustomImageList;
};

} // namespace vcl
