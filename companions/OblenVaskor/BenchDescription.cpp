/*
 * Turns the JSON text of a bench description (the part catalogue, the ports with their three
 * chains, the scripted changes, the faults and the chooser answers) into a TBenchDescription, and
 * reads a single change or fault given on its own. A TReader does the parsing and the typed reads;
 * every read carries a place such as "ports[0].hardChain[2].id", built with Member and Item, and
 * any mismatch throws a TParseError naming the source, the place and the problem. ReadBench reads
 * parts before ports and ports before changes, because chain entries look up parts and changes
 * look up ports. The three public entry points catch only TParseError and turn it into an error
 * text.
 */
#include "BenchDescription.h"

#include "contracts/RTL/Rt_NexusDevices.h"
#include "rtl/SysUtils.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <initializer_list>
#include <stdexcept>

namespace oblenvaskor {

namespace {

using json = nlohmann::json;

// A type of its own, so that the entry points catch the description's own errors and let every
// other exception pass through.
class TParseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One entry of kCalls: the operation's name as a fault spells it, and whether the operation
// answers true or false, which decides whether a fault on it may use the "refuse" effect.
struct TCallName {
    const char* Name;
    bool AnswersBoolean;
};

// Every operation a fault may name.
constexpr TCallName kCalls[] = {
    {"GetJTagPortCount", false}, {"ScanJTagPorts", false}, {"ReleaseJTagPorts", false},
    {"GetJTagPort", false}, {"SetJTagTicks", false}, {"GetDeviceManager", false},
    {"IJtagPort.GetPortId", false}, {"IJtagPort.GetDescription", false}, {"IJtagPort.GetStatusText", false},
    {"IJtagPort.IsConnected", true}, {"IJtagPort.DetectHardware", true}, {"IJtagPort.GetBoardChain", false},
    {"IJtagPort.GetHardChain", false}, {"IJtagPort.GetSoftChain", false}, {"IJtagPortDebug.GetDebugger", false},
    {"IJtagPortDebugger.Execute", false},
    {"IJTagChannel.Rescan", false}, {"IJTagChannel.GetDeviceCount", false}, {"IJTagChannel.GetDevice", false},
    {"IJTagChannel.GetJtagPort", false},
    {"IJTagDevice.GetName", false}, {"IJTagDevice.SetDeviceName", true}, {"IJTagDevice.GetDescription", false},
    {"IJTagDevice.GetJTagId", false}, {"IJTagDevice.GetChainPosition", false},
    {"IDeviceManager.GetDevice", false}, {"IDeviceManager.ReleaseDevice", false},
    {"IDeviceManager.GetDeviceInformation", false}, {"IDeviceManager.GetDeviceNamesForJTagId", false},
    {"IDeviceManager.GetDefaultDeviceName", false}, {"IDeviceManager.ChooseDevice", false},
    {"IDeviceManager.ArePinCompatible", true}, {"IDeviceManager.SameJTagDevice", true},
    {"IDeviceManager.GetGenericDeviceMap", false},
    {"IGenericDeviceMap.GetDeviceNames", false}, {"IGenericDeviceMap.AssignDeviceName", false},
    {"IGenericDeviceMap.EditMapping", false},
    {"IDeviceInformation.GetJTagId", false}, {"IDeviceInformation.GetVendor", false},
    {"IDeviceInformation.GetDeviceFamily", false}, {"IDeviceInformation.GetPackage", false},
    {"IDeviceInformation.GetSpeedGrade", false}, {"IDeviceInformation.GetTemperatureGrade", false},
    {"IDevicePropertySet.HasProperty", true},
    {"INexusDevice.GetJTagId", false}, {"INexusDevice.GetVendor", false}, {"INexusDevice.GetDeviceFamily", false},
    {"INexusDevice.GetPackage", false}, {"INexusDevice.GetSpeedGrade", false},
    {"INexusDevice.GetTemperatureGrade", false}, {"INexusDevice.GetName", false},
    {"INexusDevice.GetDisplayName", false}, {"INexusDevice.GetInstanceName", false},
    {"INexusDevice.GetBoardCaption", false}, {"INexusDevice.HasProperty", true},
    {"INexusDevice.GetParameterValue", false}, {"INexusDevice.GetPartInfo", false},
    {"INexusDevice.GetImage", false}, {"INexusDevice.GetStatusText", false},
    {"INexusDevice.GetFirmwareVersion", false}, {"INexusDevice.IsChanged", true},
    {"INexusDevice.GetChain", false}, {"INexusDevice.SetChain", false}, {"INexusDevice.SetChainPosition", false},
    {"INexusDevice.SetJtagPort", false}, {"INexusDevice.GetProgrammingState", false},
    {"INexusDevice.GetProgrammingFileExtensions", false}, {"INexusDevice.SetProgressCallback", false},
    {"INexusDevice.ResetJTag", true}, {"INexusDevice.ProgramFromFile", false}, {"INexusDevice.ResetFlash", true},
    {"INexusDevice.ProgramFlashFromFile", false}, {"INexusDevice.ProgramTargetFromFile", true},
    {"INexusDevice.ConfigureFlash", false}, {"INexusDevice.ConfigureFpgaProject", true},
    {"INexusDevice.IsProcessorRunning", true}, {"INexusDevice.IsProcessorPaused", true},
    {"INexusDevice.IsProcessorInReset", true}, {"INexusDevice.PauseProcessor", false},
    {"INexusDevice.ContinueProcessor", false}, {"INexusDevice.ResetProcessor", false},
    {"INexusDevice.SingleStepProcessor", false}, {"INexusDevice.GetMemoryAccess", false},
    {"INexusDevice.IsVendorToolInstalled", true}, {"INexusDevice.IsVendorToolVersionSupported", true},
    {"INexusDevice.GetVendorToolText", false}, {"INexusDevice.GetCoreFileSuffix", false},
    {"INexusDevice.GetBuildFlow", false}, {"INexusDevice.GetDownloadFlow", false},
    {"INexusDevice.HasInstrumentView", true}, {"INexusDevice.GetInstrumentView", false},
    {"INexusDevice.CloseInstrumentView", false}, {"INexusDevice.ShowDeviceWindow", false},
    {"INexusDevice.ShowAboutDialog", false}, {"INexusDevice.ShowConfiguration", false},
    {"INexusDevice.ShowCurrentSense", false}, {"INexusDevice.RunCustomAction", false},
    {"INexusDevice.GetCustomActionState", false},
    {"IMemoryAccess.WriteMemory", false},
    {"IProcessorPartInfo.GetProcessorName", false}, {"IInstrumentPartInfo.GetIndex", false},
    {"IInstrumentPartInfo.IsCustomInstrument", true}, {"IFlashInfo.IsFlashAvailable", true},
    {"IFlashWriter.WriteToFlash", false},
    {"IInstrumentView.UpdateView", false}, {"IInstrumentView.SetDesign", false},
    {"IInstrumentView.GetViewBounds", false}, {"IInstrumentView.SetViewBounds", false},
    {"IInstrumentView.HandleNotification", false}, {"IInstrumentView.CloseView", false},
};

// Builds the place of a member for messages: an empty place gives the key alone ("ports"), and
// "ports[0]" with "id" gives "ports[0].id".
std::string Member(const std::string& place, const char* key) {
    return place.empty() ? std::string(key) : place + "." + key;
}

// The place of a list element, such as "parts[3]" for index 3 of "parts".
std::string Item(const std::string& place, size_t index) { return place + "[" + std::to_string(index) + "]"; }

constexpr int kMaxNesting = 64;

// Reads the JSON tree of one description, keeping the source name for messages.
class TReader {
public:
    explicit TReader(std::string source) : FSource(std::move(source)) {}

    // Every reading error goes through here, so every message starts with the source name. With no
    // place the message is "source: what"; otherwise it is "source: place: what".
    [[noreturn]] void Fail(const std::string& place, const std::string& what) const {
        throw TParseError(FSource + ": " + (place.empty() ? what : place + ": " + what));
    }

    // Parses text; TParseError naming the line and column of a syntax error, the number that does
    // not fit, or the nesting past kMaxNesting (no description needs more; the bound keeps the
    // reading and the tree's own recursion off the end of the stack).
    json Parse(std::string_view text) const {
        // The parser calls this for each event with the current depth; it refuses a new object or
        // array once the depth has reached kMaxNesting. The TParseError it throws is not a json
        // exception, so it passes both catches below and reaches the caller as it is.
        const auto bounded = [this](int depth, json::parse_event_t event, json&) {
            if (depth >= kMaxNesting &&
                (event == json::parse_event_t::object_start || event == json::parse_event_t::array_start))
                Fail("", "objects and arrays nested deeper than " + std::to_string(kMaxNesting) + " levels");
            return true;
        };
        // The callback always answers true, so nothing is dropped from the tree; it only stops the
        // parse.
        try {
            return json::parse(text.begin(), text.end(), bounded);
        } catch (const json::out_of_range& e) {
            // A number such as 1e400: the message names it, the parser knows no place.
            std::string reason = e.what();
            // Keeps the library's text after its bracketed exception id, so that the message shows
            // only the reason.
            const size_t cut = reason.find("] ");
            if (cut != std::string::npos)
                reason = reason.substr(cut + 2);
            throw TParseError(FSource + ": not valid JSON (" + reason + ")");
        } catch (const json::parse_error& e) {
            int line = 1, column = 1;
            // Clamped to the text, so a byte past the end, or a byte of 0, still counts safely
            // within the text.
            const size_t end = std::min<size_t>(e.byte > 0 ? e.byte - 1 : 0, text.size());
            for (size_t i = 0; i < end; ++i) {
                if (text[i] == '\n') {
                    ++line;
                    column = 1;
                } else {
                    ++column;
                }
            }
            std::string reason = e.what();
            // The library's own message repeats a position; this keeps only the text after the ":
            // " that follows "column", so the position is not given twice.
            const size_t cut = reason.find(": ", reason.find("column"));
            if (cut != std::string::npos)
                reason = reason.substr(cut + 2);
            throw TParseError(FSource + ": line " + std::to_string(line) + ", column " + std::to_string(column) +
                              ": not valid JSON (" + reason + ")");
        }
    }

    void RequireObject(const json& value, const std::string& place) const {
        if (!value.is_object())
            Fail(place, "expected an object");
    }

    // Rejects any key not in the allowed list, so a misspelt key such as "hardchain" fails with
    // its place instead of being ignored. The comparison is exact and case-sensitive.
    void CheckKeys(const json& object, const std::string& place, std::initializer_list<const char*> allowed) const {
        for (auto it = object.begin(); it != object.end(); ++it) {
            const bool known = std::any_of(allowed.begin(), allowed.end(),
                                           [&](const char* key) { return it.key() == key; });
            if (!known)
                Fail(place, "unknown key \"" + it.key() + "\"");
        }
    }

    // Answers the member when the object has the key; nullptr lets callers tell a missing key from
    // one that is present.
    const json* Find(const json& object, const char* key) const {
        const auto it = object.find(key);
        return it == object.end() ? nullptr : &*it;
    }

    std::string String(const json& value, const std::string& place) const {
        if (!value.is_string())
            Fail(place, "expected a text");
        return value.get<std::string>();
    }

    // An absent key yields def; a present key that is not a text fails, even when def would do.
    std::string String(const json& object, const char* key, const std::string& place, std::string def = {}) const {
        const json* value = Find(object, key);
        return value ? String(*value, Member(place, key)) : def;
    }

    // Fails both when the key is absent and when its text is empty.
    std::string RequiredString(const json& object, const char* key, const std::string& place) const {
        const json* value = Find(object, key);
        if (!value)
            Fail(place, "\"" + std::string(key) + "\" is missing");
        std::string text = String(*value, Member(place, key));
        if (text.empty())
            Fail(Member(place, key), "must not be empty");
        return text;
    }

    // Absent means def. Only true or false is accepted: 0, 1 or "true" fail.
    bool Bool(const json& object, const char* key, const std::string& place, bool def) const {
        const json* value = Find(object, key);
        if (!value)
            return def;
        if (!value->is_boolean())
            Fail(Member(place, key), "expected true or false");
        return value->get<bool>();
    }

    // Keeps three answers apart: absent (nullopt), true and false. The false passed on is never
    // used, since the key is known to be present.
    std::optional<bool> OptionalBool(const json& object, const char* key, const std::string& place) const {
        if (!Find(object, key))
            return std::nullopt;
        return Bool(object, key, place, false);
    }

    // Only whole JSON numbers pass; 2.0 or "2" fail. The bounds are inclusive: with low 1 and high
    // 1024, both 1 and 1024 are read, and 1025 fails with the number found.
    int32_t Int(const json& value, const std::string& place, int32_t low, int32_t high) const {
        if (!value.is_number_integer())
            Fail(place, "expected a whole number");
        const int64_t number = value.get<int64_t>();
        if (number < low || number > high)
            Fail(place, "expected a number from " + std::to_string(low) + " to " + std::to_string(high) + ", found " +
                            std::to_string(number));
        return static_cast<int32_t>(number);
    }

    int32_t Int(const json& object, const char* key, const std::string& place, int32_t low, int32_t high,
                int32_t def) const {
        const json* value = Find(object, key);
        return value ? Int(*value, Member(place, key), low, high) : def;
    }

    // A 32-bit code: a number, or a hexadecimal text ("0x0141C093"); -1 reads as all bits set.
    uint32_t Code(const json& value, const std::string& place, const char* what) const {
        // A number from -1 to 0xFFFFFFFF is taken as its 32-bit pattern, so -1 becomes 0xFFFFFFFF.
        if (value.is_number_integer()) {
            const int64_t number = value.get<int64_t>();
            if (number >= -1 && number <= 0xFFFFFFFFLL)
                return static_cast<uint32_t>(number);
        } else if (value.is_string()) {
            const std::string text = value.get<std::string>();
            std::string_view digits = text;
            // A text needs a "0x", "0X" or "$" prefix; digits alone are refused, because the size
            // test below requires that a prefix was removed.
            if (digits.starts_with("0x") || digits.starts_with("0X"))
                digits.remove_prefix(2);
            else if (digits.starts_with("$"))
                digits.remove_prefix(1);
            uint64_t number = 0;
            // Besides the prefix, there must be one to eight digits, and the count that
            // ReadHexDigits returns must match the digit count. So "0x" alone, "0x123456789" and
            // "0x12G4" all fail with the value shown.
            if (digits.size() != text.size() && !digits.empty() && digits.size() <= 8 &&
                rtl::ReadHexDigits(digits, number) == digits.size())
                return static_cast<uint32_t>(number);
        }
        Fail(place, std::string("expected ") + what + " (a number or a hexadecimal text such as \"0x0141C093\"), found " +
                        value.dump());
    }

    // An absent key gives an empty list; each element is checked with its own place, such as
    // "targets[2]".
    std::vector<std::string> Strings(const json& object, const char* key, const std::string& place) const {
        std::vector<std::string> result;
        const json* value = Find(object, key);
        if (!value)
            return result;
        const std::string here = Member(place, key);
        if (!value->is_array())
            Fail(here, "expected a list of texts");
        for (size_t i = 0; i < value->size(); ++i)
            result.push_back(String((*value)[i], Item(here, i)));
        return result;
    }

    // Each member's value must be a text; a failing member is named as "place.name".
    TNameValues NameValues(const json& value, const std::string& place) const {
        if (!value.is_object())
            Fail(place, "expected an object of names and texts");
        TNameValues result;
        for (auto it = value.begin(); it != value.end(); ++it)
            result.emplace_back(it.key(), String(it.value(), place + "." + it.key()));
        return result;
    }

    // Matches the three names exactly; "Hard" fails. The switch in ChainKindName writes the same
    // three names back.
    TChainKind ChainKind(const json& value, const std::string& place) const {
        const std::string text = String(value, place);
        if (text == "board")
            return TChainKind::Board;
        if (text == "hard")
            return TChainKind::Hard;
        if (text == "soft")
            return TChainKind::Soft;
        Fail(place, "expected \"board\", \"hard\" or \"soft\", found \"" + text + "\"");
    }

    // A number must lie within the range of known programming states. A text must be one of the
    // names in kProgrammingStateNames, and the error lists all of them.
    int32_t ProgrammingState(const json& value, const std::string& place) const {
        if (!value.is_string())
            return Int(value, place, gorvik::kProgrammingStateUnknown,
                       gorvik::kProgrammingStateReadWriteProtected);
        const std::string text = value.get<std::string>();
        // Find answers -1 for an unknown name, which the test below uses as its sign.
        const int32_t state = gorvik::kProgrammingStateNames.Find(text, -1);
        if (state < 0) {
            std::string known;
            for (const rtl::TKeyword& keyword : gorvik::kProgrammingStateNames)
                known += (known.empty() ? "\"" : ", \"") + std::string(keyword.Text) + "\"";
            Fail(place, "\"" + text + "\" is no programming state (" + known + ")");
        }
        return state;
    }

private:
    std::string FSource;
};

// A text names an image file. An object describes a plain picture made of width, height and
// colour, each 1 to 1024 with 32 by default. Either way a value is returned or the read fails, so
// the optional is never empty on return.
std::optional<TImageSpec> ReadImage(const TReader& reader, const json& value, const std::string& place,
                                    const std::string& folder) {
    TImageSpec image;
    if (value.is_string()) {
        image.File = value.get<std::string>();
        if (image.File.empty())
            reader.Fail(place, "must not be empty");
        // A path that does not start with '/' is taken relative to the description's folder, with
        // one '/' added between. Folder "benches" and "chip.bmp" give "benches/chip.bmp"; folder
        // "" or "benches/" adds no extra slash.
        if (image.File[0] != '/')
            image.File = folder + (folder.empty() || folder.back() == '/' ? "" : "/") + image.File;
        return image;
    }
    reader.RequireObject(value, place);
    reader.CheckKeys(value, place, {"width", "height", "colour"});
    image.Width = reader.Int(value, "width", place, 1, 1024, 32);
    image.Height = reader.Int(value, "height", place, 1, 1024, 32);
    // Without "colour" the colour stays whatever TImageSpec sets by default.
    if (const json* colour = reader.Find(value, "colour")) {
        const std::string text = reader.String(*colour, Member(place, "colour"));
        uint64_t rgb = 0;
        // Exactly '#' and six hex digits: "#3070c0" passes, while "#3070C" or "3070C0" fail.
        if (text.size() != 7 || text[0] != '#' ||
            rtl::ReadHexDigits(std::string_view(text).substr(1), rgb) != 6)
            reader.Fail(Member(place, "colour"), "expected a colour such as \"#3070C0\", found \"" + text + "\"");
        image.Colour = static_cast<uint32_t>(rgb);
    }
    return image;
}

// A flow state (0..2 or "UpToDate", "OutOfDate", "NoOutput") or result (1..3 or "Cancelled",
// "Failed", "Done").
int32_t ReadFlowValue(const TReader& reader, const json& value, const std::string& place,
                      const std::vector<std::string>& names, int32_t first) {
    // A name matches case-insensitively and gives its index plus first. With the result names and
    // first 1, "failed" gives 2.
    if (value.is_string()) {
        const std::string text = value.get<std::string>();
        for (size_t i = 0; i < names.size(); ++i)
            if (rtl::SameText(text, names[i]))
                return first + static_cast<int32_t>(i);
        std::string known;
        for (const std::string& name : names)
            known += (known.empty() ? "\"" : ", \"") + name + "\"";
        reader.Fail(place, "\"" + text + "\" is not one of " + known);
    }
    // A number must lie within first..first+count-1: 0..2 for a state, 1..3 for a result.
    return reader.Int(value, place, first, first + static_cast<int32_t>(names.size()) - 1);
}

// Starts from the flow given by the caller and replaces only the keys present, so a part may
// override just "state".
TVendorFlowSpec ReadVendorFlow(const TReader& reader, const json& value, const std::string& place,
                               TVendorFlowSpec flow) {
    reader.RequireObject(value, place);
    reader.CheckKeys(value, place, {"name", "caption", "description", "state", "result", "failure"});
    flow.Name = reader.String(value, "name", place, flow.Name);
    flow.Caption = reader.String(value, "caption", place, flow.Caption);
    flow.Description = reader.String(value, "description", place, flow.Description);
    if (const json* state = reader.Find(value, "state"))
        flow.State = ReadFlowValue(reader, *state, Member(place, "state"), {"UpToDate", "OutOfDate", "NoOutput"}, 0);
    if (const json* result = reader.Find(value, "result"))
        flow.Result = ReadFlowValue(reader, *result, Member(place, "result"), {"Cancelled", "Failed", "Done"}, 1);
    // The failure text has an empty default rather than the given flow's, so an absent key leaves
    // it empty.
    flow.Failure = reader.String(value, "failure", place);
    return flow;
}

// Reads one catalogue part. Only "name" and "jtagId" are required. Several defaults chain on
// earlier values: the display name falls back to the name, the board caption and the view caption
// to the display name, and the processor name to the name.
TPart ReadPart(const TReader& reader, const json& value, const std::string& place, const std::string& folder) {
    reader.RequireObject(value, place);
    reader.CheckKeys(value, place,
                     {"name", "jtagId", "displayName", "boardCaption", "vendor", "family", "package", "speedGrade",
                      "temperatureGrade", "pinGroup", "properties", "parameters", "programmingFileExtensions",
                      "coreFileSuffix", "vendorTool", "userCode", "image", "processor", "memory", "instrument",
                      "flash", "instrumentView", "customActions", "targets", "vendorFlows"});
    TPart part;
    part.Name = reader.RequiredString(value, "name", place);
    const json* id = reader.Find(value, "jtagId");
    if (!id)
        reader.Fail(place, "\"jtagId\" is missing");
    part.JTagId = reader.Code(*id, Member(place, "jtagId"), "a JTAG id");
    // Read after the name, because the name is its default; the board caption, read next, in turn
    // defaults to this display name.
    part.DisplayName = reader.String(value, "displayName", place, part.Name);
    part.BoardCaption = reader.String(value, "boardCaption", place, part.DisplayName);
    part.Vendor = reader.String(value, "vendor", place);
    part.Family = reader.String(value, "family", place);
    // A family of "Generic" in any case marks the part generic, which keeps FindPartById from
    // matching it.
    part.Generic = rtl::SameText(part.Family, "Generic");
    part.Package = reader.String(value, "package", place);
    part.SpeedGrade = reader.String(value, "speedGrade", place);
    part.TemperatureGrade = reader.String(value, "temperatureGrade", place);
    part.PinGroup = reader.String(value, "pinGroup", place);
    part.Properties = reader.Strings(value, "properties", place);
    if (const json* parameters = reader.Find(value, "parameters"))
        part.Parameters = reader.NameValues(*parameters, Member(place, "parameters"));
    part.ProgrammingFileExtensions = reader.String(value, "programmingFileExtensions", place);
    part.CoreFileSuffix = reader.String(value, "coreFileSuffix", place);
    if (const json* tool = reader.Find(value, "vendorTool")) {
        const std::string here = Member(place, "vendorTool");
        reader.RequireObject(*tool, here);
        reader.CheckKeys(*tool, here, {"installed", "versionSupported", "text"});
        part.VendorToolInstalled = reader.Bool(*tool, "installed", here, false);
        part.VendorToolVersionSupported = reader.Bool(*tool, "versionSupported", here, false);
        part.VendorToolText = reader.String(*tool, "text", here);
    }
    // A user code given as 0xFFFFFFFF ends up as -1 after the cast, the same value that a code of
    // -1 gives.
    if (const json* code = reader.Find(value, "userCode"))
        part.UserCode = static_cast<int32_t>(reader.Code(*code, Member(place, "userCode"), "a user code"));
    if (const json* image = reader.Find(value, "image"))
        part.Image = ReadImage(reader, *image, Member(place, "image"), folder);
    // The presence of the "processor" object, even an empty {}, is what gives the part a
    // processor; the same holds below for "instrument", "flash" and "instrumentView".
    if (const json* processor = reader.Find(value, "processor")) {
        const std::string here = Member(place, "processor");
        reader.RequireObject(*processor, here);
        reader.CheckKeys(*processor, here, {"name"});
        part.HasProcessor = true;
        part.ProcessorName = reader.String(*processor, "name", here, part.Name);
    }
    // Read after the processor because it defaults to whether there is one: a part with a
    // processor has memory unless "memory": false is given.
    part.HasMemory = reader.Bool(value, "memory", place, part.HasProcessor);
    if (const json* instrument = reader.Find(value, "instrument")) {
        const std::string here = Member(place, "instrument");
        reader.RequireObject(*instrument, here);
        reader.CheckKeys(*instrument, here, {"custom"});
        part.IsInstrument = true;
        part.CustomInstrument = reader.Bool(*instrument, "custom", here, false);
    }
    if (const json* flash = reader.Find(value, "flash")) {
        const std::string here = Member(place, "flash");
        reader.RequireObject(*flash, here);
        reader.CheckKeys(*flash, here, {"writer"});
        part.HasFlash = true;
        part.FlashWriter = reader.Bool(*flash, "writer", here, false);
    }
    if (const json* view = reader.Find(value, "instrumentView")) {
        const std::string here = Member(place, "instrumentView");
        reader.RequireObject(*view, here);
        reader.CheckKeys(*view, here, {"caption", "width", "height"});
        part.HasView = true;
        part.ViewCaption = reader.String(*view, "caption", here, part.DisplayName);
        // Without "width" and "height" the view takes 724 by 100.
        part.ViewWidth = reader.Int(*view, "width", here, 1, 4096, 724);
        part.ViewHeight = reader.Int(*view, "height", here, 1, 4096, 100);
    }
    if (const json* actions = reader.Find(value, "customActions")) {
        const std::string here = Member(place, "customActions");
        if (!actions->is_array())
            reader.Fail(here, "expected a list of custom actions");
        for (size_t i = 0; i < actions->size(); ++i) {
            const json& action = (*actions)[i];
            const std::string at = Item(here, i);
            reader.RequireObject(action, at);
            reader.CheckKeys(action, at, {"caption", "enabled", "checked", "visible"});
            TCustomAction custom;
            custom.Caption = reader.RequiredString(action, "caption", at);
            custom.Enabled = reader.Bool(action, "enabled", at, true);
            custom.Checked = reader.Bool(action, "checked", at, false);
            custom.Visible = reader.Bool(action, "visible", at, true);
            part.CustomActions.push_back(std::move(custom));
        }
    }
    part.Targets = reader.Strings(value, "targets", place);
    if (const json* flows = reader.Find(value, "vendorFlows")) {
        const std::string here = Member(place, "vendorFlows");
        reader.RequireObject(*flows, here);
        reader.CheckKeys(*flows, here, {"build", "download"});
        // Each flow is read over the defaults given here, so a part that names only some keys of a
        // flow keeps the rest of these values.
        if (const json* build = reader.Find(*flows, "build"))
            part.BuildFlow = ReadVendorFlow(reader, *build, Member(here, "build"),
                                            {"Build", "&Build", "Build Programming File", 2, 3, ""});
        if (const json* download = reader.Find(*flows, "download"))
            part.DownloadFlow = ReadVendorFlow(reader, *download, Member(here, "download"),
                                               {"Program", "&Program FPGA", "Program FPGA over JTAG", 2, 3, ""});
    }
    return part;
}

// Every item is optional and stays unset when absent, which TDevicePatch::Empty tests. It checks
// no keys itself: the callers check them against OBLENVASKOR_PATCH_KEYS first.
TDevicePatch ReadPatch(const TReader& reader, const json& value, const std::string& place) {
    TDevicePatch patch;
    if (const json* code = reader.Find(value, "userCode"))
        patch.UserCode = static_cast<int32_t>(reader.Code(*code, Member(place, "userCode"), "a user code"));
    if (const json* parameters = reader.Find(value, "parameters"))
        patch.Parameters = reader.NameValues(*parameters, Member(place, "parameters"));
    if (const json* state = reader.Find(value, "state"))
        patch.ProgrammingState = reader.ProgrammingState(*state, Member(place, "state"));
    if (const json* processor = reader.Find(value, "processor")) {
        const std::string here = Member(place, "processor");
        reader.RequireObject(*processor, here);
        reader.CheckKeys(*processor, here, {"paused", "reset"});
        patch.Paused = reader.OptionalBool(*processor, "paused", here);
        patch.InReset = reader.OptionalBool(*processor, "reset", here);
    }
    // Looked up first so that an absent key stays unset while a present empty text is kept as an
    // empty text.
    if (reader.Find(value, "instanceName"))
        patch.InstanceName = reader.String(value, "instanceName", place);
    // An instrument index must lie within 0..255.
    if (const json* index = reader.Find(value, "instrumentIndex"))
        patch.InstrumentIndex = reader.Int(*index, Member(place, "instrumentIndex"), 0, 255);
    if (reader.Find(value, "status"))
        patch.Status = reader.String(value, "status", place);
    if (reader.Find(value, "description"))
        patch.Description = reader.String(value, "description", place);
    return patch;
}

// The keys that ReadPatch reads, shared by the chain entries and by a change's "device"; a key
// added to ReadPatch must be added here too, or CheckKeys rejects it.
#define OBLENVASKOR_PATCH_KEYS "userCode", "parameters", "state", "processor", "instanceName", "instrumentIndex", \
                               "status", "description"

// A chain entry: a part name, or an object with "id" and/or "name" and the device's own items.
TChainEntry ReadChainEntry(const TReader& reader, const json& value, const std::string& place,
                           const TBenchDescription& bench) {
    // A plain text must name a part of the catalogue; the entry takes that part's id and name and
    // carries no patch.
    TChainEntry entry;
    if (value.is_string()) {
        const std::string name = value.get<std::string>();
        const TPart* part = bench.FindPart(name);
        if (!part)
            reader.Fail(place, "no part named \"" + name + "\" in the catalogue");
        entry.JTagId = part->JTagId;
        entry.Name = part->Name;
        return entry;
    }
    reader.RequireObject(value, place);
    reader.CheckKeys(value, place, {"id", "name", OBLENVASKOR_PATCH_KEYS});
    const json* id = reader.Find(value, "id");
    const json* name = reader.Find(value, "name");
    // Id only: the name is that of the first non-generic part whose id matches, else the generic
    // part's. Name only: the part must exist and gives the id. Both: both are taken as given, and
    // the name is not looked up.
    if (!id && !name)
        reader.Fail(place, "needs an \"id\" or a \"name\"");
    if (name)
        entry.Name = reader.String(*name, Member(place, "name"));
    if (id) {
        entry.JTagId = reader.Code(*id, Member(place, "id"), "a JTAG id");
        if (!name) {
            const TPart* part = bench.FindPartById(entry.JTagId);
            entry.Name = part ? part->Name : bench.GenericPart().Name;
        }
    } else {
        const TPart* part = bench.FindPart(entry.Name);
        if (!part)
            reader.Fail(Member(place, "name"), "no part named \"" + entry.Name + "\" in the catalogue; give an \"id\"");
        entry.JTagId = part->JTagId;
    }
    // The device's own items sit beside "id" and "name" in the same object.
    entry.Patch = ReadPatch(reader, value, place);
    return entry;
}

// Entries keep the list's order; each is read with its index as place.
std::vector<TChainEntry> ReadChain(const TReader& reader, const json& value, const std::string& place,
                                   const TBenchDescription& bench) {
    if (!value.is_array())
        reader.Fail(place, "expected a list of chain devices");
    std::vector<TChainEntry> chain;
    for (size_t i = 0; i < value.size(); ++i)
        chain.push_back(ReadChainEntry(reader, value[i], Item(place, i), bench));
    return chain;
}

// The JSON key of each chain, at the same index as the port's Chains array that ReadPort fills
// from it.
const char* const kChainKeys[kChainKinds] = {"boardChain", "hardChain", "softChain"};

// Reads one port. Only "id" is required; the description defaults to the id, "connected" and
// "hardwarePresent" to true and "debugger" to false, and a chain with no key stays empty.
TPortSpec ReadPort(const TReader& reader, const json& value, const std::string& place,
                   const TBenchDescription& bench) {
    reader.RequireObject(value, place);
    reader.CheckKeys(value, place,
                     {"id", "description", "status", "connected", "hardwarePresent", "debugger", "boardChain",
                      "hardChain", "softChain"});
    TPortSpec port;
    port.Id = reader.RequiredString(value, "id", place);
    port.Description = reader.String(value, "description", place, port.Id);
    port.Status = reader.String(value, "status", place);
    port.Connected = reader.Bool(value, "connected", place, true);
    port.HardwarePresent = reader.Bool(value, "hardwarePresent", place, true);
    port.Debugger = reader.Bool(value, "debugger", place, false);
    for (int kind = 0; kind < kChainKinds; ++kind)
        if (const json* chain = reader.Find(value, kChainKeys[kind]))
            port.Chains[kind] = ReadChain(reader, *chain, Member(place, kChainKeys[kind]), bench);
    return port;
}

// Reads a change; known ports are checked by the caller. withTrigger: a scripted change of the
// description, which needs "onRescan" or "onPortScan".
TChange ReadChange(const TReader& reader, const json& value, const std::string& place,
                   const TBenchDescription& bench, bool withTrigger) {
    // Reads one change. It is first read in full, then checked as a whole, so that the rules about
    // which keys go together see every key present.
    reader.RequireObject(value, place);
    reader.CheckKeys(value, place,
                     {"onRescan", "onPortScan", "port", "chain", "devices", "position", "device", "remove", "add",
                      "connected", "hardwarePresent", "status", "description", "chooserAnswers"});
    TChange change;
    change.Place = place;
    const json* onRescan = reader.Find(value, "onRescan");
    const json* onPortScan = reader.Find(value, "onPortScan");
    // A scripted change needs exactly one trigger and its count, from 1 to 1000000; a change
    // applied at once must have none.
    if (withTrigger) {
        if ((onRescan != nullptr) == (onPortScan != nullptr))
            reader.Fail(place, "needs exactly one of \"onRescan\" and \"onPortScan\"");
        change.Trigger = onRescan ? TTrigger::Rescan : TTrigger::PortScan;
        change.Count = reader.Int(onRescan ? *onRescan : *onPortScan,
                                  Member(place, onRescan ? "onRescan" : "onPortScan"), 1, 1000000);
    } else if (onRescan || onPortScan) {
        reader.Fail(place, "a change applied at once has no \"onRescan\" or \"onPortScan\"");
    }
    change.Port = reader.String(value, "port", place);
    if (const json* chain = reader.Find(value, "chain"))
        change.Chain = reader.ChainKind(*chain, Member(place, "chain"));
    if (const json* devices = reader.Find(value, "devices"))
        change.Devices = ReadChain(reader, *devices, Member(place, "devices"), bench);
    if (const json* position = reader.Find(value, "position"))
        change.Position = reader.Int(*position, Member(place, "position"), 0, 1000000);
    if (const json* device = reader.Find(value, "device")) {
        const std::string here = Member(place, "device");
        reader.RequireObject(*device, here);
        reader.CheckKeys(*device, here, {OBLENVASKOR_PATCH_KEYS});
        change.Device = ReadPatch(reader, *device, here);
    }
    change.Remove = reader.Bool(value, "remove", place, false);
    if (const json* add = reader.Find(value, "add"))
        change.Add = ReadPort(reader, *add, Member(place, "add"), bench);
    change.Connected = reader.OptionalBool(value, "connected", place);
    change.HardwarePresent = reader.OptionalBool(value, "hardwarePresent", place);
    if (reader.Find(value, "status"))
        change.Status = reader.String(value, "status", place);
    if (reader.Find(value, "description"))
        change.Description = reader.String(value, "description", place);
    change.ChooserAnswers = reader.Strings(value, "chooserAnswers", place);

    // Everything except "add" and "chooserAnswers" concerns an existing port, and a rescan trigger
    // does too, since it is counted per port and chain.
    const bool portChange = change.Chain || change.Devices || change.Position || change.Device || change.Remove ||
                            change.Connected || change.HardwarePresent || change.Status || change.Description ||
                            change.Trigger == TTrigger::Rescan;
    if (portChange && change.Port.empty())
        reader.Fail(place, "\"port\" is missing");
    // A chain is needed for "devices", for "position" and for a rescan trigger. For example,
    // {"onRescan": 2, "port": "P", "devices": []} fails here, while adding "chain": "hard" passes.
    if ((change.Devices || change.Position || change.Trigger == TTrigger::Rescan) && !change.Chain)
        reader.Fail(place, "\"chain\" is missing");
    // A patch needs its place and a place needs its patch; with "devices" also given, the next
    // check fails.
    if (change.Position.has_value() != change.Device.has_value())
        reader.Fail(place, "\"position\" and \"device\" go together");
    if (change.Devices && change.Position)
        reader.Fail(place, "give either \"devices\" or \"position\" with \"device\"");
    if (change.Add && !change.Port.empty())
        reader.Fail(place, "\"add\" names its port itself; leave out \"port\"");
    // "devices" and "position" are kept out of a removal as well, since both need "chain", which
    // this test forbids.
    if (change.Remove && (change.Chain || change.Connected || change.HardwarePresent || change.Status ||
                          change.Description))
        reader.Fail(place, "a removed port takes no other change");
    // A change must do something: a port change, a port to add, or chooser answers.
    if (!portChange && !change.Add && change.ChooserAnswers.empty())
        reader.Fail(place, "changes nothing");
    return change;
}

// Reads one fault, aimed either at a named operation ("call") or at the programming of a named
// device ("program"). Its "port" and "device" are kept as texts and not checked against the bench.
TFault ReadFault(const TReader& reader, const json& value, const std::string& place) {
    reader.RequireObject(value, place);
    reader.CheckKeys(value, place, {"call", "program", "failAtStep", "port", "device", "after", "count", "effect"});
    TFault fault;
    const json* call = reader.Find(value, "call");
    const json* program = reader.Find(value, "program");
    if ((call != nullptr) == (program != nullptr))
        reader.Fail(place, "needs exactly one of \"call\" and \"program\"");
    fault.Port = reader.String(value, "port", place);
    fault.Device = reader.String(value, "device", place);
    fault.After = reader.Int(value, "after", place, 0, 1000000, 0);
    // "after" defaults to 0. An absent "count" gives -1, a value that the key itself, limited to
    // 1..1000000, cannot give.
    fault.Count = reader.Int(value, "count", place, 1, 1000000, -1);
    bool answersBoolean = false;
    // IsKnownCall also tells whether the operation answers true or false, which decides below
    // whether "refuse" is allowed.
    if (call) {
        fault.Call = reader.String(*call, Member(place, "call"));
        if (!IsKnownCall(fault.Call, answersBoolean))
            reader.Fail(Member(place, "call"), "\"" + fault.Call + "\" is no operation of the library");
        if (reader.Find(value, "failAtStep"))
            reader.Fail(place, "\"failAtStep\" belongs to a \"program\" fault");
    } else {
        // For a "program" fault the device comes from "program" itself, so a separate "device" key
        // is refused below.
        fault.Device = reader.String(*program, Member(place, "program"));
        if (fault.Device.empty())
            reader.Fail(Member(place, "program"), "must name a device");
        if (reader.Find(value, "device"))
            reader.Fail(place, "a \"program\" fault names its device itself; leave out \"device\"");
        const json* step = reader.Find(value, "failAtStep");
        if (!step)
            reader.Fail(place, "\"failAtStep\" is missing");
        // The step must lie within 1..kProgrammingSteps.
        fault.FailAtStep = reader.Int(*step, Member(place, "failAtStep"), 1, kProgrammingSteps);
    }
    // The effect defaults to "error". Only "refuse" and "error" are accepted, and "refuse" only on
    // a call that answers true or false, so a "program" fault can only raise an error.
    const std::string effect = reader.String(value, "effect", place, "error");
    if (effect == "refuse") {
        if (!call || !answersBoolean)
            reader.Fail(Member(place, "effect"), "only an operation that answers true or false can refuse");
        fault.Effect = TFaultEffect::Refuse;
    } else if (effect != "error") {
        reader.Fail(Member(place, "effect"), "expected \"error\" or \"refuse\", found \"" + effect + "\"");
    }
    return fault;
}

// Port ids compare without regard to case, so "usb1" finds "USB1"; the first match wins.
const TPortSpec* FindPortSpec(const std::vector<TPortSpec>& ports, std::string_view id) {
    for (const TPortSpec& port : ports)
        if (rtl::SameText(port.Id, id))
            return &port;
    return nullptr;
}

// Reads the whole description into bench, section by section, in an order the sections rely on.
void ReadBench(const TReader& reader, const json& root, const std::string& folder, TBenchDescription& bench) {
    reader.RequireObject(root, "");
    reader.CheckKeys(root, "", {"defaultDevice", "parts", "ports", "changes", "faults", "chooserAnswers"});
    // Parts come first, since chain entries in ports and changes look them up by name or id.
    if (const json* parts = reader.Find(root, "parts")) {
        if (!parts->is_array())
            reader.Fail("parts", "expected a list of parts");
        for (size_t i = 0; i < parts->size(); ++i) {
            const std::string place = Item("parts", i);
            TPart part = ReadPart(reader, (*parts)[i], place, folder);
            // Part names clash without regard to case: "Chip" and "chip" are the same part.
            if (bench.FindPart(part.Name))
                reader.Fail(Member(place, "name"), "the part \"" + part.Name + "\" is described twice");
            bench.Parts.push_back(std::move(part));
        }
    }
    // A "GenericDevice" part is added when the catalogue lacks one, so the default device and
    // GenericPart always find it.
    if (!bench.FindPart("GenericDevice")) {
        TPart generic;
        generic.Name = generic.DisplayName = generic.BoardCaption = "GenericDevice";
        generic.Family = "Generic";
        generic.Generic = true;
        bench.Parts.push_back(std::move(generic));
    }
    // The default device falls back to "GenericDevice", which the step above makes sure exists;
    // any other name must be in the catalogue.
    bench.DefaultDevice = reader.String(root, "defaultDevice", "", "GenericDevice");
    if (!bench.FindPart(bench.DefaultDevice))
        reader.Fail("defaultDevice", "no part named \"" + bench.DefaultDevice + "\" in the catalogue");
    if (const json* ports = reader.Find(root, "ports")) {
        if (!ports->is_array())
            reader.Fail("ports", "expected a list of ports");
        for (size_t i = 0; i < ports->size(); ++i) {
            const std::string place = Item("ports", i);
            TPortSpec port = ReadPort(reader, (*ports)[i], place, bench);
            if (FindPortSpec(bench.Ports, port.Id))
                reader.Fail(Member(place, "id"), "the port \"" + port.Id + "\" is described twice");
            bench.Ports.push_back(std::move(port));
        }
    }
    // Ports added by earlier changes, so that a later change may name them. Order matters: a
    // change naming a port that only a later change adds fails.
    std::vector<TPortSpec> added;
    if (const json* changes = reader.Find(root, "changes")) {
        if (!changes->is_array())
            reader.Fail("changes", "expected a list of changes");
        for (size_t i = 0; i < changes->size(); ++i) {
            TChange change = ReadChange(reader, (*changes)[i], Item("changes", i), bench, true);
            // An added port may not share its id with a described port or with a port added by an
            // earlier change.
            if (change.Add) {
                if (FindPortSpec(bench.Ports, change.Add->Id) || FindPortSpec(added, change.Add->Id))
                    reader.Fail(Member(change.Place, "add"), "the port \"" + change.Add->Id + "\" already exists");
                added.push_back(*change.Add);
            }
            // Changes read at once through ParseChange skip this check; here every named port must
            // exist at the time of the change.
            if (!change.Port.empty() && !FindPortSpec(bench.Ports, change.Port) && !FindPortSpec(added, change.Port))
                reader.Fail(Member(change.Place, "port"), "no port \"" + change.Port + "\" on the bench");
            bench.Changes.push_back(std::move(change));
        }
    }
    if (const json* faults = reader.Find(root, "faults")) {
        if (!faults->is_array())
            reader.Fail("faults", "expected a list of faults");
        for (size_t i = 0; i < faults->size(); ++i)
            bench.Faults.push_back(ReadFault(reader, (*faults)[i], Item("faults", i)));
    }
    // Read last; an absent key gives no answers.
    bench.ChooserAnswers = reader.Strings(root, "chooserAnswers", "");
}

} // namespace

// The same names that ChainKind reads; "?" only for a value outside the three kinds.
const char* ChainKindName(TChainKind kind) {
    switch (kind) {
    case TChainKind::Board:
        return "board";
    case TChainKind::Hard:
        return "hard";
    case TChainKind::Soft:
        return "soft";
    }
    return "?";
}

// True when no item of the patch is set; an item set to an empty text or to zero still counts as
// set.
bool TDevicePatch::Empty() const {
    return !UserCode && !Parameters && !ProgrammingState && !Paused && !InReset && !InstanceName &&
           !InstrumentIndex && !Status && !Description;
}

// Compares two JTAG ids. When bits 1..11 of an id equal 0x6E, the whole id counts; otherwise the
// top four bits are dropped. For 0x1141C093 and 0x0141C093, bits 1..11 give 0x49, so both become
// 0x0141C093 and match.
bool SameJTagDevice(uint32_t a, uint32_t b) {
    auto normalize = [](uint32_t id) { return ((id >> 1) & 0x7FF) == 0x6E ? id : (id & 0x0FFFFFFFu); };
    return normalize(a) == normalize(b);
}

// A case-insensitive match of the name; the first part in catalogue order wins.
const TPart* TBenchDescription::FindPart(std::string_view name) const {
    for (const TPart& part : Parts)
        if (rtl::SameText(part.Name, name))
            return &part;
    return nullptr;
}

// Generic parts are skipped, so an unknown id finds no part instead of the generic one; among the
// rest the first part with an equal id by SameJTagDevice wins.
const TPart* TBenchDescription::FindPartById(uint32_t id) const {
    for (const TPart& part : Parts)
        if (!part.Generic && SameJTagDevice(part.JTagId, id))
            return &part;
    return nullptr;
}

// After ReadBench a "GenericDevice" part always exists, so the fallback to the last part is not
// reached for a read description.
const TPart& TBenchDescription::GenericPart() const {
    const TPart* generic = FindPart("GenericDevice");
    return generic ? *generic : Parts.back();
}

// An exact, case-sensitive match against kCalls. answersBoolean is set in both cases, false for an
// unknown name.
bool IsKnownCall(std::string_view call, bool& answersBoolean) {
    for (const TCallName& known : kCalls) {
        if (call == known.Name) {
            answersBoolean = known.AnswersBoolean;
            return true;
        }
    }
    answersBoolean = false;
    return false;
}

// Reads into a local description and moves it into bench only when the whole text was read, so on
// failure bench is left as it was and error holds the message.
bool ParseBench(std::string_view text, const std::string& source, const std::string& folder,
                TBenchDescription& bench, std::string& error) {
    TReader reader(source);
    try {
        TBenchDescription result;
        // The source is stored with the description, and the reader also prefixes it to every
        // message.
        result.Source = source;
        ReadBench(reader, reader.Parse(text), folder, result);
        bench = std::move(result);
        return true;
    } catch (const TParseError& e) {
        error = e.what();
        return false;
    }
}

// Reads a change to apply at once: no trigger is allowed, the place starts empty, so messages read
// "change: port: ...", and ports are not checked here. change is assigned only on success.
bool ParseChange(std::string_view text, const TBenchDescription& bench, TChange& change, std::string& error) {
    TReader reader("change");
    try {
        change = ReadChange(reader, reader.Parse(text), "", bench, false);
        return true;
    } catch (const TParseError& e) {
        error = e.what();
        return false;
    }
}

// Reads a single fault with "fault" as its source; fault is assigned only when the whole text was
// read.
bool ParseFault(std::string_view text, TFault& fault, std::string& error) {
    TReader reader("fault");
    try {
        fault = ReadFault(reader, reader.Parse(text), "");
        return true;
    } catch (const TParseError& e) {
        error = e.what();
        return false;
    }
}

} // namespace oblenvaskor
