/*
 * Keeps calls as service, operation and argument texts, and prints or filters them as
 * "Service.Operation(arguments)" lines; the free functions build the argument texts so that every
 * recorded call prints the same way.
 */
#include "host/CallLog.h"

#include "rtl/SysUtils.h"

#include <ostream>

namespace host {

// Example: "Client", "GetServerModule", {"2"} gives "Client.GetServerModule(2)"; with no arguments
// it gives "Client.GetServerModule()".
std::string THostCall::Text() const {
    std::string text = Service + "." + Operation + "(";
    for (size_t i = 0; i < Arguments.size(); ++i)
        text += (i ? ", " : "") + Arguments[i];
    return text + ")";
}

void THostCallLog::Record(std::string service, std::string operation, std::vector<std::string> arguments) {
    // A call made while recording is off is dropped and never kept for later.
    if (!FRecording)
        return;
    FCalls.push_back(THostCall{std::move(service), std::move(operation), std::move(arguments)});
}

std::vector<std::string> THostCallLog::Texts() const {
    return Texts({}, {});
}

// An empty service or operation matches any, so both empty gives every call, which is how the
// argument-less Texts works.
std::vector<std::string> THostCallLog::Texts(std::string_view service, std::string_view operation) const {
    std::vector<std::string> texts;
    for (const THostCall& call : FCalls)
        if ((service.empty() || call.Service == service) &&
            (operation.empty() || call.Operation == operation))
            texts.push_back(call.Text());
    return texts;
}

// Counts by building the filtered texts, so it costs as much as Texts.
size_t THostCallLog::Count(std::string_view service, std::string_view operation) const {
    return Texts(service, operation).size();
}

void THostCallLog::Print(std::ostream& out) const {
    for (const THostCall& call : FCalls)
        out << call.Text() << '\n';
}

std::string Quote(std::string_view text) {
    std::string quoted = "\"";
    // Only these five characters are escaped; other control characters pass through unchanged.
    // Example: a"b becomes "a\"b".
    for (const char c : text) {
        switch (c) {
        case '"':
            quoted += "\\\"";
            break;
        case '\\':
            quoted += "\\\\";
            break;
        case '\r':
            quoted += "\\r";
            break;
        case '\n':
            quoted += "\\n";
            break;
        case '\t':
            quoted += "\\t";
            break;
        default:
            quoted += c;
        }
    }
    return quoted + "\"";
}

std::string Quote(std::u16string_view text) {
    return Quote(rtl::Utf16ToUtf8(text));
}

std::string Number(int64_t value) {
    return rtl::IntToStr(value);
}

std::string Float(double value) {
    return rtl::FloatToStr(value);
}

std::string Flag(int32_t value) {
    return value ? "true" : "false";
}

} // namespace host
