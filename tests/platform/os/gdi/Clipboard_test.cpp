// The clipboard: text round trips in every text format, ownership of the data, who may open it, and
// the global memory blocks the data travels in.
#include "TextTestSupport.h"

#include "os/LastError.h"
#include "os/resources/Clipboard.h"
#include "os/resources/GlobalMemory.h"

#include <cstring>

using namespace gditest;
using namespace os;

namespace {

// A window handle that is never created as a window; the tests use it and kList only as two
// distinct identities that open and own the clipboard.
const HWND kEdit = reinterpret_cast<HWND>(uintptr_t{0x1230});
const HWND kList = reinterpret_cast<HWND>(uintptr_t{0x4560});

// Returns a movable block holding a copy of `size` bytes, unlocked again so that its lock count is
// back to zero. The block stays the caller's until SetClipboardData accepts it.
HGLOBAL Block(const void* bytes, size_t size) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    std::memcpy(GlobalLock(block), bytes, size);
    GlobalUnlock(block);
    return block;
}

// Reads the block as text up to its first NUL. A null handle locks to null and gives an empty
// string, so a missing format fails the comparison instead of being dereferenced.
std::u16string WideText(HANDLE data) {
    const auto* text = static_cast<const char16_t*>(GlobalLock(static_cast<HGLOBAL>(data)));
    std::u16string out = text ? text : u"";
    GlobalUnlock(static_cast<HGLOBAL>(data));
    return out;
}

std::string NarrowText(HANDLE data) {
    const auto* text = static_cast<const char*>(GlobalLock(static_cast<HGLOBAL>(data)));
    std::string out = text ? text : "";
    GlobalUnlock(static_cast<HGLOBAL>(data));
    return out;
}

class ClipboardTest : public FreshContextTest {};

TEST_F(ClipboardTest, UnicodeTextRoundTripsAndIsOfferedAsEightBitText) {
    const std::u16string text = u"Gr\u00FC\u00DFe \u2713";
    ASSERT_TRUE(OpenClipboard(kEdit));
    ASSERT_TRUE(EmptyClipboard());
    // The size includes the terminator: seven characters plus one NUL, times 2 bytes, is 16 bytes.
    HGLOBAL block = Block(text.c_str(), (text.size() + 1) * sizeof(char16_t));
    EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, block), block);
    ASSERT_TRUE(CloseClipboard());

    EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_BITMAP));
    // The window that had the clipboard open when it was emptied and filled stays the owner after
    // closing.
    EXPECT_EQ(GetClipboardOwner(), kEdit);

    ASSERT_TRUE(OpenClipboard(kList));
    EXPECT_EQ(WideText(GetClipboardData(CF_UNICODETEXT)), text);
    HANDLE narrow = GetClipboardData(CF_TEXT);
    EXPECT_EQ(NarrowText(narrow), "Gr\xC3\xBC\xC3\x9F" "e \xE2\x9C\x93");
    // A second request hands back the same handle, so the eight-bit form is converted once and
    // then cached.
    EXPECT_EQ(GetClipboardData(CF_TEXT), narrow); // made once, kept by the clipboard
    CloseClipboard();
}

TEST_F(ClipboardTest, EightBitTextIsOfferedAsUnicode) {
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    // Three characters and a NUL make 4 bytes; "new" below is 4 UTF-16 units, or 8 bytes.
    SetClipboardData(CF_TEXT, Block("a\tb", 4));
    EXPECT_EQ(WideText(GetClipboardData(CF_UNICODETEXT)), u"a\tb");
    // New text replaces what was made from the old.
    SetClipboardData(CF_UNICODETEXT, Block(u"new", 8));
    EXPECT_EQ(NarrowText(GetClipboardData(CF_TEXT)), "a\tb"); // set text wins over made text
    EXPECT_EQ(WideText(GetClipboardData(CF_UNICODETEXT)), u"new");
    CloseClipboard();
}

// Every call fails while no one has the clipboard open.
TEST_F(ClipboardTest, NothingWithoutOpening) {
    HGLOBAL block = Block(u"x", 4);
    EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, block), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLIPBOARD_NOT_OPEN));
    EXPECT_EQ(GetClipboardData(CF_UNICODETEXT), nullptr);
    EXPECT_FALSE(EmptyClipboard());
    EXPECT_FALSE(CloseClipboard());
    // GlobalFree returns null on success, so the refused SetClipboardData did not take the block.
    EXPECT_EQ(GlobalFree(block), nullptr); // still the caller's
}

TEST_F(ClipboardTest, OneWindowHoldsItOpen) {
    ASSERT_TRUE(OpenClipboard(kEdit));
    EXPECT_FALSE(OpenClipboard(kList));
    // The window that already holds the clipboard may open it again; only another window is
    // refused.
    EXPECT_TRUE(OpenClipboard(kEdit));
    CloseClipboard();
    EXPECT_TRUE(OpenClipboard(kList));
    CloseClipboard();
}

TEST_F(ClipboardTest, ClipboardOwnsAndFreesItsData) {
    TCanvas canvas(4, 4);
    HBITMAP picture = CreateCompatibleBitmap(canvas.Dc, 5, 5);
    HGLOBAL text = Block(u"t", 4);
    ASSERT_TRUE(OpenClipboard(kEdit));
    EmptyClipboard();
    EXPECT_EQ(SetClipboardData(CF_BITMAP, picture), picture);
    EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, text), text);
    EXPECT_EQ(GetClipboardData(CF_BITMAP), picture);
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_BITMAP));
    ASSERT_TRUE(EmptyClipboard());
    // Emptying frees what the clipboard owned: the bitmap handle no longer names an object, and
    // the text block no longer has a size.
    EXPECT_EQ(GetObjectType(picture), 0u);
    EXPECT_EQ(GlobalSize(text), 0u);
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_UNICODETEXT));
    // Data that does not fit its format is refused.
    EXPECT_EQ(SetClipboardData(CF_BITMAP, Block("x", 1)), nullptr);
    // A handle that names no global block is refused for a text format.
    EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, reinterpret_cast<HANDLE>(uintptr_t{0x99})), nullptr);
    CloseClipboard();
}

TEST(GlobalMemoryTest, LocksCountAndFreedBlocksAreGone) {
    TScopedOsContext context(SettingsFromEnvironment());
    // GHND asks for a movable, zero-filled block, which is why the six bytes read back as zeros.
    HGLOBAL block = GlobalAlloc(GHND, 6);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(GlobalSize(block), 6u);
    auto* bytes = static_cast<uint8_t*>(GlobalLock(block));
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 6), std::vector<uint8_t>(6, 0));
    // Locking twice gives the same address and a lock count of two.
    EXPECT_EQ(GlobalLock(block), bytes); // blocks never move
    EXPECT_TRUE(GlobalUnlock(block));   // still locked once
    // Unlocking down to zero returns FALSE with ERROR_SUCCESS. Only a further unlock reports
    // ERROR_NOT_LOCKED.
    EXPECT_FALSE(GlobalUnlock(block));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_FALSE(GlobalUnlock(block));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_LOCKED));
    EXPECT_EQ(GlobalFree(block), nullptr);
    // After the first free, freeing again fails and returns the handle, and locking it gives null.
    EXPECT_EQ(GlobalFree(block), block);
    EXPECT_EQ(GlobalLock(block), nullptr);
    // A request for 2^40 bytes is refused with null rather than allocated.
    EXPECT_EQ(GlobalAlloc(GHND, size_t{1} << 40), nullptr);
}

} // namespace
