// The self-drawn single-line edit: wide text counted in UTF-16 units, its own caret, selection,
// keyboard, mouse, clipboard, input-method results, one-level undo and context menu; painted in
// every theme mode, and in transparent mode over whatever lies beneath it.
#pragma once

#include "RTL/COMPONENTS/XP/XPControls.h"

#include "vcl/Menus.h"

#include <cstdint>
#include <string>
#include <vector>

namespace gorvik {

enum class TEditCharCase : uint8_t { ecNormal, ecUpperCase, ecLowerCase };

// The XP-look frame colour of the edits.
constexpr vcl::TColor XPEditBorderColor = 0xB99D7F;

class TCustomXPEdit;

// The unit's shared state: the transparent edits with their repaint hook, the context menu shared
// by every edit, and the edit button's bitmaps. Made once; the first call after a finalisation
// makes them again.
void InitXPEditResources();
void FinalizeXPEdits();
vcl::TPopupMenu* EditPopupMenu();
// A context menu of the edits' eight items (undo, cut, copy, paste, delete, select all), acting on
// the edit the target slot names when an item is clicked.
vcl::TOwned<vcl::TPopupMenu> MakeEditPopupMenu(TCustomXPEdit* const* target);
const std::vector<TCustomXPEdit*>& TransparentEdits();
// Whether the repaint hook of the transparent edits is installed.
bool TransparentEditHookInstalled();
// The button bitmaps of the button edits by resource name, nullptr while not loaded.
vcl::TBitmap* XPEditBitmap(const std::string& name);

// OEM character set (the console's code page 437) round trips; characters it lacks become "?".
std::string CharToOem(const std::u16string& text);
std::u16string OemToChar(const std::string& oem);

class TCustomXPEdit : public TXPCustomControl {
public:
    explicit TCustomXPEdit(vcl::TComponent* owner);
    ~TCustomXPEdit() override;

    void Loaded() override;
    void Invalidate() override;
    bool IsModified() override;
    void ClearModified() override;

    // The text as 8-bit text; setting it clears the undo state.
    std::string GetText() const;
    virtual void SetText(const std::string& text);
    std::u16string GetWideText() const;
    void SetWideText(const std::u16string& text);
    std::u16string GetSelText() const;

    int GetSelStart() const { return FSelAnchor < FSelEnd ? FSelAnchor : FSelEnd; }
    int GetSelLength() const { return FSelAnchor < FSelEnd ? FSelEnd - FSelAnchor : FSelAnchor - FSelEnd; }
    void SetSelStart(int p);
    void SetSelLength(int n);
    int GetCaretPos() const { return FCaretPos; }
    int GetFirstVisible() const { return FFirstVisible; }
    int GetVisibleCount() const { return FVisibleCount; }
    int GetFullVisibleCount() const { return FFullVisibleCount; }
    virtual void SelectAll();
    virtual void Clear();
    virtual void Paste();
    virtual int GetNeededWidth();

    // Where a click at client x puts the caret.
    int CharIndexAt(int x);
    int WordLeftPos() const;
    int WordRightPos() const;
    void SelectWordAt(int p);
    virtual void MoveCaret(int p);

    virtual void InsertText(const std::u16string& text);
    void DeleteBefore(int n);
    void DeleteAfter(int n);
    void DeleteSelection();
    bool CanUndo() const { return FCanUndo && !FReadOnly; }
    void Undo();
    void ClearUndo();
    void CopyToClipboard();
    void PasteFromClipboard();
    void CutToClipboard();

    virtual void GetTextRect(vcl::TRect& rect);
    virtual void GetButtonRect(vcl::TRect& rect);

    bool GetAutoSelect() const { return FAutoSelect; }
    void SetAutoSelect(bool value) { FAutoSelect = value; }
    bool GetAutoSize() const { return FAutoSize; }
    void SetAutoSize(bool value) override;
    vcl::TBorderStyle GetBorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(vcl::TBorderStyle value);
    TEditCharCase GetCharCase() const { return FCharCase; }
    void SetCharCase(TEditCharCase value);
    bool GetHideSelection() const { return FHideSelection; }
    void SetHideSelection(bool value);
    bool GetHotTrack() const { return FHotTrack; }
    void SetHotTrack(bool value);
    int GetMaxLength() const { return FMaxLength; }
    void SetMaxLength(int value) { FMaxLength = value; }
    bool GetOEMConvert() const { return FOEMConvert; }
    void SetOEMConvert(bool value) { FOEMConvert = value; }
    bool GetReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool value);
    bool GetTransparent() const { return FTransparent; }
    virtual void SetTransparent(bool value);
    int GetBorderWidth() const { return FBorderWidth; }
    int GetTextMargin() const { return FTextMargin; }
    bool GetMouseInside() const { return FMouseInside; }

    vcl::TPopupMenu* GetPopupMenu() const override;

    vcl::TNotifyEvent OnChange;

protected:
    void CreateParams(vcl::TCreateParams& params) override;
    void CreateWnd() override;
    void Paint() override;
    void Dispatch(vcl::TMessage& message) override;

    virtual void Change();
    virtual void CreateEditCaret();
    virtual void DestroyEditCaret();
    virtual void UpdateHotTrack(bool hot);
    virtual void EndMouseSelect();
    virtual void DrawEditText(const vcl::TRect& rect, vcl::TColor background, vcl::TColor border,
                              vcl::TColor selectedText, vcl::TColor selection, vcl::TColor text);
    virtual int GetEditState();
    virtual void UpdateCursor();
    virtual int GetTextHeight();
    // The theme mode the edit takes its own look from: the library's, unless a descendant keeps one.
    virtual uint8_t GetEditThemeMode() const;
    // Enables the context menu's items for this edit's state.
    void EnableEditMenuItems(vcl::TPopupMenu* menu) const;
    // While not #0 the text is measured and shown as this character once per character, and
    // copying puts nothing on the clipboard.
    char16_t GetMaskChar() const { return FMaskChar; }
    void SetMaskChar(char16_t value);

    void SetEditText(const std::u16string& text);
    void SetCaret(int p);
    void SetFirstVisible(int i);
    void ScrollToCaret();
    void UpdateCaretPos();
    void ClampPos(int& p) const;
    void ApplyCharCase(std::u16string& text) const;
    int MeasureText(int start, int count);
    int NonClientBorderHeight();

    void DblClick() override;
    void KeyDown(os::WORD& key, vcl::TShiftState shift) override;
    void KeyPress(char16_t& key) override;
    void MouseDown(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) override;
    void MouseMove(vcl::TShiftState shift, int x, int y) override;
    void MouseUp(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) override;

    void WMSetFocus(vcl::TMessage& message) override;
    void WMKillFocus(vcl::TMessage& message) override;
    void WMGetDlgCode(vcl::TMessage& message) override;
    void WMSetCursor(vcl::TMessage& message) override;
    void WMCancelMode(vcl::TMessage& message) override;
    void WMSize(vcl::TMessage& message) override;
    void WMEraseBkgnd(vcl::TMessage& message) override;
    void CMEnter(vcl::TMessage& message) override;
    void CMEnabledChanged(vcl::TMessage& message) override;
    void CMTextChanged(vcl::TMessage& message) override;
    void CMMouseEnter(vcl::TMessage& message) override;
    void CMMouseLeave(vcl::TMessage& message) override;
    void CMFontChanged(vcl::TMessage& message) override;
    void CMCtl3DChanged(vcl::TMessage& message) override;

    int FTextHeight = 0;
    int FBorderWidth = 0;
    int FTextMargin = 0;
    bool FMouseInside = false;
    int FChangeLock = 0;
    int FKeyLock = 0;
    // Handles one typed character as the edit does (insert, delete, clipboard, undo).
    void ProcessChar(char16_t& key);

private:
    void SetBorderMetrics();
    int AvailableTextWidth(bool partial);
    int CountVisible(int start, bool partial);
    int FirstFitBefore(int p);

    void WMGetText(vcl::TMessage& message);
    void WMImeComposition(vcl::TMessage& message);
    void WMImeNotify(vcl::TMessage& message);
    void RepaintParentUnder();
    void SelectRange(int s, int e);
    void ViewAfterEdit(bool scrollAtEnd);
    // The characters measured and drawn: the text, or the masking character as often.
    const char16_t* ShownChars() const;

    std::u16string FText;
    int FCaretPos = 0;
    int FSelAnchor = 0;
    int FSelEnd = 0;
    int FFirstVisible = 0;
    int FVisibleCount = 0;
    int FFullVisibleCount = 0;
    bool FMouseSelecting = false;
    bool FInternalChange = false;
    std::u16string FUndoText;
    bool FUndoArmed = false;
    bool FCanUndo = false;
    std::u16string FKeptText;
    std::u16string FImeText;
    int FImeBytes = 0;
    bool FImeLeadPending = false;

    bool FAutoSelect = true;
    bool FAutoSize = true;
    vcl::TBorderStyle FBorderStyle = vcl::TBorderStyle::bsSingle;
    TEditCharCase FCharCase = TEditCharCase::ecNormal;
    bool FHideSelection = true;
    bool FHotTrack = false;
    int FMaxLength = 0;
    bool FOEMConvert = false;
    bool FReadOnly = false;
    bool FTransparent = false;
    char16_t FMaskChar = 0;
    mutable std::u16string FShownText;
};

// The repaint rule of the transparent edits: whether a message of window `window` can have
// changed what lies beneath the edit.
bool WindowOverlapsEdit(TCustomXPEdit* edit, os::HWND window);

} // namespace gorvik
