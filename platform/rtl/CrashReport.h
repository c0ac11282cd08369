// The crash report of an exception: its class and message (or the system's code), the address
// where it happened, the thread and the call stack as far as it can be read, as a text that
// error reports carry as their details. Beside it the class-name chain of an exception object.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <typeinfo>
#include <vector>

namespace rtl {

enum class TCrashReportDialog : uint8_t { Suppress, Show };

// The report of an exception object raised at `address` (nullptr: unknown). With
// TCrashReportDialog::Show the report is also shown in a message box.
std::string CrashReportText(const std::exception& error, const void* address,
                            TCrashReportDialog dialog = TCrashReportDialog::Suppress);
// The report of a system fault that has no exception object: its code and address.
std::string CrashReportText(uint32_t exceptionCode, const void* address,
                            TCrashReportDialog dialog = TCrashReportDialog::Suppress);

// The class names (without namespaces) of the type and of every class it derives from, the type
// itself first, then its bases depth first in declaration order; each name once.
std::vector<std::string> ClassNameChain(const std::type_info& type);
// The class name of the type without namespaces ("EInvalidOperation").
std::string ShortClassName(const std::type_info& type);

} // namespace rtl
