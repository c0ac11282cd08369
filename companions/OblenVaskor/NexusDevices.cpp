/*
 * Implements the device objects a device manager hands out, and the smaller objects reached from
 * them. A TNexusDevice answers catalogue questions from its TPart, and hardware questions from the
 * place set with SetChain and SetChainPosition. Place accepts only a channel of this library on
 * the same bench whose live chain holds matching hardware there. State such as programming, pause
 * and reset therefore lives on the shared THardwareDevice and is seen by every object facing that
 * place. Interface methods run inside the bench's Call, and actions, writes and programmings are
 * appended to the bench's records. Flows and instrument views are created on first request and
 * kept per device.
 */
#include "NexusDevices.h"

#include "JtagPorts.h"
#include "VendorFlows.h"

#include "contracts/RTL/RT_Workspace.h"
#include "contracts/RTL/Rt_ProcessFlow_Interfaces.h"
#include "rtl/SysUtils.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace oblenvaskor {

namespace {

std::u16string Wide(const std::string& text) { return rtl::Utf8ToUtf16(text); }

// Property names match ignoring case, after the UTF-16 name is converted to UTF-8.
bool HasPartProperty(const TPart& part, const std::u16string& name) {
    const std::string text = rtl::Utf16ToUtf8(name);
    return std::any_of(part.Properties.begin(), part.Properties.end(),
                       [&](const std::string& property) { return rtl::SameText(property, text); });
}

// Returns the first parameter whose key matches ignoring case; an unknown key gives an empty
// string, not an error.
std::string PartParameter(const TPart& part, std::string_view name) {
    for (const auto& [key, value] : part.Parameters)
        if (rtl::SameText(key, name))
            return value;
    return {};
}

} // namespace

// ---- Catalogue information ---------------------------------------------------------------------

rtl::ComPtr<TDeviceInformation> TDeviceInformation::Create(TBench& bench, const TPart& part) {
    return rtl::MakeCounted<TDeviceInformation>(bench, part);
}

rtl::HRESULT TDeviceInformation::Text(const char* call, const std::string& value, std::u16string& text) {
    text.clear();
    // Catalogue information has no place on a chain, so its context names only the part.
    return FBench.Call(call, {{}, FPart.Name}, [&] { AssignWide(text, value); });
}

rtl::HRESULT TDeviceInformation::GetJTagId(uint32_t& id) {
    id = 0;
    return FBench.Call("IDeviceInformation.GetJTagId", {{}, FPart.Name}, [&] { id = FPart.JTagId; });
}

rtl::HRESULT TDeviceInformation::GetVendor(std::u16string& vendor) {
    return Text("IDeviceInformation.GetVendor", FPart.Vendor, vendor);
}

rtl::HRESULT TDeviceInformation::GetDeviceFamily(std::u16string& family) {
    return Text("IDeviceInformation.GetDeviceFamily", FPart.Family, family);
}

rtl::HRESULT TDeviceInformation::GetPackage(std::u16string& package) {
    return Text("IDeviceInformation.GetPackage", FPart.Package, package);
}

rtl::HRESULT TDeviceInformation::GetSpeedGrade(std::u16string& grade) {
    return Text("IDeviceInformation.GetSpeedGrade", FPart.SpeedGrade, grade);
}

rtl::HRESULT TDeviceInformation::GetTemperatureGrade(std::u16string& grade) {
    return Text("IDeviceInformation.GetTemperatureGrade", FPart.TemperatureGrade, grade);
}

rtl::HRESULT TDeviceInformation::HasProperty(const std::u16string& name, rtl::BOOL32& has) {
    has = rtl::kFalse32;
    // The call is named to the bench as IDevicePropertySet.HasProperty, and matching follows
    // HasPartProperty.
    return FBench.Call("IDevicePropertySet.HasProperty", {{}, FPart.Name},
                       [&] { has = rtl::ToBool32(HasPartProperty(FPart, name)); });
}

// ---- Memory access -----------------------------------------------------------------------------

rtl::ComPtr<TMemoryAccess> TMemoryAccess::Create(TNexusDevice& device) {
    return rtl::MakeCounted<TMemoryAccess>(device);
}

TMemoryAccess::TMemoryAccess(TNexusDevice& device) : FDevice(&device) {}

rtl::HRESULT TMemoryAccess::WriteMemory(const uint32_t* elements, uint64_t start, int32_t count) {
    TBench& bench = FDevice->Bench();
    return bench.Call("IMemoryAccess.WriteMemory", FDevice->Context(), [&] {
        // A count of zero is allowed with null elements and still records a write of zero
        // elements; a negative count fails.
        if (count < 0 || (count > 0 && !elements))
            throw rtl::EArgumentException("WriteMemory needs " + std::to_string(count) + " elements");
        // RequirePlace throws when the device is off its chain, so nothing is written or recorded
        // then.
        const TPlace place = FDevice->RequirePlace();
        // Each element stores one byte, its low 8 bits, at start + k. Example: element 0x1234 at k
        // = 2 stores 0x34 at start + 2.
        for (int32_t k = 0; k < count; ++k)
            place.Device->Memory[start + static_cast<uint64_t>(k)] = static_cast<uint8_t>(elements[k] & 0xFF);
        bench.Records().MemoryWrites.push_back(
            {place.Port->Id, place.Chain, place.Position, FDevice->Part().Name, start, count});
    });
}

// ---- Instrument views --------------------------------------------------------------------------

rtl::ComPtr<TInstrumentView> TInstrumentView::Create(TBench& bench, const TPart& part) {
    return rtl::MakeCounted<TInstrumentView>(bench, part);
}

TInstrumentView::TInstrumentView(TBench& bench, const TPart& part)
    : FBench(bench), FRecord(std::make_shared<TViewRecord>()) {
    FRecord->Device = part.Name;
    FRecord->Caption = part.ViewCaption;
    FRecord->Width = FFormWidth = part.ViewWidth;
    FRecord->Height = FFormHeight = part.ViewHeight;
    bench.Records().Views.push_back(FRecord);
}

rtl::HRESULT TInstrumentView::SetHolder(gorvik::IExternalFormHolder* holder) {
    // The form methods here run through SafeCall rather than the bench's Call, so the bench
    // neither names nor counts them.
    return rtl::SafeCall([&] {
        // The holder is not kept: it holds the view, and only the fact matters here.
        FRecord->HasHolder = holder != nullptr;
        if (!holder)
            FRecord->Shown = false;
    });
}

rtl::HRESULT TInstrumentView::ShowInParent() {
    return rtl::SafeCall([&] {
        // Showing in the parent makes the view shown only if a holder is set; either way it is no
        // longer closed.
        FRecord->Shown = FRecord->HasHolder;
        FRecord->Closed = false;
    });
}

rtl::HRESULT TInstrumentView::ReleaseWindow() {
    return rtl::SafeCall([&] { FRecord->Shown = false; });
}

rtl::HRESULT TInstrumentView::GetBounds(int32_t& left, int32_t& top, int32_t& width, int32_t& height) {
    left = top = width = height = 0;
    // Form bounds live on this object and are separate from the view bounds kept in the record.
    return rtl::SafeCall([&] {
        left = FFormLeft;
        top = FFormTop;
        width = FFormWidth;
        height = FFormHeight;
    });
}

rtl::HRESULT TInstrumentView::GetCaption(std::u16string& caption) {
    caption.clear();
    return rtl::SafeCall([&] { caption = Wide(FRecord->Caption); });
}

rtl::HRESULT TInstrumentView::GetHandle(os::HWND& handle) {
    // There is no window: the handle is always null, and the call always succeeds.
    handle = nullptr;
    return rtl::S_OK;
}

rtl::HRESULT TInstrumentView::HideForm() {
    return rtl::SafeCall([&] { FRecord->Shown = false; });
}

rtl::HRESULT TInstrumentView::SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) {
    return rtl::SafeCall([&] {
        FFormLeft = left;
        FFormTop = top;
        FFormWidth = width;
        FFormHeight = height;
    });
}

rtl::HRESULT TInstrumentView::FocusForm() { return rtl::S_OK; }

rtl::HRESULT TInstrumentView::ShowForm() {
    return rtl::SafeCall([&] {
        FRecord->Shown = true;
        FRecord->Closed = false;
    });
}

rtl::HRESULT TInstrumentView::FocusActiveControl() { return rtl::S_OK; }

rtl::HRESULT TInstrumentView::UpdateView() {
    // Each update is counted in the record.
    return FBench.Call("IInstrumentView.UpdateView", Context(), [&] { ++FRecord->Updates; });
}

rtl::HRESULT TInstrumentView::SetDesign(const std::u16string& projectPath, const std::u16string& configuration) {
    return FBench.Call("IInstrumentView.SetDesign", Context(), [&] {
        FRecord->DesignPath = rtl::Utf16ToUtf8(projectPath);
        FRecord->DesignConfiguration = rtl::Utf16ToUtf8(configuration);
    });
}

rtl::HRESULT TInstrumentView::GetViewBounds(int32_t& left, int32_t& top, int32_t& width, int32_t& height) {
    left = top = width = height = 0;
    return FBench.Call("IInstrumentView.GetViewBounds", Context(), [&] {
        left = FRecord->Left;
        top = FRecord->Top;
        width = FRecord->Width;
        height = FRecord->Height;
    });
}

rtl::HRESULT TInstrumentView::SetViewBounds(int32_t left, int32_t top, int32_t width, int32_t height) {
    return FBench.Call("IInstrumentView.SetViewBounds", Context(), [&] {
        FRecord->Left = left;
        FRecord->Top = top;
        FRecord->Width = width;
        FRecord->Height = height;
    });
}

rtl::HRESULT TInstrumentView::HandleNotification(rtl::IInterface* notification) {
    return FBench.Call("IInstrumentView.HandleNotification", Context(), [&] {
        // Only non-null notifications are counted.
        if (notification)
            ++FRecord->Notifications;
    });
}

rtl::HRESULT TInstrumentView::CloseView() {
    return FBench.Call("IInstrumentView.CloseView", Context(), [&] {
        // Closing also hides the view; ShowForm or ShowInParent clears Closed again.
        FRecord->Closed = true;
        FRecord->Shown = false;
    });
}

// ---- Physical devices --------------------------------------------------------------------------

rtl::ComPtr<TNexusDevice> TNexusDevice::Create(TBench& bench, const TPart& part) {
    return rtl::MakeCounted<TNexusDevice>(bench, part);
}

// Gives the hardware port only when every test passes: the chain set on the device is a
// TJTagChannel of this bench; the live chain has hardware at FPosition; and for a non-generic
// part, that hardware's JTAG id matches the part by SameJTagDevice. Anything else gives nullptr.
const THardwarePort* TNexusDevice::PortHere() const {
    // The chain was set as a bare interface pointer, so dynamic_cast rules out channels that are
    // not this library's.
    auto* channel = dynamic_cast<TJTagChannel*>(FChain.get());
    if (!channel || &channel->Port().Bench() != &FBench)
        return nullptr;
    const THardwareDevice* device = channel->DeviceAt(FPosition);
    if (!device || (!FPart.Generic && !SameJTagDevice(FPart.JTagId, device->JTagId)))
        return nullptr;
    return &channel->Port().Hardware();
}

TPlace TNexusDevice::Place() const {
    if (!PortHere())
        return {};
    // PortHere has just confirmed the chain is a TJTagChannel, so the static_cast needs no second
    // check.
    return static_cast<TJTagChannel*>(FChain.get())->PlaceAt(FPosition);
}

TPlace TNexusDevice::RequirePlace() const {
    TPlace place = Place();
    // Only operations that cannot work off the chain use this; queries use Place and answer with
    // defaults instead.
    if (!place.Device)
        throw rtl::Exception("\"" + FPart.Name + "\" is not on a JTAG chain");
    return place;
}

TCallContext TNexusDevice::Context() const {
    // Only a fault reads the context; finding the port costs more than most calls it names.
    if (!FBench.HasFaults())
        return {{}, FPart.Name};
    // With faults present, the port id is worked out so a fault can see which port the call is on.
    const THardwarePort* port = PortHere();
    return {port ? std::string_view(port->Id) : std::string_view(), FPart.Name};
}

void TNexusDevice::RecordAction(const char* action, const std::string& argument) {
    const TPlace place = Place();
    // The action is recorded even off the chain, with an empty port and chain and position -1.
    TActionRecord record{FPart.Name, action, argument, {}, -1, -1};
    if (place.Device) {
        record.Port = place.Port->Id;
        record.Chain = static_cast<int32_t>(place.Chain);
        record.Position = place.Position;
    }
    FBench.Records().Actions.push_back(std::move(record));
}

rtl::HRESULT TNexusDevice::Text(const char* call, std::u16string& text, const std::string& value) {
    text.clear();
    return FBench.Call(call, Context(), [&] { AssignWide(text, value); });
}

rtl::HRESULT TNexusDevice::Flag(const char* call, rtl::BOOL32& flag, bool value) {
    flag = rtl::kFalse32;
    return FBench.Call(call, Context(), [&] { flag = rtl::ToBool32(value); });
}

rtl::HRESULT TNexusDevice::GetJTagId(uint32_t& id) {
    id = 0;
    return FBench.Call("INexusDevice.GetJTagId", Context(), [&] {
        // A generic device is whatever its chain position holds.
        const TPlace place = FPart.Generic ? Place() : TPlace{};
        // A non-generic part, or a generic one off its chain, answers with the catalogue id.
        id = place.Device ? place.Device->JTagId : FPart.JTagId;
    });
}

rtl::HRESULT TNexusDevice::GetVendor(std::u16string& vendor) {
    return Text("INexusDevice.GetVendor", vendor, FPart.Vendor);
}

rtl::HRESULT TNexusDevice::GetDeviceFamily(std::u16string& family) {
    return Text("INexusDevice.GetDeviceFamily", family, FPart.Family);
}

rtl::HRESULT TNexusDevice::GetPackage(std::u16string& package) {
    return Text("INexusDevice.GetPackage", package, FPart.Package);
}

rtl::HRESULT TNexusDevice::GetSpeedGrade(std::u16string& grade) {
    return Text("INexusDevice.GetSpeedGrade", grade, FPart.SpeedGrade);
}

rtl::HRESULT TNexusDevice::GetTemperatureGrade(std::u16string& grade) {
    return Text("INexusDevice.GetTemperatureGrade", grade, FPart.TemperatureGrade);
}

rtl::HRESULT TNexusDevice::GetName(std::u16string& name) { return Text("INexusDevice.GetName", name, FPart.Name); }

rtl::HRESULT TNexusDevice::GetDisplayName(std::u16string& name) {
    return Text("INexusDevice.GetDisplayName", name, FPart.DisplayName);
}

rtl::HRESULT TNexusDevice::GetInstanceName(std::u16string& name) {
    name.clear();
    return FBench.Call("INexusDevice.GetInstanceName", Context(), [&] {
        const TPlace place = Place();
        if (place.Device)
            name = Wide(place.Device->InstanceName);
    });
}

rtl::HRESULT TNexusDevice::GetBoardCaption(std::u16string& caption) {
    return Text("INexusDevice.GetBoardCaption", caption, FPart.BoardCaption);
}

rtl::HRESULT TNexusDevice::HasProperty(const std::u16string& name, rtl::BOOL32& has) {
    has = rtl::kFalse32;
    return FBench.Call("INexusDevice.HasProperty", Context(),
                       [&] { has = rtl::ToBool32(HasPartProperty(FPart, name)); });
}

rtl::HRESULT TNexusDevice::GetParameterValue(const std::u16string& name, std::u16string& value) {
    value.clear();
    return FBench.Call("INexusDevice.GetParameterValue", Context(), [&] {
        const std::string key = rtl::Utf16ToUtf8(name);
        const TPlace place = Place();
        // On its chain the device answers from the hardware's parameters; off it, from the part's
        // catalogue parameters.
        value = Wide(place.Device ? place.Device->Parameter(key) : PartParameter(FPart, key));
    });
}

rtl::HRESULT TNexusDevice::GetPartInfo(rtl::IInterface** partInfo) {
    *partInfo = nullptr;
    return FBench.Call("INexusDevice.GetPartInfo", Context(), [&] {
        // Part info exists only for a processor, instrument or flash part. It is handed out
        // through its IProcessorPartInfo base, and TPartInfo::QueryInterface refuses the
        // interfaces the part lacks.
        if (FPart.HasProcessor || FPart.IsInstrument || FPart.HasFlash)
            *partInfo = rtl::ComPtr<rtl::IInterface>(static_cast<gorvik::IProcessorPartInfo*>(
                                                         TPartInfo::Create(*this).get()))
                            .detach();
    });
}

rtl::HRESULT TNexusDevice::GetImage(os::HBITMAP& image) {
    image = nullptr;
    return FBench.Call("INexusDevice.GetImage", Context(), [&] { image = FBench.PartImage(FPart); });
}

rtl::HRESULT TNexusDevice::GetStatusText(std::u16string& text) {
    text.clear();
    return FBench.Call("INexusDevice.GetStatusText", Context(), [&] {
        const TPlace place = Place();
        // Off the chain the status is empty.
        if (!place.Device)
            return;
        // A status text set on the hardware wins. Otherwise a processor part reports Paused before
        // Reset before Running, and other parts give an empty text.
        if (!place.Device->Status.empty())
            text = Wide(place.Device->Status);
        else if (FPart.HasProcessor)
            text = place.Device->Paused ? u"Paused" : place.Device->InReset ? u"Reset" : u"Running";
    });
}

rtl::HRESULT TNexusDevice::GetFirmwareVersion(int32_t& version) {
    version = -1;
    return FBench.Call("INexusDevice.GetFirmwareVersion", Context(), [&] {
        const TPlace place = Place();
        // The firmware version is the hardware's user code, or -1 off the chain.
        if (place.Device)
            version = place.Device->UserCode;
    });
}

rtl::HRESULT TNexusDevice::IsChanged(rtl::BOOL32& changed) {
    changed = rtl::kFalse32;
    return FBench.Call("INexusDevice.IsChanged", Context(), [&] {
        const TPlace place = Place();
        // Changes are reported only for hardware already noted; facing new hardware, or none,
        // starts counting afresh and answers false. Example: noted at ChangeCount 3 and now 5
        // gives true and remembers 5; later calls answer false until the count moves again.
        if (!NoteHardware(place) && place.Device->ChangeCount != FSeenChanges) {
            FSeenChanges = place.Device->ChangeCount;
            changed = rtl::kTrue32;
        }
    });
}

bool TNexusDevice::NoteHardware(const TPlace& place) {
    // Changes count from the moment the device faces this hardware; telling it the same place
    // again (as every status refresh does) keeps what is still unreported.
    if (place.Device && FSeenDevice.lock() == place.Device)
        return false;
    FSeenDevice = place.Device;
    FSeenChanges = place.Device ? place.Device->ChangeCount : 0;
    return true;
}

rtl::HRESULT TNexusDevice::GetChain(gorvik::IJTagChannel** chain) {
    *chain = nullptr;
    return FBench.Call("INexusDevice.GetChain", Context(), [&] { *chain = rtl::ComPtr(FChain).detach(); });
}

rtl::HRESULT TNexusDevice::SetChain(gorvik::IJTagChannel* chain) {
    return FBench.Call("INexusDevice.SetChain", Context(), [&] {
        FChain = chain;
        // Setting the chain notes whatever hardware now faces the device, so changes made before
        // it faced that hardware are not reported.
        NoteHardware(Place());
    });
}

rtl::HRESULT TNexusDevice::SetChainPosition(int32_t position) {
    return FBench.Call("INexusDevice.SetChainPosition", Context(), [&] {
        FPosition = position;
        // Moving to a new position notes that position's hardware for the same reason.
        NoteHardware(Place());
    });
}

rtl::HRESULT TNexusDevice::SetJtagPort(gorvik::IJtagPort* port) {
    return FBench.Call("INexusDevice.SetJtagPort", Context(), [&] { FPort = port; });
}

rtl::HRESULT TNexusDevice::GetProgrammingState(int32_t& state) {
    // The state is unknown off the chain.
    state = gorvik::kProgrammingStateUnknown;
    return FBench.Call("INexusDevice.GetProgrammingState", Context(), [&] {
        const TPlace place = Place();
        if (place.Device)
            state = place.Device->ProgrammingState;
    });
}

rtl::HRESULT TNexusDevice::GetProgrammingFileExtensions(std::u16string& extensions) {
    return Text("INexusDevice.GetProgrammingFileExtensions", extensions, FPart.ProgrammingFileExtensions);
}

rtl::HRESULT TNexusDevice::SetProgressCallback(gorvik::IPercentCallback* callback) {
    return FBench.Call("INexusDevice.SetProgressCallback", Context(), [&] { FProgress = callback; });
}

bool TNexusDevice::Program(const char* kind, const std::string& target, const std::u16string& fileName,
                           int32_t& bits) {
    // Runs programming in kProgrammingSteps steps. The file must exist, and the device must be on
    // its chain, or the call throws before any state changes.
    const TPlace place = RequirePlace();
    const std::string file = rtl::Utf16ToUtf8(fileName);
    const int64_t size = rtl::FileSize(file);
    if (size < 0)
        throw rtl::Exception("Cannot open programming file \"" + file + "\"");
    // total is the file size in bits, capped at the int32 maximum. After step s, sent is
    // total*s/kProgrammingSteps.
    const int64_t total = std::min<int64_t>(size * 8, std::numeric_limits<int32_t>::max());
    // ProgrammingFailStep gives the step at which the bench makes this programming fail, or 0 for
    // none. The loop stops before that step, so with failAt 3 only steps 1 and 2 are counted in
    // sent.
    const int32_t failAt = FBench.ProgrammingFailStep(Context());
    // jtag and flash programming reset the device first and mark it programmed only on success;
    // target programming leaves its state alone.
    const bool configuresDevice = std::string_view(kind) != "target";
    if (configuresDevice)
        place.Device->ProgrammingState = gorvik::kProgrammingStateReset;
    if (FProgress)
        rtl::CheckResult(FProgress->BeginProgress(u"Programming " + Wide(FPart.DisplayName), kProgrammingSteps));
    int64_t sent = 0;
    for (int32_t step = 1; step <= kProgrammingSteps && step != failAt; ++step) {
        sent = total * step / kProgrammingSteps;
        if (FProgress)
            rtl::CheckResult(FProgress->StepBy(1));
    }
    if (FProgress)
        rtl::CheckResult(FProgress->EndProgress());
    // Success means no fail step was set; a fail step beyond the last step still counts as a
    // failure, even though every step ran.
    const bool done = failAt == 0;
    if (configuresDevice)
        place.Device->ProgrammingState = done ? gorvik::kProgrammingStateProgrammed : gorvik::kProgrammingStateReset;
    bits = static_cast<int32_t>(sent);
    FBench.Records().Programmings.push_back(
        {place.Port->Id, place.Chain, place.Position, FPart.Name, kind, target, file, bits, done, failAt});
    return done;
}

rtl::HRESULT TNexusDevice::ResetJTag(rtl::BOOL32& ok) {
    ok = rtl::kFalse32;
    return FBench.Call("INexusDevice.ResetJTag", Context(), [&] {
        const TPlace place = Place();
        // Off the chain nothing resets and ok stays false, but the call itself succeeds.
        if (!place.Device)
            return;
        place.Device->ProgrammingState = gorvik::kProgrammingStateReset;
        ok = rtl::kTrue32;
    });
}

rtl::HRESULT TNexusDevice::ProgramFromFile(const std::u16string& fileName, int32_t& bits) {
    bits = 0;
    // A failed programming is still a successful call; bits alone show how far it got.
    return FBench.Call("INexusDevice.ProgramFromFile", Context(), [&] { Program("jtag", {}, fileName, bits); });
}

rtl::HRESULT TNexusDevice::ResetFlash(rtl::BOOL32& ok) {
    ok = rtl::kFalse32;
    return FBench.Call("INexusDevice.ResetFlash", Context(), [&] {
        const TPlace place = Place();
        // Needs both the chain place and a flash part; otherwise ok stays false.
        if (!place.Device || !FPart.HasFlash)
            return;
        place.Device->ProgrammingState = gorvik::kProgrammingStateReset;
        ok = rtl::kTrue32;
    });
}

rtl::HRESULT TNexusDevice::ProgramFlashFromFile(const std::u16string& fileName, int32_t& bits) {
    bits = 0;
    return FBench.Call("INexusDevice.ProgramFlashFromFile", Context(), [&] {
        if (!FPart.HasFlash)
            throw rtl::Exception("\"" + FPart.Name + "\" has no configuration flash");
        // The device loads its configuration from the flash once it is written.
        Program("flash", {}, fileName, bits);
    });
}

rtl::HRESULT TNexusDevice::ProgramTargetFromFile(int32_t flags, const std::u16string& fileName,
                                                 const std::u16string& target, rtl::BOOL32& succeeded) {
    (void)flags;
    succeeded = rtl::kFalse32;
    return FBench.Call("INexusDevice.ProgramTargetFromFile", Context(), [&] {
        const std::string name = rtl::Utf16ToUtf8(target);
        // Targets match the part's list ignoring case.
        const bool known = std::any_of(FPart.Targets.begin(), FPart.Targets.end(),
                                       [&](const std::string& item) { return rtl::SameText(item, name); });
        // An unknown target is recorded as a failed programming of zero bits, without opening the
        // file. The device must still be on its chain, and succeeded stays false.
        if (!known) {
            const TPlace place = RequirePlace();
            FBench.Records().Programmings.push_back({place.Port->Id, place.Chain, place.Position, FPart.Name, "target",
                                                     name, rtl::Utf16ToUtf8(fileName), 0, false, 0});
            return;
        }
        int32_t bits = 0;
        succeeded = rtl::ToBool32(Program("target", name, fileName, bits));
    });
}

rtl::HRESULT TNexusDevice::ConfigureFlash() {
    return FBench.Call("INexusDevice.ConfigureFlash", Context(), [&] { RecordAction("ConfigureFlash"); });
}

rtl::HRESULT TNexusDevice::ConfigureFpgaProject(gorvik::IProject* project, rtl::BOOL32& ok) {
    ok = rtl::kFalse32;
    return FBench.Call("INexusDevice.ConfigureFpgaProject", Context(), [&] {
        std::u16string path;
        if (project)
            rtl::CheckResult(project->GetFullPath(path));
        // Without a project the action is still recorded, with an empty path, and ok stays false.
        RecordAction("ConfigureFpgaProject", rtl::Utf16ToUtf8(path));
        ok = rtl::ToBool32(project != nullptr);
    });
}

rtl::HRESULT TNexusDevice::IsProcessorRunning(rtl::BOOL32& running) {
    running = rtl::kFalse32;
    return FBench.Call("INexusDevice.IsProcessorRunning", Context(), [&] {
        const TPlace place = Place();
        // Running means a processor part on its chain that is neither paused nor in reset.
        running = rtl::ToBool32(FPart.HasProcessor && place.Device && !place.Device->Paused && !place.Device->InReset);
    });
}

rtl::HRESULT TNexusDevice::IsProcessorPaused(rtl::BOOL32& paused) {
    paused = rtl::kFalse32;
    return FBench.Call("INexusDevice.IsProcessorPaused", Context(), [&] {
        const TPlace place = Place();
        paused = rtl::ToBool32(FPart.HasProcessor && place.Device && place.Device->Paused);
    });
}

rtl::HRESULT TNexusDevice::IsProcessorInReset(rtl::BOOL32& inReset) {
    inReset = rtl::kFalse32;
    return FBench.Call("INexusDevice.IsProcessorInReset", Context(), [&] {
        const TPlace place = Place();
        inReset = rtl::ToBool32(FPart.HasProcessor && place.Device && place.Device->InReset);
    });
}

rtl::HRESULT TNexusDevice::PauseProcessor() {
    return FBench.Call("INexusDevice.PauseProcessor", Context(), [&] {
        // These controls fail off the chain. On a part without a processor they succeed and change
        // nothing.
        const TPlace place = RequirePlace();
        if (FPart.HasProcessor)
            place.Device->Paused = true;
    });
}

rtl::HRESULT TNexusDevice::ContinueProcessor() {
    return FBench.Call("INexusDevice.ContinueProcessor", Context(), [&] {
        const TPlace place = RequirePlace();
        // Continuing leaves both pause and reset.
        if (FPart.HasProcessor)
            place.Device->Paused = place.Device->InReset = false;
    });
}

rtl::HRESULT TNexusDevice::ResetProcessor() {
    return FBench.Call("INexusDevice.ResetProcessor", Context(), [&] {
        const TPlace place = RequirePlace();
        if (FPart.HasProcessor)
            place.Device->InReset = true;
    });
}

rtl::HRESULT TNexusDevice::SingleStepProcessor() {
    return FBench.Call("INexusDevice.SingleStepProcessor", Context(), [&] {
        const TPlace place = RequirePlace();
        if (!FPart.HasProcessor)
            return;
        // One instruction, after which the processor stands paused.
        place.Device->InReset = false;
        place.Device->Paused = true;
        // Each step is counted on the hardware.
        ++place.Device->Steps;
    });
}

rtl::HRESULT TNexusDevice::GetMemoryAccess(gorvik::IMemoryAccess** memory) {
    *memory = nullptr;
    return FBench.Call("INexusDevice.GetMemoryAccess", Context(), [&] {
        // Only a part with memory gets memory access, and each call makes a new object.
        if (FPart.HasMemory)
            *memory = TMemoryAccess::Create(*this).detach();
    });
}

rtl::HRESULT TNexusDevice::IsVendorToolInstalled(rtl::BOOL32& installed) {
    return Flag("INexusDevice.IsVendorToolInstalled", installed, FPart.VendorToolInstalled);
}

rtl::HRESULT TNexusDevice::IsVendorToolVersionSupported(rtl::BOOL32& supported) {
    return Flag("INexusDevice.IsVendorToolVersionSupported", supported, FPart.VendorToolVersionSupported);
}

rtl::HRESULT TNexusDevice::GetVendorToolText(std::u16string& text) {
    return Text("INexusDevice.GetVendorToolText", text, FPart.VendorToolText);
}

rtl::HRESULT TNexusDevice::GetCoreFileSuffix(std::u16string& suffix) {
    return Text("INexusDevice.GetCoreFileSuffix", suffix, FPart.CoreFileSuffix);
}

TNexusDevice::~TNexusDevice() {
    // Each flow was created with this device, so it is told DeviceGone before the device ends.
    for (const rtl::ComPtr<TVendorFlow>& flow : {FBuildFlow, FDownloadFlow})
        if (flow)
            flow->DeviceGone();
}

rtl::ComPtr<TVendorFlow> TNexusDevice::FlowOf(TVendorFlowKind kind) {
    const bool build = kind == TVendorFlowKind::Build;
    const std::optional<TVendorFlowSpec>& spec = build ? FPart.BuildFlow : FPart.DownloadFlow;
    // A part without a spec for this kind gives null on every call.
    if (!spec)
        return nullptr;
    rtl::ComPtr<TVendorFlow>& flow = build ? FBuildFlow : FDownloadFlow;
    // Created on first request and kept, so later calls return the same object.
    if (!flow)
        flow = TVendorFlow::Create(*this, kind, *spec);
    return flow;
}

// The device's build flow, the same object on every call; nil when the part has none.
rtl::HRESULT TNexusDevice::GetBuildFlow(gorvik::IProcessFlow** flow) {
    *flow = nullptr;
    return FBench.Call("INexusDevice.GetBuildFlow", Context(), [&] {
        *flow = rtl::ComPtr<gorvik::IProcessFlow>(FlowOf(TVendorFlowKind::Build)).detach();
    });
}

// The device's download flow, the same object on every call: the link asks for it anew each time
// and must see a run in progress and the result it left; nil when the part has none.
rtl::HRESULT TNexusDevice::GetDownloadFlow(gorvik::IProcessFlow** flow) {
    *flow = nullptr;
    return FBench.Call("INexusDevice.GetDownloadFlow", Context(), [&] {
        *flow = rtl::ComPtr<gorvik::IProcessFlow>(FlowOf(TVendorFlowKind::Download)).detach();
    });
}

rtl::HRESULT TNexusDevice::HasInstrumentView(rtl::BOOL32& has) {
    return Flag("INexusDevice.HasInstrumentView", has, FPart.HasView);
}

rtl::HRESULT TNexusDevice::GetInstrumentView(gorvik::IInstrumentView** view) {
    *view = nullptr;
    return FBench.Call("INexusDevice.GetInstrumentView", Context(), [&] {
        if (!FPart.HasView)
            return;
        // The view is created once and kept until CloseInstrumentView, so repeated calls give the
        // same view and the same record.
        if (!FView)
            FView = TInstrumentView::Create(FBench, FPart);
        *view = rtl::ComPtr<gorvik::IInstrumentView>(FView).detach();
    });
}

rtl::HRESULT TNexusDevice::CloseInstrumentView() {
    return FBench.Call("INexusDevice.CloseInstrumentView", Context(), [&] {
        if (!FView)
            return;
        rtl::CheckResult(FView->CloseView());
        // Dropping the view means the next GetInstrumentView creates a new one with a new record.
        FView = nullptr;
    });
}

rtl::HRESULT TNexusDevice::ShowDeviceWindow() {
    return FBench.Call("INexusDevice.ShowDeviceWindow", Context(), [&] { RecordAction("ShowDeviceWindow"); });
}

rtl::HRESULT TNexusDevice::ShowAboutDialog() {
    return FBench.Call("INexusDevice.ShowAboutDialog", Context(), [&] { RecordAction("ShowAboutDialog"); });
}

rtl::HRESULT TNexusDevice::ShowConfiguration() {
    return FBench.Call("INexusDevice.ShowConfiguration", Context(), [&] { RecordAction("ShowConfiguration"); });
}

rtl::HRESULT TNexusDevice::ShowCurrentSense() {
    return FBench.Call("INexusDevice.ShowCurrentSense", Context(), [&] { RecordAction("ShowCurrentSense"); });
}

rtl::HRESULT TNexusDevice::RunCustomAction(int32_t action) {
    return FBench.Call("INexusDevice.RunCustomAction", Context(),
                       [&] { RecordAction("RunCustomAction", std::to_string(action)); });
}

rtl::HRESULT TNexusDevice::GetCustomActionState(int32_t action, rtl::BOOL32& enabled, rtl::BOOL32& flag2,
                                                rtl::BOOL32& flag3, char* caption, int32_t captionSize,
                                                uint8_t& flag5) {
    (void)flag5;
    return FBench.Call("INexusDevice.GetCustomActionState", Context(), [&] {
        // An index outside the part's actions sets only enabled to false and leaves the other
        // outputs as the caller passed them.
        if (action < 0 || action >= static_cast<int32_t>(FPart.CustomActions.size())) {
            enabled = rtl::kFalse32;
            return;
        }
        const TCustomAction& custom = FPart.CustomActions[static_cast<size_t>(action)];
        // enabled is read as well as written: the caller's value is combined with the action's own
        // flag, so it comes out true only if both are true.
        enabled = rtl::ToBool32(rtl::FromBool32(enabled) && custom.Enabled);
        flag2 = rtl::ToBool32(custom.Checked);
        flag3 = rtl::ToBool32(custom.Visible);
        if (caption && captionSize > 0) {
            // The caption is cut to captionSize-1 bytes and terminated; a null buffer or a size of
            // zero or less writes no caption.
            const size_t length = std::min(custom.Caption.size(), static_cast<size_t>(captionSize - 1));
            std::memcpy(caption, custom.Caption.data(), length);
            caption[length] = '\0';
        }
    });
}

// ---- Part info ---------------------------------------------------------------------------------

rtl::ComPtr<TPartInfo> TPartInfo::Create(TNexusDevice& device) {
    return rtl::MakeCounted<TPartInfo>(device);
}

TPartInfo::TPartInfo(TNexusDevice& device) : FDevice(&device) {}

rtl::HRESULT TPartInfo::QueryInterface(const rtl::TGUID& iid, void** obj) {
    const TPart& part = FDevice->Part();
    // One object serves four interfaces, each refused when the part lacks it, so a host's query
    // tells it what the part offers.
    const bool refused = (iid == gorvik::IProcessorPartInfo::IID && !part.HasProcessor) ||
                         (iid == gorvik::IInstrumentPartInfo::IID && !part.IsInstrument) ||
                         (iid == gorvik::IFlashInfo::IID && !part.HasFlash) ||
                         (iid == gorvik::IFlashWriter::IID && !part.FlashWriter);
    if (refused) {
        if (obj)
            *obj = nullptr;
        return rtl::E_NOINTERFACE;
    }
    return Implements::QueryInterface(iid, obj);
}

rtl::HRESULT TPartInfo::GetProcessorName(std::u16string& name) {
    name.clear();
    return FDevice->Bench().Call("IProcessorPartInfo.GetProcessorName", FDevice->Context(),
                                 [&] { name = Wide(FDevice->Part().ProcessorName); });
}

rtl::HRESULT TPartInfo::GetIndex(int32_t& index) {
    index = -1;
    return FDevice->Bench().Call("IInstrumentPartInfo.GetIndex", FDevice->Context(), [&] {
        const TPlace place = FDevice->Place();
        // The index is the hardware's own instrument index, falling back to its chain position; it
        // is -1 off the chain.
        if (place.Device)
            index = place.Device->InstrumentIndex.value_or(place.Position);
    });
}

rtl::HRESULT TPartInfo::IsCustomInstrument(rtl::BOOL32& custom) {
    custom = rtl::kFalse32;
    return FDevice->Bench().Call("IInstrumentPartInfo.IsCustomInstrument", FDevice->Context(),
                                 [&] { custom = rtl::ToBool32(FDevice->Part().CustomInstrument); });
}

rtl::HRESULT TPartInfo::IsFlashAvailable(rtl::BOOL32& available) {
    available = rtl::kFalse32;
    return FDevice->Bench().Call("IFlashInfo.IsFlashAvailable", FDevice->Context(),
                                 [&] { available = rtl::ToBool32(FDevice->Part().HasFlash); });
}

rtl::HRESULT TPartInfo::WriteToFlash(rtl::IInterface* link) {
    (void)link;
    // Writing to flash only records an action through the device.
    return FDevice->Bench().Call("IFlashWriter.WriteToFlash", FDevice->Context(),
                                 [&] { FDevice->RecordAction("WriteToFlash"); });
}

// ---- Small objects -----------------------------------------------------------------------------

rtl::ComPtr<TJTagDeviceDescription> TJTagDeviceDescription::Create(std::string name) {
    return rtl::MakeCounted<TJTagDeviceDescription>(std::move(name));
}

rtl::HRESULT TJTagDeviceDescription::GetName(std::u16string& name) {
    name.clear();
    return rtl::SafeCall([&] { name = Wide(FName); });
}

rtl::ComPtr<TJtagPortDebugger> TJtagPortDebugger::Create(TBench& bench, std::string portId) {
    return rtl::MakeCounted<TJtagPortDebugger>(bench, std::move(portId));
}

rtl::HRESULT TJtagPortDebugger::Execute(int32_t& result) {
    result = 0;
    return FBench.Call("IJtagPortDebugger.Execute", {FPortId, {}}, [&] {
        // Executing only records an action naming the port; result stays 0.
        FBench.Records().Actions.push_back({{}, "PortDebugger", {}, FPortId, -1, -1});
    });
}

} // namespace oblenvaskor
