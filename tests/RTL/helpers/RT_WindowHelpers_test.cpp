// The window helpers: the hidden message window, dialog geometry in the registry, monitors, clip
// regions, the parent's background under a control, colour arithmetic, shortened paths and the
// code hooks.
#include "RTL/RT_WindowHelpers.h"

#include "common/VclTestSupport.h"

#include "os/RegistryBatch.h"
#include "os/themes/Themes.h"
#include "rtl/Registry.h"
#include "vcl/Forms.h"

#include <cstring>

namespace gorvik {
namespace {

using vcltest::VclTest;

class WindowHelpers : public VclTest {
protected:
    // Clears the forms key after every test, so a key set by a geometry test does not reach the
    // next test.
    ~WindowHelpers() override { FormsRegistryKey().clear(); }
};

// ---- Hidden window ---------------------------------------------------------------------------------

TEST_F(WindowHelpers, TheHiddenWindowPassesMessagesToItsHandlerAndTheRestToTheDefault) {
    std::vector<os::UINT> seen;
    // Built in place inside a std::optional so that the test can destroy the object part-way
    // through with reset() and then check that its window went with it.
    std::optional<TCustomWndProcObject> object(std::in_place);
    ASSERT_NE(object->Handle, nullptr);
    const os::HWND window = object->Handle;
    EXPECT_FALSE(os::IsWindowVisible(window));

    // Records every message that reaches the handler, but sets handled only for WM_USER + 7, so
    // all other messages fall through to the default procedure.
    object->OnMessage = [&](vcl::TMessage& message, bool& handled) {
        seen.push_back(message.Msg);
        if (message.Msg == os::WM_USER + 7) {
            // The answer is the sum of the two parameters: 40 and 2 give the 42 that SendMessage
            // returns below.
            message.Result = static_cast<os::LRESULT>(message.WParam + message.LParam);
            handled = true;
        }
    };
    EXPECT_EQ(os::SendMessage(window, os::WM_USER + 7, 40, 2), 42);

    // Unhandled: the default procedure keeps the text and answers its length.
    EXPECT_EQ(os::SendMessage(window, os::WM_SETTEXT, 0, reinterpret_cast<os::LPARAM>("ready")), os::TRUE);
    // The default procedure stored "ready" from the WM_SETTEXT above, so the length it answers is
    // 5.
    EXPECT_EQ(os::SendMessage(window, os::WM_GETTEXTLENGTH, 0, 0), 5);

    // A posted message waits in the thread's queue until it is pumped, so the loop below must run
    // PeekMessage and DispatchMessage before the handler can have seen it.
    os::PostMessage(window, os::WM_USER + 9, 0, 0);
    os::MSG msg;
    while (os::PeekMessage(&msg, nullptr, 0, 0, os::PM_REMOVE))
        os::DispatchMessage(&msg);
    EXPECT_NE(std::find(seen.begin(), seen.end(), os::WM_USER + 9), seen.end()) << "posted work arrives too";

    // Destroying the object must destroy its window too, so the handle saved earlier no longer
    // names a window.
    object.reset();
    EXPECT_FALSE(os::IsWindow(window));
}

// With no OnMessage set, every message goes to the default procedure: the text is stored, and
// GetWindowText copies its 3 characters plus a terminator into the 8-byte buffer.
TEST_F(WindowHelpers, AHiddenWindowWithoutHandlerAnswersLikeTheDefaultProcedure) {
    TCustomWndProcObject object;
    EXPECT_EQ(os::SendMessage(object.Handle, os::WM_SETTEXT, 0, reinterpret_cast<os::LPARAM>("abc")), os::TRUE);
    char text[8] = {};
    EXPECT_EQ(os::GetWindowText(object.Handle, text, 8), 3);
    EXPECT_STREQ(text, "abc");
}

// ---- Dialog geometry -------------------------------------------------------------------------------

class TGeometryDialog : public vcl::TForm {
public:
    using vcl::TForm::TForm;
};
// A second form class whose name differs from TGeometryDialog, so nothing is stored under its
// subkey and restoring leaves its bounds as they are.
class TOtherDialog : public vcl::TForm {
public:
    using vcl::TForm::TForm;
};

// Base key under which each dialog class keeps its geometry, in a subkey named after the class.
constexpr const char* kFormsKey = "Software\\Veltrane2004\\Quellmark\\Forms";

TEST_F(WindowHelpers, DialogGeometryIsKeptPerDialogClass) {
    FormsRegistryKey() = kFormsKey;
    auto* dialog = vcl::Create<TGeometryDialog>(&vcl::Application());
    dialog->SetBounds(120, 80, 400, 300);
    // Saves both size and position under kFormsKey plus the class name; the reads below show that
    // the subkey is TGeometryDialog and that it holds all four values.
    SaveDialogGeometry(dialog, true, true);

    rtl::TRegistry registry;
    ASSERT_TRUE(registry.OpenKeyReadOnly(std::string(kFormsKey) + "\\TGeometryDialog"));
    EXPECT_EQ(registry.ReadInteger("Width"), 400);
    EXPECT_EQ(registry.ReadInteger("Height"), 300);
    EXPECT_EQ(registry.ReadInteger("Left"), 120);
    EXPECT_EQ(registry.ReadInteger("Top"), 80);

    dialog->SetBounds(10, 20, 200, 100);
    // The first flag selects the size and the second the position: true, false brings back 400 x
    // 300 but keeps the current 10, 20.
    RestoreDialogGeometry(dialog, true, false);
    EXPECT_EQ(dialog->GetBoundsRect(), vcl::Bounds(10, 20, 400, 300)) << "position kept, size restored";
    dialog->SetBounds(10, 20, 200, 100);
    // The flags false, true give the other half: the position 120, 80 comes back while the 200 x
    // 100 size stays.
    RestoreDialogGeometry(dialog, false, true);
    EXPECT_EQ(dialog->GetBoundsRect(), vcl::Bounds(120, 80, 200, 100)) << "size kept, position restored";
    RestoreDialogGeometry(dialog, true, true);
    EXPECT_EQ(dialog->GetBoundsRect(), vcl::Bounds(120, 80, 400, 300));

    auto* other = vcl::Create<TOtherDialog>(&vcl::Application());
    other->SetBounds(5, 6, 150, 90);
    RestoreDialogGeometry(other, true, true);
    EXPECT_EQ(other->GetBoundsRect(), vcl::Bounds(5, 6, 150, 90)) << "nothing stored for this class";
}

// The four values are one change of the registry: one write of its file, so that a kill keeps
// the old geometry or the new one.
TEST_F(WindowHelpers, ADialogsGeometryIsOneWriteOfTheRegistry) {
    FormsRegistryKey() = kFormsKey;
    auto* dialog = vcl::Create<TGeometryDialog>(&vcl::Application());
    dialog->SetBounds(120, 80, 400, 300);
    // Runs twice. The first save creates the values, and the second overwrites them with the
    // bounds set at the end of the first pass. Each save must cost exactly one write of the
    // registry file.
    for (const char* when : {"first save", "a later save"}) {
        SCOPED_TRACE(when);
        // The counts are read just before the save, so only that save's writes enter the
        // difference.
        const os::TRegistryFileCounts before = os::GetRegistryFileCounts();
        EXPECT_TRUE(SaveDialogGeometry(dialog, true, true));
        EXPECT_EQ(os::GetRegistryFileCounts().Writes - before.Writes, 1u);
        dialog->SetBounds(20, 30, 500, 350);
    }
}

TEST_F(WindowHelpers, SavingOnlyTheSizeLeavesTheStoredPositionAlone) {
    FormsRegistryKey() = kFormsKey;
    auto* dialog = vcl::Create<TGeometryDialog>(&vcl::Application());
    dialog->SetBounds(1, 2, 300, 200);
    // Stores only the position 1, 2. The next call stores only the size 320 x 240, and restoring
    // both must combine them into 1, 2, 320, 240 instead of taking the position 50, 60 from the
    // second save.
    SaveDialogGeometry(dialog, false, true);
    dialog->SetBounds(50, 60, 320, 240);
    SaveDialogGeometry(dialog, true, false);

    dialog->SetBounds(0, 0, 10, 10);
    RestoreDialogGeometry(dialog, true, true);
    EXPECT_EQ(dialog->GetBoundsRect(), vcl::Bounds(1, 2, 320, 240));
}

// ---- Monitors --------------------------------------------------------------------------------------

TEST_F(WindowHelpers, TheMonitorNearestToAPointIsDescribed) {
    // Two monitors side by side. The first is 800 x 600 at the origin with a work area 570 pixels
    // high; the second is 800 x 900 starting at x = 800. The point 1000, 100 lies inside the
    // second.
    ASSERT_TRUE(os::screen::SetMonitors({{os::RECT{0, 0, 800, 600}, os::RECT{0, 0, 800, 570}},
                                         {os::RECT{800, 0, 1600, 900}, os::RECT{800, 0, 1600, 880}}}));
    os::MONITORINFO info;
    GetMonitorInfoAtPoint(os::POINT{1000, 100}, info);
    // 40 bytes is the size of MONITORINFO: a 4-byte cbSize, two 16-byte rectangles and a 4-byte
    // flags field.
    EXPECT_EQ(info.cbSize, 40u);
    EXPECT_EQ(info.rcMonitor, (os::RECT{800, 0, 1600, 900}));
    EXPECT_EQ(info.rcWork, (os::RECT{800, 0, 1600, 880}));
    // No flags here, because only the first monitor in the list is the primary one, as the check
    // further down shows.
    EXPECT_EQ(info.dwFlags, 0u);

    // x = -500 lies left of every monitor, so the monitor nearest to the point, the first, is
    // described.
    GetMonitorInfoAtPoint(os::POINT{-500, 50}, info);
    EXPECT_EQ(info.rcMonitor, (os::RECT{0, 0, 800, 600})) << "the nearest one";
    EXPECT_EQ(info.dwFlags, os::MONITORINFOF_PRIMARY);
}

// ---- Clip regions ----------------------------------------------------------------------------------

class MemoryDC {
public:
    // Creates a memory context compatible with the screen, selects a 32-bit bitmap into it and
    // fills it white, so any pixel that a helper did not paint reads back as white.
    MemoryDC(int width, int height) : FDC(os::CreateCompatibleDC(nullptr)) {
        FBitmap = os::CreateBitmap(width, height, 1, 32, nullptr);
        FOld = os::SelectObject(FDC, FBitmap);
        os::RECT all{0, 0, width, height};
        os::HBRUSH white = os::CreateSolidBrush(os::RGB(255, 255, 255));
        os::FillRect(FDC, &all, white);
        os::DeleteObject(white);
    }
    // The original object goes back into the context before the bitmap is deleted, because GDI
    // does not delete a bitmap that is still selected into a context.
    ~MemoryDC() {
        os::SelectObject(FDC, FOld);
        os::DeleteObject(FBitmap);
        os::DeleteDC(FDC);
    }
    os::HDC Get() const { return FDC; }

private:
    os::HDC FDC;
    os::HBITMAP FBitmap = nullptr;
    // The object the context held before the bitmap, kept so the destructor can select it back.
    os::HGDIOBJ FOld = nullptr;
};

TEST_F(WindowHelpers, AContextWithoutClippingGetsItBackWithoutClipping) {
    MemoryDC dc(40, 40);
    // Starts non-null so that the check below proves SaveClipRegion wrote nullptr for a context
    // that had no clip region.
    os::HRGN saved = reinterpret_cast<os::HRGN>(intptr_t{1});
    // With the last argument false the clipping is limited to the rectangle, as the clip box
    // shows; with true, as in the next test, the rectangle is cut out instead.
    SaveClipRegion(dc.Get(), os::RECT{10, 10, 20, 20}, saved, false);
    EXPECT_EQ(saved, nullptr);
    os::RECT box;
    os::GetClipBox(dc.Get(), &box);
    EXPECT_EQ(box, (os::RECT{10, 10, 20, 20})) << "limited to the rectangle";

    RestoreClipRegion(dc.Get(), saved);
    os::HRGN probe = os::CreateRectRgn(0, 0, 0, 0);
    // GetClipRgn returns 0 when the context has no clip region and 1 when it has one.
    EXPECT_EQ(os::GetClipRgn(dc.Get(), probe), 0) << "no clipping any more";
    os::DeleteObject(probe);
}

TEST_F(WindowHelpers, ExcludingARectangleAndRestoringThePreviousClipRegion) {
    MemoryDC dc(40, 40);
    os::HRGN original = os::CreateRectRgn(0, 0, 30, 30);
    // SelectClipRgn copies the region into the context, so the test still owns original and
    // deletes it at the end.
    os::SelectClipRgn(dc.Get(), original);

    os::HRGN saved = nullptr;
    SaveClipRegion(dc.Get(), os::RECT{5, 5, 15, 15}, saved, true);
    ASSERT_NE(saved, nullptr);
    EXPECT_TRUE(os::EqualRgn(saved, original));
    // The point 10, 10 lies in the excluded 5..15 square. The point 20, 20 is inside the original
    // 0..30 region but outside the square, so it stays visible.
    EXPECT_FALSE(os::PtVisible(dc.Get(), 10, 10)) << "the rectangle is cut out";
    EXPECT_TRUE(os::PtVisible(dc.Get(), 20, 20));

    RestoreClipRegion(dc.Get(), saved);
    os::HRGN now = os::CreateRectRgn(0, 0, 0, 0);
    ASSERT_EQ(os::GetClipRgn(dc.Get(), now), 1);
    EXPECT_TRUE(os::EqualRgn(now, original));
    // GetObjectType gives 0 for a handle that no longer names an object, so RestoreClipRegion has
    // deleted the region it was given.
    EXPECT_EQ(os::GetObjectType(saved), 0u) << "the saved region is deleted";
    os::DeleteObject(now);
    os::DeleteObject(original);
}

// ---- Parent background -----------------------------------------------------------------------------

// A parent whose left part up to x = 50 is red and the rest blue.
class TStripedParent : public vcl::TCustomControl {
public:
    using vcl::TCustomControl::TCustomControl;

protected:
    // Red covers x = 0 to 49 and blue starts at 50, because FillRect leaves out the right edge of
    // its rectangle.
    void Paint() override {
        vcl::TCanvas* canvas = GetCanvas();
        canvas->GetBrush()->SetColor(vcl::clRed);
        canvas->FillRect(vcl::Rect(0, 0, 50, GetHeight()));
        canvas->GetBrush()->SetColor(vcl::clBlue);
        canvas->FillRect(vcl::Rect(50, 0, GetWidth(), GetHeight()));
    }
};

TEST_F(WindowHelpers, TheParentsPictureAppearsAtTheControlsPlace) {
    auto* form = vcl::Create<vcl::TForm>(&vcl::Application());
    form->SetBounds(0, 0, 200, 150);
    auto* parent = vcl::Create<TStripedParent>(form);
    parent->SetParent(form);
    parent->SetBounds(0, 0, 100, 60);
    auto* child = vcl::Create<vcl::TCustomControl>(form);
    child->SetParent(parent);
    // The child sits at x = 40, y = 10 in the parent, so child pixel x maps to parent x + 40:
    // child x 9 is parent 49 (red) and child x 10 is parent 50 (blue).
    child->SetBounds(40, 10, 20, 20);
    child->HandleNeeded();

    MemoryDC dc(20, 20);
    PaintParentBackground(child, dc.Get());
    EXPECT_EQ(os::GetPixel(dc.Get(), 5, 5), os::RGB(255, 0, 0)) << "parent x = 45";
    EXPECT_EQ(os::GetPixel(dc.Get(), 9, 0), os::RGB(255, 0, 0)) << "parent x = 49";
    EXPECT_EQ(os::GetPixel(dc.Get(), 10, 0), os::RGB(0, 0, 255)) << "parent x = 50";
    // Preset to 7, 7 so that GetWindowOrgEx must overwrite it; reading 0, 0 shows that the helper
    // left the context's window origin at zero.
    os::POINT origin{7, 7};
    os::GetWindowOrgEx(dc.Get(), &origin);
    EXPECT_EQ(origin, (os::POINT{0, 0})) << "the context's state is back";
}

// For a control with no parent, the helper paints nothing, so the context keeps the white that
// MemoryDC filled in.
TEST_F(WindowHelpers, AControlWithoutParentWindowGetsNothingPainted) {
    auto* lonely = vcl::Create<vcl::TCustomControl>(&vcl::Application());
    lonely->SetBounds(40, 10, 20, 20);
    MemoryDC dc(20, 20);
    PaintParentBackground(lonely, dc.Get());
    EXPECT_EQ(os::GetPixel(dc.Get(), 5, 5), os::RGB(255, 255, 255));
}

// ---- Colours ---------------------------------------------------------------------------------------

struct TColourCase {
    // Printed when a case fails. Result is computed when the array is built, so every helper has
    // run before the first check.
    const char* Name;
    vcl::TColor Result;
    vcl::TColor Expected;
};

TEST_F(WindowHelpers, ColourArithmetic) {
    // clBtnFace is a system colour, not an RGB value. Its RGB is looked up once here, and the
    // helpers must resolve it to the same value.
    const os::COLORREF face = vcl::ColorToRGB(vcl::clBtnFace);
    // Traces per channel: halving 5, 3, 1 gives 2.5, 1.5, 0.5, rounded to the even 2, 2, 0.
    // Doubling 200 gives 400, held at 255. BlendColors weights its first colour 0.3 and its second
    // 0.7, so 10 and 200 give 3 + 140 = 143, 20 and 100 give 76, and 30 and 0 give 9. Lightening
    // 250 by 10 stops at 255, and darkening 5 and 10 by 10 stops at 0.
    const TColourCase cases[] = {
        {"scale by a half", ScaleColor(os::RGB(100, 50, 200), 0.5), os::RGB(50, 25, 100)},
        {"scale rounds halves to even", ScaleColor(os::RGB(5, 3, 1), 0.5), os::RGB(2, 2, 0)},
        {"scale keeps within 255", ScaleColor(os::RGB(200, 100, 10), 2.0), os::RGB(255, 200, 20)},
        {"scale resolves system colours", ScaleColor(vcl::clBtnFace, 1.0), static_cast<vcl::TColor>(face)},
        {"blend white over black", BlendColors(vcl::clWhite, vcl::clBlack), os::RGB(76, 76, 76)},
        {"blend black over white", BlendColors(vcl::clBlack, vcl::clWhite), os::RGB(179, 179, 179)},
        {"blend rounds per channel", BlendColors(os::RGB(10, 20, 30), os::RGB(200, 100, 0)), os::RGB(143, 76, 9)},
        {"lighten stops at 255", LightenColor(os::RGB(250, 0, 100), 10), os::RGB(255, 10, 110)},
        {"darken stops at 0", DarkenColor(os::RGB(5, 200, 10), 10), os::RGB(0, 190, 0)},
        {"darken a system colour", DarkenColor(vcl::clBtnFace, 0), static_cast<vcl::TColor>(face)},
        {"warning text", static_cast<vcl::TColor>(vcl::ColorToRGB(GetWarningTextColor())),
         os::RGB(0xFF, 0x40, 0x40)},
    };
    // Each case reports its name, so one failing entry does not hide the others.
    for (const TColourCase& c : cases)
        EXPECT_EQ(c.Result, c.Expected) << c.Name;
}

// ---- Paths for display -----------------------------------------------------------------------------

class ShortenedPaths : public WindowHelpers {
protected:
    // The 10 x 10 bitmap only provides a canvas to measure text on.
    ShortenedPaths() {
        Bitmap.SetWidth(10);
        Bitmap.SetHeight(10);
        Bitmap.GetCanvas()->GetFont()->SetHeight(16); // a 16-pixel cell: 8 pixels a character
    }
    vcl::TCanvas& Canvas() { return *Bitmap.GetCanvas(); }
    // Mirrors the 8 pixels per character of the canvas font, so each limit below is either the
    // exact width of a candidate or one pixel less.
    static int Width(const std::string& text) { return 8 * static_cast<int>(text.size()); }

    vcl::TBitmap Bitmap;
};

struct TPathCase {
    std::string Path;
    int MaxWidth;
    std::string Expected;
};

TEST_F(ShortenedPaths, LeadingFoldersGiveWayOneByOne) {
    // 24 = 3 * 8. With any other font width, the limits computed by Width() would not line up with
    // the shortenings the cases expect.
    ASSERT_EQ(Canvas().TextWidth("abc"), 24);
    const std::string windows = "C:\\Program Files\\Suite\\Examples\\design.txt";
    const std::string unixPath = "/home/user/projects/board.txt";
    // Read in order: a path that fits comes back whole. One pixel less replaces the first folder
    // after the root with "...". Each further shortfall drops one more folder, then the root goes,
    // and finally only the file name remains, even at zero width. A root-only path such as
    // "\\design.txt" or "/design.txt" keeps its separator at zero width.
    const TPathCase cases[] = {
        {windows, Width(windows), windows},
        {windows, Width(windows) - 1, "C:\\...\\Suite\\Examples\\design.txt"},
        {windows, Width("C:\\...\\Examples\\design.txt"), "C:\\...\\Examples\\design.txt"},
        {windows, Width("C:\\...\\Examples\\design.txt") - 1, "C:\\...\\design.txt"},
        {windows, Width("...\\design.txt"), "...\\design.txt"},
        {windows, Width("...\\design.txt") - 1, "design.txt"},
        {windows, 0, "design.txt"},
        {unixPath, Width(unixPath) - 1, "/.../user/projects/board.txt"},
        {unixPath, Width("/.../board.txt"), "/.../board.txt"},
        {unixPath, Width("/.../board.txt") - 1, ".../board.txt"},
        {unixPath, 0, "board.txt"},
        {"C:\\design.txt", Width("C:design.txt"), "C:design.txt"},
        {"C:\\design.txt", 0, "design.txt"},
        {"design.txt", 0, "design.txt"},
        {"\\design.txt", 0, "\\design.txt"},
        {"/design.txt", 0, "/design.txt"},
    };
    // The failure message names the path and the pixel limit.
    for (const TPathCase& c : cases)
        EXPECT_EQ(ShortenPathForDisplay(c.Path, Canvas(), c.MaxWidth), c.Expected)
            << c.Path << " in " << c.MaxWidth << " pixels";
}

// ---- Code hooks ------------------------------------------------------------------------------------

int Double(int value) { return 2 * value; }
// Double and Triple give different results for the same argument, so slot(5) shows which routine a
// call reaches: 10 or 15.
int Triple(int value) { return 3 * value; }

// The expected value is To - From - 5, a displacement measured from the end of a 5-byte jump at
// From. So 0x1000 to 0x2000 gives 0x1000 - 5, and a jump to From + 5 gives 0. The last case wraps:
// 0x10 - 0xFFFFFFF0 - 5, taken modulo 2^32, is 0x10 + 0x10 - 5 = 0x1B.
TEST_F(WindowHelpers, JumpDisplacementsWrapLikeThe32BitField) {
    const struct {
        uintptr_t From, To;
        int32_t Expected;
    } cases[] = {
        {0x1000, 0x2000, 0x1000 - 5},
        {0x2000, 0x1000, -0x1000 - 5},
        {0x1000, 0x1005, 0},
        {0xFFFFFFF0u, 0x10, 0x1B},
    };
    for (const auto& c : cases)
        EXPECT_EQ(JumpDisplacement(c.From, c.To), c.Expected) << c.From << " -> " << c.To;
}

TEST_F(WindowHelpers, CodeBytesAreWrittenOnlyWhenTheyFit) {
    uint8_t memory[4] = {1, 2, 3, 4};
    const uint8_t bytes[5] = {9, 9, 9, 9, 9};
    // Five bytes do not fit the four-byte area, so the call fails before writing anything.
    EXPECT_FALSE(WriteCodeBytes(memory, sizeof(memory), bytes, 5));
    EXPECT_EQ(memory[0], 1) << "nothing written";
    // A null destination fails even though the stated size would fit.
    EXPECT_FALSE(WriteCodeBytes(nullptr, 8, bytes, 2));
    EXPECT_TRUE(WriteCodeBytes(memory, sizeof(memory), bytes, 2));
    EXPECT_EQ(memory[1], 9);
    // Only the first count bytes are replaced: memory[1] becomes 9 and memory[2] keeps its 3.
    EXPECT_EQ(memory[2], 3);
}

TEST_F(WindowHelpers, AHookRedirectsItsSlotAndRemovingItRestoresTheSlotExactly) {
    // The slot is a function-pointer variable. The hook rewrites that variable, and hook.Target
    // records the variable's address, not the address of Double.
    int (*slot)(int) = Double;
    uint8_t before[kCodeSlotSize];
    // Keeps kCodeSlotSize bytes of the slot so that the removal can be checked byte for byte.
    std::memcpy(before, &slot, kCodeSlotSize);

    TCodeHook hook;
    InstallCodeHook(slot, &Triple, hook);
    EXPECT_EQ(hook.Target, static_cast<void*>(&slot));
    EXPECT_EQ(slot(5), 15);
    // SavedCodeTarget gives the routine the slot held before the hook, Double, so 5 becomes 10.
    EXPECT_EQ(SavedCodeTarget<int(int)>(hook)(5), 10) << "the replacement can pass on to the saved routine";

    RemoveCodeHook(hook);
    EXPECT_EQ(std::memcmp(before, &slot, kCodeSlotSize), 0);
    EXPECT_EQ(slot(5), 10);
    EXPECT_EQ(hook.Target, static_cast<void*>(&slot)) << "the record keeps its target";
    // A second removal leaves the restored slot calling Double.
    RemoveCodeHook(hook);
    EXPECT_EQ(slot(5), 10);
}

TEST_F(WindowHelpers, AHookThatWasNeverMadeRemovesNothing) {
    TCodeHook hook;
    // With no target and no replacement nothing is installed, Target stays null, and the removal
    // that follows must do nothing.
    InstallCodeHookBytes(nullptr, nullptr, hook);
    EXPECT_EQ(hook.Target, nullptr);
    RemoveCodeHook(hook);
    EXPECT_EQ(hook.Target, nullptr);
}

} // namespace
} // namespace gorvik
