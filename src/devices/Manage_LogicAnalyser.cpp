/*
 * Decodes a logic-analyser core's settings from its parameter text and maps capture widths and
 * memory sizes to small indices and back. LoadFromText unescapes the nested form, then Parse
 * builds one TParameterIndex over the text and reads the scalar settings and the numbered signal
 * sets from it. Sets and their signals are owned through unique_ptr by the configuration's
 * SignalSets list. The value tables at the end pair each index 0..3 with a text or a width, and
 * every lookup answers false, empty or 0 outside them.
 */
#include "devices/Manage_LogicAnalyser.h"

#include "RTL/RT_Parameters.h"
#include "RTL/RT_TextHelpers.h"
#include "rtl/SysUtils.h"

#include <array>

namespace gorvik {

namespace {

// Parallel by index: CaptureWidth 2 stands for 32 bits and the text "32", MemorySize 3 for
// "ExternalMemory".
constexpr std::array<const char*, 4> kMemorySizeTexts = {"1K", "2K", "4K", "ExternalMemory"};
constexpr std::array<int32_t, 4> kCaptureWidths = {8, 16, 32, 64};
constexpr std::array<const char*, 4> kCaptureWidthTexts = {"8", "16", "32", "64"};

std::string Numbered(std::string_view pattern, std::initializer_list<rtl::TVarRec> numbers) {
    return rtl::Format(pattern, numbers);
}

} // namespace

// ---- Signal sets ---------------------------------------------------------------------------------

void TLogicAnalyser_SignalSet::AddSignal(std::string_view name, std::string_view style) {
    Signals.push_back(std::make_unique<TLogicAnalyser_SignalData>(std::string(name), std::string(style)));
}

void TLogicAnalyser_SignalSet::GetSignalName(int32_t index, std::string& name) const {
    name = Signals.at(static_cast<size_t>(index))->Name;
}

void TLogicAnalyser_SignalSet::GetSignalStyle(int32_t index, std::string& style) const {
    style = Signals.at(static_cast<size_t>(index))->Style;
}

TLogicAnalyser_SignalSet* TLogicAnalyser_SignalSetList::AddSet(std::string_view name) {
    auto set = std::make_unique<TLogicAnalyser_SignalSet>();
    // The number is the count before adding, so Reset, which clears and then adds "", gives a
    // single set named "Signal Set 0".
    set->Name = name.empty() ? Numbered("Signal Set %d", {GetCount()}) : std::string(name);
    Sets.push_back(std::move(set));
    return Sets.back().get();
}

TLogicAnalyser_SignalSet* TLogicAnalyser_SignalSetList::GetSet(int32_t index) const {
    return Sets.at(static_cast<size_t>(index)).get();
}

// ---- Configuration -------------------------------------------------------------------------------

void TLogicAnalyser_Configuration::Reset() {
    CaptureWidth = 0;
    MemorySize = 0;
    ExtAddrWidth = 10;
    SignalSets.Clear();
    SignalSets.AddSet("");
}

void TLogicAnalyser_Configuration::UnescapeParameters(std::string_view text, std::string& parameters) const {
    using rtl::TReplaceFlag;
    constexpr TReplaceFlag kAll = TReplaceFlag::ReplaceAll | TReplaceFlag::IgnoreCase;
    // Example: "Set0[Main]{}Set0_Signal0[D(0)]" becomes "Set0=Main|Set0_Signal0=D(0)", and
    // DecodeSignalName later turns the signal into "D[0]".
    parameters = rtl::StringReplace(text, "{}", "|", kAll);
    parameters = rtl::StringReplace(parameters, "[", "=", kAll);
    parameters = rtl::StringReplace(parameters, "]", "", kAll);
}

void TLogicAnalyser_Configuration::LoadFromText(std::string_view text) {
    std::string parameters;
    UnescapeParameters(text, parameters);
    Parse(parameters);
}

void TLogicAnalyser_Configuration::DecodeSignalName(std::string_view text, std::string& name) {
    name.assign(text);
    for (char& c : name) {
        if (c == '(')
            c = '[';
        else if (c == ')')
            c = ']';
    }
}

void TLogicAnalyser_Configuration::Parse(std::string_view parameterText) {
    // Parsed once and indexed: a core with thousands of signals looks up three names per signal.
    TParameterList list;
    list.SetText(parameterText);
    const TParameterIndex parameters(list);
    std::string value;
    int32_t number = 0;
    uint8_t index = 0;
    // Each setting changes only when present and valid: "CaptureWidth=12" is not among 8, 16, 32,
    // 64, so CaptureWidth keeps its earlier value.
    if (parameters.GetValueString("CaptureWidth", value) && rtl::TryStrToInt(value, number) &&
        CaptureWidthFromValue(number, index))
        CaptureWidth = index;
    if (parameters.GetValueString("MemorySize", value) && MemorySizeFromText(value, index))
        MemorySize = index;
    if (parameters.GetValueString("ExtAddrWidth", value) && rtl::TryStrToInt(value, number))
        ExtAddrWidth = number;

    // Sets are read from 0 up to the first missing number, so with Set0, Set1 and Set3 the text
    // gives two sets; without Set0 the loop ends at once and the old sets stay.
    for (int32_t i = 0;; ++i) {
        if (!parameters.GetValueString(Numbered("Set%d", {i}), value))
            break;
        // A text that names set 0 replaces the sets from before.
        if (i == 0)
            SignalSets.Clear();
        // A set whose name value is empty gets the numbered default name from AddSet.
        TLogicAnalyser_SignalSet* set = SignalSets.AddSet(value);
        for (int32_t j = 0;; ++j) {
            if (!parameters.GetValueString(Numbered("Set%d_Signal%d", {i, j}), value))
                break;
            std::string name;
            DecodeSignalName(value, name);
            std::string style;
            // A signal without its own style entry gets "Default".
            if (!parameters.GetValueString(Numbered("Style_Set%d_Signal%d", {i, j}), style))
                style = "Default";
            set->AddSignal(name, style);
        }
    }
}

// ---- Value tables --------------------------------------------------------------------------------

bool MemorySizeFromText(std::string_view text, uint8_t& index) {
    for (size_t i = 0; i < kMemorySizeTexts.size(); ++i) {
        if (SameTextAscii(kMemorySizeTexts[i], text)) {
            index = static_cast<uint8_t>(i);
            return true;
        }
    }
    // Index 0 on failure, so a caller that ignores the result still holds a valid table index.
    index = 0;
    return false;
}

std::string MemorySizeText(uint8_t index) {
    // Any index above 3 yields an empty text rather than reading past the table.
    return index < kMemorySizeTexts.size() ? kMemorySizeTexts[index] : std::string();
}

bool CaptureWidthFromValue(int32_t value, uint8_t& index) {
    for (size_t i = 0; i < kCaptureWidths.size(); ++i) {
        if (kCaptureWidths[i] == value) {
            index = static_cast<uint8_t>(i);
            return true;
        }
    }
    index = 0;
    return false;
}

std::string CaptureWidthText(uint8_t index) {
    return index < kCaptureWidthTexts.size() ? kCaptureWidthTexts[index] : std::string();
}

int32_t CaptureWidthValue(uint8_t index) { return index < kCaptureWidths.size() ? kCaptureWidths[index] : 0; }

} // namespace gorvik
