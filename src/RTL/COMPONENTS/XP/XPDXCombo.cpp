// The wide combo editor: the combo box inside the grid's editor window, its list kept in a state
// of its own, the classic arrow buttons and the list sized from the 8-bit item texts.
#include "RTL/COMPONENTS/XP/XPDXCombo.h"
#include "RTL/COMPONENTS/XP/xpdxEdit_Internal.h"

#include "os/Input.h"
#include "os/Screen.h"
#include "os/Windowing.h"
#include "os/gdi/Gdi.h"
#include "os/text/Text.h"

#include <algorithm>

namespace gorvik {

namespace {

// The popup state of this editor's lists, kept in a static of its own and created on first use.
TXPPopupState& DXPopupState() {
    static TXPPopupState state;
    return state;
}

// The hook procedure carries no user data, so it reaches the state through the static accessor.
os::LRESULT DXPopupMouseHookProc(int code, os::WPARAM wParam, os::LPARAM lParam) {
    return PopupMouseHookFor(DXPopupState(), code, wParam, lParam);
}

// The arrow that both buttons show, whatever the look.
void DrawClassicArrowButton(TXPEditButton* button) {
    const os::HDC dc = button->GetCanvas()->GetHandle();
    // Only button state 3 draws the sunken, shifted look.
    const bool pressed = button->GetButtonState() == 3;
    os::RECT r = button->GetClientRect();
    // A one-pixel column at the left edge is filled with the face colour, and the edge is drawn to
    // the right of it.
    const os::RECT column{r.left, r.top, r.left + 1, r.bottom};
    os::FillRect(dc, &column, os::GetSysColorBrush(os::COLOR_BTNFACE));
    r.left += 1;
    os::DrawEdge(dc, &r, pressed ? os::BDR_SUNKENOUTER : os::BDR_RAISEDINNER,
                 os::BF_RECT | os::BF_MIDDLE | os::BF_ADJUST);
    if (pressed)
        os::OffsetRect(&r, 1, 1);
    // The arrow's width is half the inner width, made odd so that the tip has a middle pixel: an
    // inner width of 14 gives 7, and 12 gives 6 and then 7.
    int w = (r.right - r.left) / 2;
    if (w % 2 == 0)
        w += 1;
    const int x = (r.left + r.right - w) / 2;
    // Centres the arrow's height of w/2 and lifts it one pixel when the height is odd; for
    // example, top 0, bottom 15 and w 7 give (0 + 15 - 3) / 2 - 1 = 5.
    const int y = (r.top + r.bottom - w / 2) / 2 - ((r.bottom - r.top) & 1);
    // For example, x 4, y 5 and w 7 give (4,5), (10,5) and (7,8), a downward-pointing triangle.
    const os::POINT corners[3] = {{x, y}, {x + w - 1, y}, {x + w / 2, y + w / 2}};
    const os::HPEN pen = os::CreatePen(os::PS_SOLID, 1, os::GetSysColor(os::COLOR_BTNTEXT));
    const os::HGDIOBJ oldPen = os::SelectObject(dc, pen);
    // The brush fills the triangle in the text colour; system colour brushes need no deletion, so
    // only the pen is deleted.
    const os::HGDIOBJ oldBrush = os::SelectObject(dc, os::GetSysColorBrush(os::COLOR_BTNTEXT));
    os::Polygon(dc, corners, 3);
    os::SelectObject(dc, oldBrush);
    os::SelectObject(dc, oldPen);
    os::DeleteObject(pen);
}

} // namespace

TXPPopupListBox* DXPopupList() {
    return DXPopupState().List;
}
os::HHOOK DXPopupMouseHook() {
    return DXPopupState().MouseHook;
}

// ---- The list ---------------------------------------------------------------------------------

TXPDXPopupListBox::TXPDXPopupListBox(vcl::TComponent* owner)
    : TXPPopupListBox(owner, DXPopupState(), &DXPopupMouseHookProc) {}

int TXPDXPopupListBox::DropWidth(TXPCustomComboBox* combo, int count) {
    // Without auto width the list is exactly the combo's width; otherwise it is sized from the
    // widest item text.
    if (!combo->GetAutoDropWidth())
        return combo->GetWidth();
    // The list's font is put on its canvas before measuring so that the widths match what is
    // drawn.
    GetCanvas()->SetFont(GetFont());
    const os::HDC dc = GetCanvas()->GetHandle();
    int w = 0;
    for (int i = 0; i < count; ++i) {
        const std::string text = GetItems()->Get(i);
        if (text.empty())
            continue;
        os::RECT r{0, 0, 0, 0};
        // DT_CALCRECT only measures, writing the text's extent into r without drawing.
        os::DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &r, os::DT_CALCRECT);
        w = std::max(w, static_cast<int>(r.right - r.left));
    }
    // A vertical scroll bar appears only when there are more items than the drop-down shows, so
    // its width is added only then.
    if (count > combo->GetDropDownCount())
        w += XPScrollBarSize();
    w += 2 * (os::GetSystemMetrics(os::SM_CXBORDER) + 2);
    // Capped at 400 before the comparison, yet a wider combo still wins, and 8 is added either
    // way: texts 600 wide on a combo 150 wide give 408.
    w = std::min(w, 400);
    return std::max(combo->GetWidth(), w) + 8;
}

int TXPDXPopupListBox::DropHeight(TXPCustomComboBox* combo, int count) {
    // At least one row even for an empty list, and at most DropDownCount: count 0 gives 1 row, and
    // count 20 with DropDownCount 8 gives 8.
    const int rows = std::max(1, std::min(combo->GetDropDownCount(), count));
    int height = 2 * os::GetSystemMetrics(os::SM_CYBORDER) + RowHeight() * rows;
    if (GetHorzScrollBar()->GetVisible())
        height += GetHorzScrollBar()->GetHeight();
    return height;
}

// ---- The combo box inside -------------------------------------------------------------------------

class TXPDXComboEngine : public TXPDXEngine<TXPCustomComboBox> {
public:
    // Made while its host is still being built: the host is taken as the combo editor only once in use.
    explicit TXPDXComboEngine(TCustomXPDXEdit* host)
        : TXPDXEngine<TXPCustomComboBox>(host,
                                         [](TXPCustomComboBox* combo) -> TCustomXPListBox* {
                                             // Each combo gets the wide list class, which is tied
                                             // to this file's popup state and hook.
                                             return vcl::Create<TXPDXPopupListBox>(combo);
                                         }),
          FHostEdit(host) {
        // Completion restarts after half a second without typing.
        SetAutoCompleteDelay(500);
        // Button 2 goes to the editor's handler when one is assigned, and to its default action
        // otherwise.
        OnButton2Click = [this](vcl::TObject* sender) {
            if (Combo()->OnButton2Click)
                Combo()->OnButton2Click(sender);
            else
                Combo()->DoButton2Click();
        };
    }

    void DrawButton(TXPEditButton* button) override { DrawClassicArrowButton(button); }

protected:
    void CreateWnd() override {
        TXPDXEngine<TXPCustomComboBox>::CreateWnd();
        // Set after the window exists; both buttons take the palette's scroll bar width, for
        // example 17 in the XP look.
        GetButton()->SetWidth(XPScrollBarSize());
        GetButton2()->SetWidth(XPScrollBarSize());
    }
    // Just under the editor window, overlapping its lower edge.
    vcl::TPoint DropPoint() override {
        os::RECT r{};
        // Measures the combo's window when it has one, and the engine's own otherwise.
        os::GetWindowRect(Combo()->HandleAllocated() ? Combo()->GetHandle() : GetHandle(), &r);
        // For example, with an edge height of 2 the list starts 3 pixels above the window's
        // bottom.
        return vcl::Point(r.left, r.bottom - (os::GetSystemMetrics(os::SM_CYEDGE) + 1));
    }
    void KeyDown(os::WORD& key, vcl::TShiftState shift) override {
        // In the drop-down style, Alt+Up or Alt+Down acts as a click on the button, and the key is
        // consumed.
        if (GetStyle() == TXPComboBoxStyle::csDropDown && (key == os::VK_UP || key == os::VK_DOWN) &&
            shift.Contains(vcl::ssAlt)) {
            GetButton()->Click();
            key = 0;
            return;
        }
        TXPDXEngine<TXPCustomComboBox>::KeyDown(key, shift);
    }
    // A list closed while the editor is going tells nobody.
    void DoDropDown() override {
        if (HostLive())
            Combo()->DoDropDown();
    }
    void DoCloseUp() override {
        if (HostLive())
            Combo()->DoCloseUp();
    }
    void DoSelect() override {
        if (HostLive())
            Combo()->DoSelect();
    }

private:
    // The cast assumes the host is a TXPDXCustomComboBox, as the editor's constructor makes it.
    TXPDXCustomComboBox* Combo() const { return static_cast<TXPDXCustomComboBox*>(FHostEdit); }
    // csDestroying is set once the host's destruction has begun.
    bool HostLive() const { return !FHostEdit->GetComponentState().Contains(vcl::csDestroying); }

    TCustomXPDXEdit* FHostEdit;
};

// ---- The editor -------------------------------------------------------------------------------------

TXPDXCustomComboBox::TXPDXCustomComboBox(vcl::TComponent* owner)
    : TXPDXCustomButtonEdit(
          owner, [](TCustomXPDXEdit* host) -> TCustomXPEdit* { return new TXPDXComboEngine(host); }) {}

TXPDXCustomComboBox::~TXPDXCustomComboBox() = default;

TXPCustomComboBox* TXPDXCustomComboBox::GetCombo() const {
    // The inner edit is the combo engine made by the constructor's factory.
    return static_cast<TXPCustomComboBox*>(GetEdit());
}
TXPPopupListBox* TXPDXCustomComboBox::GetPopupList() const {
    return static_cast<TXPPopupListBox*>(GetCombo()->GetPopupList());
}
TXPListBoxStrings* TXPDXCustomComboBox::GetItems() const {
    return GetCombo()->GetItems();
}
bool TXPDXCustomComboBox::GetSorted() const {
    return GetCombo()->GetSorted();
}
void TXPDXCustomComboBox::SetSorted(bool value) {
    GetCombo()->SetSorted(value);
}
bool TXPDXCustomComboBox::GetCaseSensitive() const {
    return GetCombo()->GetCaseSensitive();
}
void TXPDXCustomComboBox::SetCaseSensitive(bool value) {
    GetCombo()->SetCaseSensitive(value);
}
bool TXPDXCustomComboBox::GetAutoDropWidth() const {
    return GetCombo()->GetAutoDropWidth();
}
void TXPDXCustomComboBox::SetAutoDropWidth(bool value) {
    GetCombo()->SetAutoDropWidth(value);
}
int TXPDXCustomComboBox::GetItemIndex() const {
    return GetCombo()->GetItemIndex();
}
void TXPDXCustomComboBox::SetItemIndex(int value) {
    GetCombo()->SetItemIndex(value);
}
bool TXPDXCustomComboBox::GetDroppedDown() const {
    return GetCombo()->GetDroppedDown();
}
void TXPDXCustomComboBox::SetDroppedDown(bool value) {
    GetCombo()->SetDroppedDown(value);
}
TXPComboBoxStyle TXPDXCustomComboBox::GetStyle() const {
    return GetCombo()->GetStyle();
}
void TXPDXCustomComboBox::SetStyle(TXPComboBoxStyle value) {
    GetCombo()->SetStyle(value);
}
int TXPDXCustomComboBox::GetDropDownCount() const {
    return GetCombo()->GetDropDownCount();
}
void TXPDXCustomComboBox::SetDropDownCount(int value) {
    GetCombo()->SetDropDownCount(value);
}
bool TXPDXCustomComboBox::GetShowButton2() const {
    return GetCombo()->GetShowButton2();
}
void TXPDXCustomComboBox::SetShowButton2(bool value) {
    GetCombo()->SetShowButton2(value);
}
TXPDXEditButton* TXPDXCustomComboBox::GetButton2() const {
    return GetCombo()->GetButton2();
}

void TXPDXCustomComboBox::SetEditingTextW(const std::u16string& text) {
    TXPDXCustomButtonEdit::SetEditingTextW(text);
    // Through the combo's own window text, which moves the list to the item of that text.
    const std::string narrow = rtl::Utf16ToUtf8(GetWideText());
    // Sent as 8-bit text, so the UTF-16 text is converted to UTF-8 first.
    GetCombo()->Perform(os::WM_SETTEXT, 0, reinterpret_cast<os::LPARAM>(narrow.c_str()));
}

void TXPDXCustomComboBox::DoButtonClick() {
    // Clicks on the first button are handled by the inner combo.
    GetCombo()->DoButtonClick();
}

void TXPDXCustomComboBox::DoDropDown() {
    // With no handler assigned, the event is dropped.
    if (OnDropDown)
        OnDropDown(this);
}

void TXPDXCustomComboBox::DoCloseUp() {
    if (OnCloseUp)
        OnCloseUp(this);
}

void TXPDXCustomComboBox::DoSelect() {
    if (OnSelect)
        OnSelect(this);
}

} // namespace gorvik
