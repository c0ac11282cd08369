// The settings of a logic-analyser core, decoded from the nested "ConfigurationParameters" value of
// its parameter text: capture width, capture memory, external address width and the named sets of
// signals with their display styles.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace gorvik {

class TLogicAnalyser_SignalData {
public:
    TLogicAnalyser_SignalData(std::string name, std::string style)
        : Name(std::move(name)), Style(std::move(style)) {}

    std::string Name;
    std::string Style;
};

class TLogicAnalyser_SignalSet {
public:
    TLogicAnalyser_SignalSet() = default;
    TLogicAnalyser_SignalSet(const TLogicAnalyser_SignalSet&) = delete;
    TLogicAnalyser_SignalSet& operator=(const TLogicAnalyser_SignalSet&) = delete;

    void AddSignal(std::string_view name, std::string_view style);
    int32_t GetSignalCount() const { return static_cast<int32_t>(Signals.size()); }
    // The index must lie within the signals.
    void GetSignalName(int32_t index, std::string& name) const;
    void GetSignalStyle(int32_t index, std::string& style) const;

    std::string Name = "SignalSet";
    std::vector<std::unique_ptr<TLogicAnalyser_SignalData>> Signals;
};

class TLogicAnalyser_SignalSetList {
public:
    TLogicAnalyser_SignalSetList() = default;
    TLogicAnalyser_SignalSetList(const TLogicAnalyser_SignalSetList&) = delete;
    TLogicAnalyser_SignalSetList& operator=(const TLogicAnalyser_SignalSetList&) = delete;

    // Appends a new set; an empty name becomes "Signal Set <number of sets before it>".
    TLogicAnalyser_SignalSet* AddSet(std::string_view name);
    void Clear() { Sets.clear(); }
    int32_t GetCount() const { return static_cast<int32_t>(Sets.size()); }
    // The index must lie within the sets.
    TLogicAnalyser_SignalSet* GetSet(int32_t index) const;

    std::vector<std::unique_ptr<TLogicAnalyser_SignalSet>> Sets;
};

class TLogicAnalyser_Configuration {
public:
    TLogicAnalyser_Configuration() = default;
    TLogicAnalyser_Configuration(const TLogicAnalyser_Configuration&) = delete;
    TLogicAnalyser_Configuration& operator=(const TLogicAnalyser_Configuration&) = delete;
    virtual ~TLogicAnalyser_Configuration() = default;

    // The defaults, with one set named by "Signal Set %d" with 0.
    void Reset();
    // Turns the nested form back into a parameter text: "{}" becomes "|", "[" becomes "=", "]"
    // is removed.
    virtual void UnescapeParameters(std::string_view text, std::string& parameters) const;
    // UnescapeParameters, then Parse.
    void LoadFromText(std::string_view text);
    // Reads "CaptureWidth", "MemorySize", "ExtAddrWidth" and the sets "Set<i>" with their signals
    // "Set<i>_Signal<j>" and styles "Style_Set<i>_Signal<j>", numbered from 0 without gaps.
    void Parse(std::string_view parameterText);
    // "(" becomes "[" and ")" becomes "]".
    static void DecodeSignalName(std::string_view text, std::string& name);

    uint8_t CaptureWidth = 0; // index into 8, 16, 32, 64 bits
    uint8_t MemorySize = 0; // index into "1K", "2K", "4K", "ExternalMemory"
    int32_t ExtAddrWidth = 10;
    TLogicAnalyser_SignalSetList SignalSets;
};

inline constexpr uint8_t kMemorySizeExternal = 3;

// The index of the text among "1K", "2K", "4K", "ExternalMemory" (ASCII letter case ignored);
// false and 0 when it is none of them.
bool MemorySizeFromText(std::string_view text, uint8_t& index);
// Empty outside 0..3.
std::string MemorySizeText(uint8_t index);
// The index of the value among 8, 16, 32, 64; false and 0 otherwise.
bool CaptureWidthFromValue(int32_t value, uint8_t& index);
// "8", "16", "32" or "64"; empty outside 0..3.
std::string CaptureWidthText(uint8_t index);
// 8, 16, 32 or 64; 0 outside 0..3.
int32_t CaptureWidthValue(uint8_t index);

} // namespace gorvik
