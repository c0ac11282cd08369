// The windowed control's children, its bounds and the alignment of its children.
#include "vcl/Controls.h"

#include "rtl/Scope.h"

#include "os/Painting.h"

#include <algorithm>

namespace vcl {

// The child list ----------------------------------------------------------------------------------------

TControl* TWinControl::GetControl(int index) const {
    // Graphic children come first in the combined index and windowed children follow. With 2
    // graphic and 3 windowed children, index 3 maps to FWinControls[1]. An index outside
    // 0..GetControlCount()-1 is reported through ListIndexError.
    const int graphic = static_cast<int>(FControls.size());
    if (index < 0 || index >= GetControlCount())
        rtl::detail::ListIndexError(index);
    if (index < graphic)
        return FControls[static_cast<size_t>(index)];
    return FWinControls[static_cast<size_t>(index - graphic)];
}

// Only the lists and the parent pointer change here. A windowed child is also appended to the end
// of the tab order. There is no duplicate check, so inserting twice lists the control twice.
// InsertControl adds the notifications around this call.
void TWinControl::Insert(TControl* control) {
    if (auto* windowed = dynamic_cast<TWinControl*>(control)) {
        FWinControls.push_back(windowed);
        FTabList.push_back(windowed);
    } else {
        FControls.push_back(control);
    }
    control->FParent = this;
}

// The erase-remove drops every occurrence of the control. A control that is not listed leaves the
// lists as they were, but its FParent is still cleared.
void TWinControl::Remove(TControl* control) {
    if (auto* windowed = dynamic_cast<TWinControl*>(control)) {
        FTabList.erase(std::remove(FTabList.begin(), FTabList.end(), windowed), FTabList.end());
        FWinControls.erase(std::remove(FWinControls.begin(), FWinControls.end(), windowed), FWinControls.end());
    } else {
        FControls.erase(std::remove(FControls.begin(), FControls.end(), control), FControls.end());
    }
    control->FParent = nullptr;
}

namespace {
// A function-local static, so the hook exists on first use. It stays empty until
// SetControlInsertHook assigns one, and then InsertControl skips the call.
TControlInsertHook& ControlInsertHook() {
    static TControlInsertHook hook;
    return hook;
}
} // namespace

void SetControlInsertHook(TControlInsertHook hook) { ControlInsertHook() = std::move(hook); }

// Returned by reference so callers can replace the procedure. It starts as os::GetWindowDC.
TWindowDCProc& ToolkitWindowDC() {
    static TWindowDCProc proc = &os::GetWindowDC;
    return proc;
}

// The list-change notice (lParam 1) goes out before the child is in the lists. CM_CONTROLCHANGE
// goes out after the child has taken its parent settings, and the hook runs last.
void TWinControl::InsertControl(TControl* control) {
    Perform(CM_CONTROLLISTCHANGE, reinterpret_cast<os::WPARAM>(control), 1);
    Insert(control);
    // While the child is being read (csReading), the parent-derived settings and the alignment are
    // skipped.
    if (!control->GetComponentState().Contains(csReading)) {
        control->Perform(CM_PARENTCOLORCHANGED, 0, 0);
        control->Perform(CM_PARENTFONTCHANGED, 0, 0);
        control->Perform(CM_PARENTSHOWHINTCHANGED, 0, 0);
        // A windowed child also takes the 3D setting and updates its own window state. A graphic
        // child draws on this window, so it is only repainted when this control has a handle.
        if (auto* windowed = dynamic_cast<TWinControl*>(control)) {
            control->Perform(CM_PARENTCTL3DCHANGED, 0, 0);
            windowed->UpdateControlState();
        } else if (FHandle) {
            control->Invalidate();
        }
        AlignControl(control);
    }
    Perform(CM_CONTROLCHANGE, reinterpret_cast<os::WPARAM>(control), 1);
    if (ControlInsertHook())
        ControlInsertHook()(this, control);
}

// The order mirrors InsertControl. CM_CONTROLCHANGE (lParam 0) is sent while the child is still
// listed; then the child loses focus and its window, or has its area invalidated. Then it is
// unlisted, the list-change notice follows, and Realign lets the remaining children fill the freed
// space.
void TWinControl::RemoveControl(TControl* control) {
    Perform(CM_CONTROLCHANGE, reinterpret_cast<os::WPARAM>(control), 0);
    if (auto* windowed = dynamic_cast<TWinControl*>(control)) {
        windowed->RemoveFocus(true);
        windowed->DestroyHandle();
    } else if (FHandle) {
        control->InvalidateControl(control->GetVisible(), false);
    }
    Remove(control);
    Perform(CM_CONTROLLISTCHANGE, reinterpret_cast<os::WPARAM>(control), 0);
    Realign();
}

void TWinControl::SetParent(TWinControl* parent) {
    if (parent == FParent)
        return;
    // This applies only when the control had no parent and sat in a foreign FParentWindow, whose
    // window cannot serve under a control parent.
    if (!FParent && parent && FParentWindow) {
        // Leaving a foreign window for a control parent: the window goes with it.
        DestroyHandle();
        FParentWindow = nullptr;
    }
    TControl::SetParent(parent);
}

bool TWinControl::ContainsControl(TControl* control) const {
    // Walks up the parent chain, so the control itself counts as contained. A null control, or one
    // from another tree, ends at null and gives false.
    while (control && control != this)
        control = control->GetParent();
    return control == this;
}

TControl* TWinControl::ControlAtPos(TPoint pos, bool allowDisabled, bool allowWinControls) {
    // The point is moved into child coordinates. With pos (50,20) and a child at (40,10), the test
    // point is (10,10). The child must contain it, be visible, be enabled unless allowDisabled is
    // set, and answer CM_HITTEST with nonzero.
    auto hit = [&](TControl* control) {
        const TPoint p = Point(pos.x - control->GetLeft(), pos.y - control->GetTop());
        if (!PointInRect(control->GetClientRect(), p) || !control->GetVisible())
            return false;
        if (!control->GetEnabled() && !allowDisabled)
            return false;
        return control->Perform(CM_HITTEST, 0,
                                os::MAKELPARAM(static_cast<os::WORD>(p.x), static_cast<os::WORD>(p.y))) != 0;
    };
    // Windowed children are tested before graphic ones. Both lists are walked backwards, so the
    // control nearest the end (the topmost in SetZOrder's order) wins.
    if (allowWinControls)
        for (auto it = FWinControls.rbegin(); it != FWinControls.rend(); ++it)
            if (hit(*it))
                return *it;
    for (auto it = FControls.rbegin(); it != FControls.rend(); ++it)
        if (hit(*it))
            return *it;
    return nullptr;
}

// Returns the handle of the first later sibling in FWinControls that has a window. It returns
// HWND_TOP when the control is not listed or no later sibling has a handle.
os::HWND TWinControl::PrecedingWindow(TWinControl* control) const {
    auto it = std::find(FWinControls.begin(), FWinControls.end(), control);
    if (it == FWinControls.end())
        return os::HWND_TOP;
    for (++it; it != FWinControls.end(); ++it)
        if ((*it)->FHandle)
            return (*it)->FHandle;
    return os::HWND_TOP;
}

// A control without a parent only moves its window. A child is moved within its parent's
// FWinControls: the end is the top, the front is the bottom. A child missing from that list
// changes nothing.
void TWinControl::SetZOrder(bool topMost) {
    if (!FParent) {
        if (FHandle)
            os::SetWindowPos(FHandle, topMost ? os::HWND_TOP : os::HWND_BOTTOM, 0, 0, 0, 0,
                             os::SWP_NOMOVE | os::SWP_NOSIZE);
        return;
    }
    auto& list = FParent->FWinControls;
    const auto it = std::find(list.begin(), list.end(), this);
    if (it == list.end())
        return;
    list.erase(it);
    if (topMost)
        list.push_back(this);
    else
        list.insert(list.begin(), this);
    if (FHandle)
        os::SetWindowPos(FHandle, topMost ? os::HWND_TOP : os::HWND_BOTTOM, 0, 0, 0, 0,
                         os::SWP_NOMOVE | os::SWP_NOSIZE);
}

// Children get the message in index order, graphic before windowed. The first nonzero Result stops
// the broadcast.
void TWinControl::Broadcast(TMessage& message) {
    for (int i = 0; i < GetControlCount(); ++i) {
        GetControl(i)->WindowProc(message);
        if (message.Result != 0)
            return;
    }
}

void TWinControl::NotifyControls(os::UINT msg) {
    TMessage message{msg, 0, 0, 0};
    Broadcast(message);
}

// Bounds and alignment -----------------------------------------------------------------------------

void TWinControl::SetBounds(int left, int top, int width, int height) {
    // Constraints may change width and height before CanResize gets a chance to veto. Bounds equal
    // to the current ones do nothing.
    GetConstraints()->Apply(width, height);
    if (!CanResize(width, height))
        return;
    if (left == FLeft && top == FTop && width == FWidth && height == FHeight)
        return;
    // A live, non-minimized window is moved through SetWindowPos, and the fields are refreshed
    // from the window by UpdateBounds. Without a window, or when minimized, the fields are stored
    // directly.
    if (FHandle && !os::IsIconic(FHandle)) {
        os::SetWindowPos(FHandle, nullptr, left, top, width, height, os::SWP_NOZORDER | os::SWP_NOACTIVATE);
    } else {
        FLeft = left;
        FTop = top;
        FWidth = width;
        FHeight = height;
    }
    UpdateAnchorRules();
    RequestAlign();
}

void TWinControl::UpdateBounds() {
    os::RECT rect;
    // The window rect is in screen coordinates. For a child window both corners (the RECT read as
    // two POINTs) are mapped into the parent's client coordinates.
    os::GetWindowRect(FHandle, &rect);
    if (os::GetWindowLongPtr(FHandle, os::GWL_STYLE) & os::WS_CHILD) {
        if (os::HWND parent = os::GetParent(FHandle))
            os::MapWindowPoints(nullptr, parent, reinterpret_cast<os::POINT*>(&rect), 2);
    }
    // Unchanged bounds return early, so the anchor rules are not recomputed.
    if (rect.left == FLeft && rect.top == FTop && RectWidth(rect) == FWidth && RectHeight(rect) == FHeight)
        return;
    FLeft = rect.left;
    FTop = rect.top;
    FWidth = RectWidth(rect);
    FHeight = RectHeight(rect);
    UpdateAnchorRules();
}

TRect TWinControl::GetClientRect() {
    // Without a window the computed client rect is used. With one, the system client rect is used,
    // whose origin is (0,0).
    if (!FHandle)
        return TControl::GetClientRect();
    TRect rect;
    os::GetClientRect(FHandle, &rect);
    return rect;
}

TPoint TWinControl::GetClientOrigin() {
    TPoint origin;
    os::ClientToScreen(GetHandle(), &origin);
    return origin;
}

void TWinControl::RequestAlign() { TControl::RequestAlign(); }

void TWinControl::AlignControl(TControl* control) {
    // Nothing is aligned without a window or during destruction. While alignment is disabled the
    // request is only recorded, for EnableAlign to replay.
    if (!FHandle || GetComponentState().Contains(csDestroying))
        return;
    if (FAlignLevel != 0) {
        FControlState.Include(csAlignmentNeeded);
        return;
    }
    // Alignment is disabled for the pass, so SetBounds calls on children only set
    // csAlignmentNeeded. The scope guards run in reverse order: the flag is cleared before
    // EnableAlign checks it, so requests raised during this pass do not start another.
    DisableAlign();
    rtl::TScopeExit enabled([this] { EnableAlign(); });
    rtl::TScopeExit aligned([this] { FControlState.Exclude(csAlignmentNeeded); });
    TRect rect = GetClientRect();
    AlignControls(control, rect);
}

void TWinControl::DisableAlign() { ++FAlignLevel; }

// Calls must pair with DisableAlign. The pending realign runs only when the outermost level is
// released.
void TWinControl::EnableAlign() {
    if (--FAlignLevel == 0 && FControlState.Contains(csAlignmentNeeded))
        Realign();
}

void TWinControl::Realign() { AlignControl(nullptr); }

// The base class keeps the whole client rect for alignment.
void TWinControl::AdjustClientRect(TRect& /*rect*/) {}

void TWinControl::DoPosition(TControl* control, TAlign align, TRect& rect, const TAlignInfo& alignInfo) {
    if (align == alNone) {
        // A zero original parent size means the anchor rules have not been recorded, so the
        // control stays where it is.
        if (control->FOriginalParentSize.x == 0 || control->FOriginalParentSize.y == 0)
            return;
        const TRect client = GetClientRect();
        const TPoint parentSize = Point(client.right, client.bottom);
        int left = control->FLeft, top = control->FTop, width = control->FWidth, height = control->FHeight;
        const TAnchors anchors = control->FAnchors;
        // Anchored right with a width of 200 original, rules.x 150 and a new width of 300: both
        // anchors give width 300-(200-150)=250, while akRight alone moves left to 250 instead.
        if (anchors.Contains(akRight)) {
            if (anchors.Contains(akLeft))
                width = parentSize.x - (control->FOriginalParentSize.x - control->FAnchorRules.x);
            else
                left = parentSize.x - (control->FOriginalParentSize.x - control->FAnchorRules.x);
        } else if (!anchors.Contains(akLeft)) {
            // Neither horizontal anchor centres the control proportionally. With rules.x 100,
            // parent 300, original 200 and width 40: left = 100*300/200-20 = 130.
            left = rtl::MulDiv(control->FAnchorRules.x, parentSize.x, control->FOriginalParentSize.x) - width / 2;
        }
        if (anchors.Contains(akBottom)) {
            if (anchors.Contains(akTop))
                height = parentSize.y - (control->FOriginalParentSize.y - control->FAnchorRules.y);
            else
                top = parentSize.y - (control->FOriginalParentSize.y - control->FAnchorRules.y);
        } else if (!anchors.Contains(akTop)) {
            top = rtl::MulDiv(control->FAnchorRules.y, parentSize.y, control->FOriginalParentSize.y) - height / 2;
        }
        // Marks the SetBounds as one made by alignment, for the duration of the call only.
        control->FAnchorMove = true;
        control->SetBounds(left, top, width, height);
        control->FAnchorMove = false;
        return;
    }
    // The control's outer box: the control with its margins when it is aligned with them.
    const TMargins* margins = control->FAlignWithMargins && align != alCustom ? control->FMargins.get() : nullptr;
    const int marginLeft = margins ? margins->GetLeft() : 0, marginTop = margins ? margins->GetTop() : 0;
    const int marginsX = margins ? marginLeft + margins->GetRight() : 0;
    const int marginsY = margins ? marginTop + margins->GetBottom() : 0;
    // Side-aligned controls keep their own width plus margins. With alLeft, rect (0,0,300,200),
    // width 50 and margins of 5 on each side, width is 60 and rect.left advances to 60.
    int width = RectWidth(rect);
    if (width < 0 || align == alLeft || align == alRight || align == alCustom)
        width = control->FWidth + marginsX;
    int height = RectHeight(rect);
    if (height < 0 || align == alTop || align == alBottom || align == alCustom)
        height = control->FHeight + marginsY;
    int left = rect.left;
    int top = rect.top;
    switch (align) {
    case alTop:
        rect.top += height;
        break;
    case alBottom:
        rect.bottom -= height;
        top = rect.bottom;
        break;
    case alLeft:
        rect.left += width;
        break;
    case alRight:
        rect.right -= width;
        left = rect.right;
        break;
    case alCustom:
        left = control->FLeft;
        top = control->FTop;
        CustomAlignPosition(control, left, top, width, height, rect, alignInfo);
        break;
    default:
        break;
    }
    const int innerWidth = width - marginsX, innerHeight = height - marginsY;
    control->FAnchorMove = true;
    // The control goes inside its margins. In the alLeft example that is left 5, width 50.
    control->SetBounds(left + marginLeft, top + marginTop, innerWidth, innerHeight);
    control->FAnchorMove = false;
    // A size the control refused (its constraints) moves the remaining area back.
    if (control->FWidth != innerWidth || control->FHeight != innerHeight) {
        const int dx = innerWidth - control->FWidth, dy = innerHeight - control->FHeight;
        switch (align) {
        case alTop:
            rect.top -= dy;
            break;
        case alBottom:
            rect.bottom += dy;
            break;
        case alLeft:
            rect.left -= dx;
            break;
        case alRight:
            rect.right += dx;
            break;
        case alClient:
            rect.right -= dx;
            rect.bottom -= dy;
            break;
        default:
            break;
        }
    }
}

bool TWinControl::CustomAlignInsertBefore(TControl* c1, TControl* c2) {
    // Without a handler nothing is reordered: children keep their index order.
    return OnAlignInsertBefore ? OnAlignInsertBefore(this, c1, c2) : false;
}

void TWinControl::CustomAlignPosition(TControl* control, int& newLeft, int& newTop, int& newWidth, int& newHeight,
                                      TRect& alignRect, const TAlignInfo& alignInfo) {
    // Without a handler, alCustom children keep their own left, top and size.
    if (OnAlignPosition)
        OnAlignPosition(this, control, newLeft, newTop, newWidth, newHeight, alignRect, alignInfo);
}

void TWinControl::DoAlign(TControl* control, TAlign align, TRect& rect) {
    // Orders same-aligned children by position: top edge ascending for alTop, bottom edge
    // descending for alBottom (the lowest is placed first, at the bottom), and likewise for left
    // and right.
    auto insertBefore = [this, align](TControl* c1, TControl* c2) {
        switch (align) {
        case alTop:
            return c1->FTop < c2->FTop;
        case alBottom:
            return c1->FTop + c1->FHeight > c2->FTop + c2->FHeight;
        case alLeft:
            return c1->FLeft < c2->FLeft;
        case alRight:
            return c1->FLeft + c1->FWidth > c2->FLeft + c2->FWidth;
        case alCustom:
            return CustomAlignInsertBefore(c1, c2);
        default:
            return false;
        }
    };
    std::vector<TControl*> list;
    // The control being aligned starts the list, so it wins ties. Others go before it only when
    // insertBefore ranks them strictly ahead.
    if (control && (align == alNone || control->GetVisible()) && control->FAlign == align)
        list.push_back(control);
    for (int i = 0; i < GetControlCount(); ++i) {
        TControl* child = GetControl(i);
        // Invisible children are skipped, except for alNone, where anchoring must keep hidden
        // controls placed.
        if (child->FAlign != align || (align != alNone && !child->GetVisible()) || child == control)
            continue;
        // Insertion sort: each child goes before the first entry it ranks ahead of, so equal
        // positions keep index order.
        size_t j = 0;
        while (j < list.size() && !insertBefore(child, list[j]))
            ++j;
        list.insert(list.begin() + static_cast<std::ptrdiff_t>(j), child);
    }
    TAlignInfo alignInfo;
    alignInfo.AlignList = &list;
    alignInfo.Align = align;
    for (size_t i = 0; i < list.size(); ++i) {
        alignInfo.ControlIndex = static_cast<int>(i);
        DoPosition(list[i], align, rect, alignInfo);
    }
}

void TWinControl::AlignControls(TControl* control, TRect& rect) {
    bool work = false;
    // Scans until one child is aligned or anchored other than left+top. Without such a child,
    // alignment is skipped.
    for (int i = GetControlCount() - 1; i >= 0 && !work; --i) {
        TControl* child = GetControl(i);
        work = child->FAlign != alNone || child->FAnchors != TAnchors{akLeft, akTop};
    }
    if (work) {
        AdjustClientRect(rect);
        rect = FPadding->Apply(rect, false);
        // The order fixes the layout: top and bottom bars take the full width, left and right bars
        // fill between them, client takes the rest, custom follows, and anchored controls come
        // last.
        for (TAlign align : {alTop, alBottom, alLeft, alRight, alClient, alCustom, alNone})
            DoAlign(control, align, rect);
    }
    // Runs even when no child needed aligning.
    if (FShowing)
        AdjustSize();
}

} // namespace vcl
