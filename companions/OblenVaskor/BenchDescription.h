// The bench description the simulated JTAG device library runs on: the part catalogue, the ports
// with their board, hard and soft chains, scripted changes and injected faults, read from JSON.
// Every malformed item is refused with a message naming the file and the place ("ports[0].
// hardChain[2].id: ...").
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace oblenvaskor {

enum class TChainKind : uint8_t { Board = 0, Hard = 1, Soft = 2 };
constexpr int kChainKinds = 3;
const char* ChainKindName(TChainKind kind);

using TNameValues = std::vector<std::pair<std::string, std::string>>;

// A device image: a PNG file, or a plain bitmap of one colour with a dark frame.
struct TImageSpec {
    std::string File; // absolute path; empty for a plain bitmap
    int32_t Width = 32;
    int32_t Height = 32;
    uint32_t Colour = 0x808080; // 0xRRGGBB
};

struct TCustomAction {
    std::string Caption;
    bool Enabled = true;
    bool Checked = false;
    bool Visible = true;
};

// A vendor build or download flow of a part: its texts, the state it reports before its first
// run, the result its work gives, and an error its work raises instead (when not empty).
struct TVendorFlowSpec {
    std::string Name;
    std::string Caption;
    std::string Description;
    int32_t State = 2;  // no output
    int32_t Result = 3; // done
    std::string Failure;
};

// One part of the catalogue.
struct TPart {
    std::string Name;
    uint32_t JTagId = 0;
    bool Generic = false; // known only by its JTAG id
    std::string DisplayName;
    std::string BoardCaption;
    std::string Vendor, Family, Package, SpeedGrade, TemperatureGrade;
    std::string PinGroup;
    std::vector<std::string> Properties;
    TNameValues Parameters;
    std::string ProgrammingFileExtensions;
    std::string CoreFileSuffix;
    bool VendorToolInstalled = false;
    bool VendorToolVersionSupported = false;
    std::string VendorToolText;
    int32_t UserCode = -1;
    std::optional<TImageSpec> Image;
    bool HasProcessor = false;
    std::string ProcessorName;
    bool HasMemory = false;
    bool IsInstrument = false;
    bool CustomInstrument = false;
    bool HasFlash = false;
    bool FlashWriter = false;
    bool HasView = false;
    std::string ViewCaption;
    int32_t ViewWidth = 0, ViewHeight = 0;
    std::vector<TCustomAction> CustomActions;
    std::vector<std::string> Targets; // named programming targets ("InternalFlash")
    std::optional<TVendorFlowSpec> BuildFlow;
    std::optional<TVendorFlowSpec> DownloadFlow;
};

// What a chain entry or a device change may set on a device of the bench; unset items keep
// their value (or the part's).
struct TDevicePatch {
    std::optional<int32_t> UserCode;
    std::optional<TNameValues> Parameters; // override the part's of the same name
    std::optional<int32_t> ProgrammingState;
    std::optional<bool> Paused;
    std::optional<bool> InReset;
    std::optional<std::string> InstanceName;
    std::optional<int32_t> InstrumentIndex;
    std::optional<std::string> Status;
    std::optional<std::string> Description; // name of a description for a generic device
    bool Empty() const;
};

struct TChainEntry {
    uint32_t JTagId = 0;
    std::string Name; // as the chain reports it
    TDevicePatch Patch;
};

struct TPortSpec {
    std::string Id;
    std::string Description;
    std::string Status;
    bool Connected = true;
    bool HardwarePresent = true;
    bool Debugger = false;
    std::array<std::vector<TChainEntry>, kChainKinds> Chains;
};

enum class TTrigger : uint8_t { Now, Rescan, PortScan };

// A change of the bench: scripted (on the N-th rescan of a chain or the N-th port scan) or
// applied at once through the test interface.
struct TChange {
    std::string Place; // where it was described, for messages
    TTrigger Trigger = TTrigger::Now;
    int32_t Count = 0;
    std::string Port;
    std::optional<TChainKind> Chain;
    std::optional<std::vector<TChainEntry>> Devices; // the chain's new device list
    std::optional<int32_t> Position;                 // with Device: one device changed
    std::optional<TDevicePatch> Device;
    bool Remove = false;
    std::optional<TPortSpec> Add;
    std::optional<bool> Connected, HardwarePresent;
    std::optional<std::string> Status, Description;
    std::vector<std::string> ChooserAnswers;
};

enum class TFaultEffect : uint8_t { Error, Refuse };

// A call that fails (or answers false), or a programming that stops at a step.
struct TFault {
    std::string Call;        // "INexusDevice.ResetJTag"; empty for a programming fault
    std::string Port;        // empty: any port
    std::string Device;      // empty: any device
    int32_t FailAtStep = 0;  // a programming fault when above 0 (steps 1 to kProgrammingSteps)
    int32_t After = 0;       // matching calls let through first
    int32_t Count = -1;      // how often it strikes; -1 without end
    TFaultEffect Effect = TFaultEffect::Error;
};

constexpr int32_t kProgrammingSteps = 10;

struct TBenchDescription {
    std::string Source; // file name for messages
    std::string DefaultDevice = "GenericDevice";
    std::vector<TPart> Parts; // the generic part is always present
    std::vector<TPortSpec> Ports;
    std::vector<TChange> Changes;
    std::vector<TFault> Faults;
    std::vector<std::string> ChooserAnswers;

    const TPart* FindPart(std::string_view name) const;
    // The first non-generic part whose id denotes the same device; nullptr when none.
    const TPart* FindPartById(uint32_t id) const;
    const TPart& GenericPart() const;
};

// The JTAG comparison of the library: ids equal once the version field is cleared, except for
// the manufacturer 0x6E, whose version field is part of the identity.
bool SameJTagDevice(uint32_t a, uint32_t b);

// Reads a bench description. folder resolves relative image paths. False with a message that
// names the source and the place when the text is malformed.
[[nodiscard]] bool ParseBench(std::string_view text, const std::string& source, const std::string& folder,
                              TBenchDescription& bench, std::string& error);
// Reads one change to apply at once (no trigger), against the parts of bench.
[[nodiscard]] bool ParseChange(std::string_view text, const TBenchDescription& bench, TChange& change,
                               std::string& error);
[[nodiscard]] bool ParseFault(std::string_view text, TFault& fault, std::string& error);

// Whether a call name is one the library knows, and whether it answers a Boolean (so a fault
// may make it answer false instead of failing).
bool IsKnownCall(std::string_view call, bool& answersBoolean);

} // namespace oblenvaskor
