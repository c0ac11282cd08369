// What the plug-in asked of the host: every call on the host's services and flat exports, in
// the order made, with its arguments as printable texts, so that tests can compare sequences.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace host {

struct THostCall {
    std::string Service;                // "Client", "GUIManager", "Workspace", "ClientAPI", ...
    std::string Operation;              // "SetStatus"
    std::vector<std::string> Arguments; // texts quoted (Quote), numbers in decimal

    // "Service.Operation(argument, argument)".
    std::string Text() const;
};

class THostCallLog {
public:
    // Keeps the call while recording; does nothing otherwise.
    void Record(std::string service, std::string operation, std::vector<std::string> arguments = {});
    // On by default. Off for a long run that prints no log: the calls would pile up for the
    // whole run (every poll of the ports makes some).
    void SetRecording(bool on) { FRecording = on; }
    bool IsRecording() const { return FRecording; }

    const std::vector<THostCall>& Calls() const { return FCalls; }
    // The text of every call, in order.
    std::vector<std::string> Texts() const;
    // The texts of the calls of one service ("" for every service) and operation ("" for all).
    std::vector<std::string> Texts(std::string_view service, std::string_view operation = {}) const;
    size_t Count(std::string_view service, std::string_view operation) const;
    void Clear() { FCalls.clear(); }
    // One call per line.
    void Print(std::ostream& out) const;

private:
    std::vector<THostCall> FCalls;
    bool FRecording = true;
};

// A text argument: in double quotes, with quote, backslash and control characters escaped.
std::string Quote(std::string_view text);
std::string Quote(std::u16string_view text);
std::string Number(int64_t value);
// A floating-point number in the run-time library's locale-free form.
std::string Float(double value);
// A 32-bit Boolean as "true" or "false".
std::string Flag(int32_t value);

} // namespace host
