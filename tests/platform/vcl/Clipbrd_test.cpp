// The clipboard object: text, graphics, nested opening and a clipboard held by another window.
#include "common/VclTestSupport.h"

#include "vcl/Clipbrd.h"
#include "vcl/Graphics.h"

#include "os/resources/Clipboard.h"
#include "os/resources/GlobalMemory.h"

namespace {

using namespace vcl;
using vcltest::VclTest;

class ClipboardTest : public VclTest {};

// Builds a 24-bit bitmap of w by h pixels, filled with one colour, and hands its ownership to the
// caller.
std::unique_ptr<TBitmap> Filled(int w, int h, TColor color) {
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetPixelFormat(TPixelFormat::pf24bit);
    bitmap->SetSize(w, h);
    bitmap->GetCanvas()->GetBrush()->SetColor(color);
    bitmap->GetCanvas()->FillRect(Rect(0, 0, w, h));
    return bitmap;
}

TEST_F(ClipboardTest, TextTravelsAsUnicodeText) {
    EXPECT_EQ(Clipboard().GetAsText(), "");
    // The text is UTF-8 with one non-ASCII character and a CRLF break, and both must come back
    // unchanged from GetAsText.
    Clipboard().SetAsText("Ohm: \xCE\xA9, line\r\nnext");
    EXPECT_TRUE(Clipboard().HasFormat(os::CF_UNICODETEXT));
    EXPECT_EQ(Clipboard().GetAsText(), "Ohm: \xCE\xA9, line\r\nnext");
    // Read back by the system as zero-terminated UTF-16.
    ASSERT_TRUE(os::OpenClipboard(nullptr));
    // The system clipboard is opened without the Clipboard object, so what is checked is the
    // stored CF_UNICODETEXT data itself and not a cached copy.
    auto* memory = static_cast<os::HGLOBAL>(os::GetClipboardData(os::CF_UNICODETEXT));
    ASSERT_NE(memory, nullptr);
    // The u16string is built from the locked pointer and reads up to the first zero unit, so this
    // also checks that the stored text is zero-terminated.
    EXPECT_EQ(std::u16string(static_cast<const char16_t*>(os::GlobalLock(memory))), u"Ohm: \u03A9, line\r\nnext");
    os::GlobalUnlock(memory);
    os::CloseClipboard();
}

TEST_F(ClipboardTest, OneOpeningPutsSeveralFormatsTogetherAndALaterPutReplacesThem) {
    auto red = Filled(4, 3, clRed);
    Clipboard().SetAsText("old");
    Clipboard().Open();
    Clipboard().SetAsText("text");
    // Open and Close nest, and only the outermost Close ends the opening, so the text and the
    // bitmap are stored together.
    Clipboard().Open(); // nested: still one opening
    Clipboard().Assign(red.get());
    Clipboard().Close();
    // Checked between the inner and the outer Close: the bitmap is already visible while the
    // opening is still held.
    EXPECT_TRUE(Clipboard().HasFormat(os::CF_BITMAP));
    Clipboard().Close();
    EXPECT_EQ(Clipboard().GetAsText(), "text");
    TBitmap copy;
    // Assigning from the clipboard reads its CF_BITMAP data; size and a pixel are checked against
    // the 4 by 3 red source.
    copy.Assign(&Clipboard());
    EXPECT_EQ(copy.GetWidth(), 4);
    EXPECT_EQ(copy.GetHeight(), 3);
    EXPECT_EQ(copy.GetCanvas()->GetPixel(2, 1), clRed);
    TPicture picture;
    picture.Assign(&Clipboard());
    // The picture chooses its graphic class from the clipboard contents; a bitmap format yields a
    // TBitmap.
    ASSERT_NE(dynamic_cast<TBitmap*>(picture.GetGraphic()), nullptr);
    EXPECT_EQ(picture.GetWidth(), 4);

    // Outside an opening every put starts afresh.
    Clipboard().SetAsText("alone");
    EXPECT_FALSE(Clipboard().HasFormat(os::CF_BITMAP));
    Clipboard().Clear();
    EXPECT_FALSE(Clipboard().HasFormat(os::CF_UNICODETEXT));
    // With nothing left on the clipboard there is no graphic to read, and Assign throws instead of
    // leaving the bitmap unchanged.
    EXPECT_THROW(copy.Assign(&Clipboard()), EInvalidGraphic);
}

TEST_F(ClipboardTest, AClipboardHeldOpenByAnotherWindowCannotBeOpened) {
    auto* form = Create<TForm>(&Application());
    // The form's window holds the clipboard open, so both an explicit Open and a put, which opens
    // implicitly, throw EClipboardException.
    ASSERT_TRUE(os::OpenClipboard(form->GetHandle()));
    EXPECT_THROW(Clipboard().Open(), EClipboardException);
    EXPECT_THROW(Clipboard().SetAsText("x"), EClipboardException);
    os::CloseClipboard();
    // Once the other window has closed the clipboard, a put and a read work again.
    Clipboard().SetAsText("x");
    EXPECT_EQ(Clipboard().GetAsText(), "x");
}

} // namespace
