// The Devices view form's insides as its tests and benchmarks reach them: the form names this one
// struct friend, and it hands on the controls, the rows and the handlers the tests drive directly.
// Reach it with Inside(form).
#pragma once

#include "views/Form_NexusWorkbench.h"
#include "views/Form_NexusWorkbench_Internal.h"

#include <string>
#include <string_view>

namespace gorvik {

// Wraps a reference to one form and forwards each member, unchanged, to the form's member of the
// same name. Tests can then read the controls, the state and the rows, and call the layout steps
// and handlers that other callers cannot reach. The accessors add no checks of their own, so
// results, nulls and exceptions are the form's. Members are const yet act on the form, because
// constness applies to the reference and not to the form it names.
struct TNexusWorkbenchFormTestAccess {
    // A reference, so the access object cannot be reseated or default-made, and it must not be
    // used after the form it names has been freed.
    TNexusWorkbenchForm& Form;

    // ---- Controls ------------------------------------------------------------------------------------

    TXPExtPanel* Panel_MainGradient() const { return Form.Panel_MainGradient; }
    TXPExtPanel* Panel_TopControls() const { return Form.Panel_TopControls; }
    vcl::TImage* Image_Connected() const { return Form.Image_Connected; }
    TXPLabel* Label_Connected() const { return Form.Label_Connected; }
    TXPCheckBox* Check_GoLive() const { return Form.Check_GoLive; }
    TXPLabel* Label_Settings() const { return Form.Label_Settings; }
    vcl::TShape* Shape_TopSpacer() const { return Form.Shape_TopSpacer; }
    vcl::TScrollBox* ScrollBox_Workbench() const { return Form.ScrollBox_Workbench; }
    TXPExtPanel* Panel_Workbench() const { return Form.Panel_Workbench; }
    vcl::TShape* Shape_BottomSpacer() const { return Form.Shape_BottomSpacer; }
    TXPExtPanel* Panel_NexusCores() const { return Form.Panel_NexusCores; }
    grid::TdxTreeList* Grid_NexusCores() const { return Form.Grid_NexusCores; }
    grid::TdxTreeListColumn* Column_LibraryReference() const { return Form.Column_LibraryReference; }
    grid::TdxTreeListImageColumn* Column_Status_EDIF() const { return Form.Column_Status_EDIF; }

    // ---- State, site and pictures ----------------------------------------------------------------------

    TNexusWorkbenchFormState& GetState() const { return Form.GetState(); }
    IDevicesViewSite& GetSite() const { return Form.GetSite(); }
    vcl::TImage* GetViewImage(std::string_view name) const { return Form.GetViewImage(name); }

    // ---- Rows and ports ----------------------------------------------------------------------------------

    int32_t GetPortPanelCount() const { return Form.GetPortPanelCount(); }
    // Tests walk indices from 0 up to GetPortPanelCount() in the form's row order; the result is a
    // raw pointer the form keeps owning.
    TNexusPortPanel* GetPortPanel(int32_t index) const { return Form.GetPortPanel(index); }
    TNexusPortPanel* FindPortPanel(INexusPort* port) const { return Form.FindPortPanel(port); }
    // These run the form's own steps directly, outside any notification. While an update nesting
    // is open, LayoutPortPanels only marks the layout pending, as the nesting test shows.
    void RebuildPortPanels() const { Form.RebuildPortPanels(); }
    void LayoutPortPanels() const { Form.LayoutPortPanels(); }
    void RefreshAll() const { Form.RefreshAll(); }
    // Writes the shown choice into the caller's string in the same "PortID=...|Description=..."
    // form that SetPortParameters takes.
    void GetPortParameters(std::string& parameters) const { Form.GetPortParameters(parameters); }
    void ShowPortChoice(const std::string& portId, const std::string& description) const {
        Form.ShowPortChoice(portId, description);
    }
    void SyncPortChoiceWithLive() const { Form.SyncPortChoiceWithLive(); }
    std::string GetPortGroupCaption(const TNexusPortGroup& group) const {
        return Form.GetPortGroupCaption(group);
    }

    // ---- Selection and view context ----------------------------------------------------------------------

    void SelectDeviceLink(IDeviceLink* link) const { Form.SelectDeviceLink(link); }
    void SetContextPort(INexusPort* port) const { Form.SetContextPort(port); }
    void UpdateCommandsView(bool clear) const { Form.UpdateCommandsView(clear); }
    int32_t GetCurrentSoftDeviceIndex() const { return Form.GetCurrentSoftDeviceIndex(); }
    // handled is an out flag that the form may set; the caller's variable is passed straight
    // through.
    void PortRowContextPopup(vcl::TObject* sender, vcl::TPoint mousePos, bool& handled) const {
        Form.PortRowContextPopup(sender, mousePos, handled);
    }
    bool IsRunReported() const { return Form.IsRunReported(); }
    bool IsWorkspaceIdle() const { return Form.IsWorkspaceIdle(); }

    // ---- Core grid handlers ------------------------------------------------------------------------------

    void Grid_NexusCoresCustomDrawCell(vcl::TObject* sender, grid::TdxCellDrawParams& params) const {
        Form.Grid_NexusCoresCustomDrawCell(sender, params);
    }
    void Grid_NexusCoresDblClick(vcl::TObject* sender) const { Form.Grid_NexusCoresDblClick(sender); }
    void Grid_NexusCoresChangeNode(vcl::TObject* sender, grid::TdxTreeListNode* oldNode,
                                   grid::TdxTreeListNode* node) const {
        Form.Grid_NexusCoresChangeNode(sender, oldNode, node);
    }
};

// Built by value around the reference on each call. Most tests call Inside(*Form) afresh rather
// than keep one object, which keeps each access tied to the form that is current.
inline TNexusWorkbenchFormTestAccess Inside(TNexusWorkbenchForm& form) {
    return TNexusWorkbenchFormTestAccess{form};
}

} // namespace gorvik
