// Image lists: cells cut from a strip, masks, drawing styles and the disabled look.
#include "vcl/ImgList.h"

#include <gtest/gtest.h>

namespace {

using namespace vcl;

// Reads through the bitmap's canvas, so the result is the colour the canvas reports at that pixel
// of the bitmap.
TColor PixelOf(TBitmap& bitmap, int x, int y) { return bitmap.GetCanvas()->GetPixel(x, y); }

// Builds a 24-bit bitmap of w x h pixels with every pixel set to one colour; the tests use it both
// as image sources and as drawing targets.
std::unique_ptr<TBitmap> Filled(int w, int h, TColor color) {
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetPixelFormat(TPixelFormat::pf24bit);
    bitmap->SetSize(w, h);
    bitmap->GetCanvas()->GetBrush()->SetColor(color);
    bitmap->GetCanvas()->FillRect(Rect(0, 0, w, h));
    return bitmap;
}

// A strip of two 4 x 4 images on fuchsia: a red square in the first, a blue one in the second,
// each covering the cell's top-left 2 x 2 pixels.
std::unique_ptr<TBitmap> Strip() {
    auto strip = Filled(8, 4, clFuchsia);
    strip->GetCanvas()->GetBrush()->SetColor(clRed);
    strip->GetCanvas()->FillRect(Rect(0, 0, 2, 2));
    strip->GetCanvas()->GetBrush()->SetColor(clBlue);
    strip->GetCanvas()->FillRect(Rect(4, 0, 6, 2));
    return strip;
}

// The strip is 8 pixels wide and the list's cells are 4, so AddMasked cuts it into two images; the
// return value 0 is the index of the first one added.
TEST(ImageLists, AStripBecomesOneImagePerCellAndMaskedPixelsStayOut) {
    auto owner = CreateOwned<TComponent>();
    auto* list = Create<TImageList>(owner.get(), 4, 4);
    int changes = 0;
    list->OnChange = [&](TObject*) { ++changes; };
    auto strip = Strip();
    EXPECT_EQ(list->AddMasked(strip.get(), clFuchsia), 0);
    EXPECT_EQ(list->GetCount(), 2);
    // Two images arrive from one call, yet OnChange fires only once.
    EXPECT_EQ(changes, 1);

    auto target = Filled(8, 8, clWhite);
    // Image 1 drawn at (2,2) puts its blue top-left pixel at (2,2); target pixel (5,5) is the
    // image's pixel (3,3), which was fuchsia in the strip and so is masked out.
    list->Draw(target->GetCanvas(), 2, 2, 1);
    EXPECT_EQ(PixelOf(*target, 2, 2), clBlue);
    EXPECT_EQ(PixelOf(*target, 5, 5), clWhite); // fuchsia left out
    // Only indexes 0 and 1 exist, so index 7 draws nothing and raises no error.
    list->Draw(target->GetCanvas(), 0, 0, 7);   // no such image: nothing
    EXPECT_EQ(PixelOf(*target, 0, 0), clWhite);

    TBitmap single;
    list->GetBitmap(0, &single);
    EXPECT_EQ(single.GetWidth(), 4);
    EXPECT_EQ(PixelOf(single, 0, 0), clRed);
    // Cell pixel (3,3) was masked, and the copied-out bitmap holds white there.
    EXPECT_EQ(PixelOf(single, 3, 3), clWhite);
}

TEST(ImageLists, ABackgroundColourFillsTheMaskedPartsOfANormalDrawing) {
    auto owner = CreateOwned<TComponent>();
    auto* list = Create<TImageList>(owner.get(), 4, 4);
    auto strip = Strip();
    list->AddMasked(strip.get(), clFuchsia);
    list->SetBkColor(clLime);
    auto target = Filled(4, 4, clWhite);
    list->Draw(target->GetCanvas(), 0, 0, 0);
    // With no style given, the masked pixel (3,3) takes the background colour lime instead of
    // leaving the white target showing.
    EXPECT_EQ(PixelOf(*target, 3, 3), clLime);
    // dsTransparent skips the background fill, so only the unmasked red pixels are drawn.
    list->Draw(target->GetCanvas(), 0, 0, 0, TDrawingStyle::dsTransparent, TImageType::itImage);
    EXPECT_EQ(PixelOf(*target, 0, 0), clRed);
}

TEST(ImageLists, SelectionBlendsHalfOfTheBlendColourIntoTheImage) {
    auto owner = CreateOwned<TComponent>();
    auto* list = Create<TImageList>(owner.get(), 4, 4);
    auto red = Filled(4, 4, clRed);
    list->Add(red.get(), nullptr);
    list->SetBlendColor(clBlue);
    auto target = Filled(4, 4, clWhite);
    list->Draw(target->GetCanvas(), 0, 0, 0, TDrawingStyle::dsSelected, TImageType::itImage);
    // Half of the blend colour is mixed in: red (255,0,0) and blue (0,0,255) meet at 127 in the
    // red and blue channels, with 0 green.
    EXPECT_EQ(PixelOf(*target, 1, 1), static_cast<TColor>(os::RGB(127, 0, 127)));
}

TEST(ImageLists, DisabledImagesAreEmbossedInHighlightAndShadow) {
    auto owner = CreateOwned<TComponent>();
    auto* list = Create<TImageList>(owner.get(), 4, 4);
    auto strip = Strip();
    list->AddMasked(strip.get(), clFuchsia);
    auto target = Filled(8, 8, clWhite);
    // The false argument draws the image disabled: the red square's pixel (0,0) comes out in the
    // shadow colour, and (2,2), just outside the square, in the highlight colour, so the highlight
    // copy sits down and to the right of the shape.
    list->Draw(target->GetCanvas(), 0, 0, 0, false);
    EXPECT_EQ(PixelOf(*target, 0, 0), static_cast<TColor>(ColorToRGB(clBtnShadow)));
    EXPECT_EQ(PixelOf(*target, 2, 2), static_cast<TColor>(ColorToRGB(clBtnHighlight)));
    EXPECT_EQ(PixelOf(*target, 3, 3), clWhite);
    // The embossing changes brushes while drawing, but the target canvas ends up with the white
    // brush it had before.
    EXPECT_EQ(target->GetCanvas()->GetBrush()->GetColor(), clWhite); // the canvas keeps its brush
}

TEST(ImageLists, ANewSizeEmptiesTheListAndUpdatesAreAnnouncedOnce) {
    auto owner = CreateOwned<TComponent>();
    auto* list = Create<TImageList>(owner.get(), 4, 4);
    auto strip = Strip();
    int changes = 0;
    list->OnChange = [&](TObject*) { ++changes; };
    list->BeginUpdate();
    list->AddMasked(strip.get(), clFuchsia);
    list->Delete(0);
    // Changes between BeginUpdate and EndUpdate are held back and reported as one OnChange; two
    // images were added and one deleted, leaving one.
    list->EndUpdate();
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(list->GetCount(), 1);
    // A new cell width empties the list, so deleting index 0 afterwards throws.
    list->SetWidth(8);
    EXPECT_EQ(list->GetCount(), 0);
    EXPECT_THROW(list->Delete(0), EInvalidOperation);
}

} // namespace
