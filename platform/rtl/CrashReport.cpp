/*
 * Builds the plain-text crash report of an exception object or of a system fault code. The text is
 * the head (class and message, or the code), then the address, the thread id and a backtrace from
 * execinfo, and it can be shown in a message box. Class names come from the C++ ABI type info,
 * demangled with __cxa_demangle and stripped of namespaces. ClassNameChain walks the ABI's
 * base-class records to list a type and all its bases. Nothing is shared between calls.
 */
#include "rtl/CrashReport.h"

#include "os/MessageBox.h"
#include "os/Sync.h"
#include "rtl/SysUtils.h"

#include <cxxabi.h>
#include <execinfo.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace rtl {

namespace {

// Frames deeper than this are left out of the call stack.
constexpr int kMaxStackFrames = 64;

std::string AddressText(const void* address) {
    return IntToHex(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(address)), 8);
}

// The frames of the calling thread's stack, one line each; empty when they cannot be read.
std::string CallStackText() {
    void* frames[kMaxStackFrames];
    const int count = backtrace(frames, kMaxStackFrames);
    if (count <= 0)
        return {};
    // backtrace_symbols returns one malloc'd block holding all the strings, so a single std::free
    // releases it; when it returns null, the lines hold addresses only.
    std::unique_ptr<char*, decltype(&std::free)> symbols(backtrace_symbols(frames, count), &std::free);
    std::string text = "Call stack:\n";
    for (int i = 0; i < count; ++i) {
        text += "  " + AddressText(frames[i]);
        if (symbols)
            text += std::string(" ") + symbols.get()[i];
        text += '\n';
    }
    return text;
}

// The stack is read here, on the thread building the report, so it shows where the report is made,
// below the frames of the fault itself.
std::string Finish(std::string head, const void* address, TCrashReportDialog dialog) {
    head += "Exception address: " + AddressText(address) + "\n";
    head += "Thread id: " + UIntToStr(os::GetCurrentThreadId()) + "\n";
    head += CallStackText();
    if (dialog == TCrashReportDialog::Show)
        os::MessageBox(nullptr, head.c_str(), "Exception", os::MB_OK | os::MB_ICONHAND);
    return head;
}

// The depth counter skips "::" inside template brackets: "ns::Outer<a::B>::Inner" gives "Inner",
// and "ns::Vec<a::B>" gives "Vec<a::B>".
std::string WithoutNamespaces(std::string name) {
    // Only the last component of a qualified name counts; template arguments keep theirs.
    int depth = 0;
    size_t start = 0;
    for (size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '<')
            ++depth;
        else if (name[i] == '>')
            --depth;
        else if (depth == 0 && name[i] == ':' && i + 1 < name.size() && name[i + 1] == ':')
            start = i + 2;
    }
    return name.substr(start);
}

// A type with one plain public base has __si_class_type_info, and one with several or virtual
// bases has __vmi_class_type_info. A class with no bases matches neither and ends the walk. Names
// are compared after stripping, so a base reached twice (a diamond) is listed once.
void CollectChain(const std::type_info& type, std::vector<std::string>& names) {
    const std::string name = ShortClassName(type);
    if (std::find(names.begin(), names.end(), name) == names.end())
        names.push_back(name);
    if (const auto* single = dynamic_cast<const abi::__si_class_type_info*>(&type)) {
        CollectChain(*single->__base_type, names);
    } else if (const auto* multiple = dynamic_cast<const abi::__vmi_class_type_info*>(&type)) {
        for (unsigned i = 0; i < multiple->__base_count; ++i)
            CollectChain(*multiple->__base_info[i].__base_type, names);
    }
}

} // namespace

// A status of zero means the demangling worked; otherwise the mangled name is stripped as it
// stands.
std::string ShortClassName(const std::type_info& type) {
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                          &std::free);
    return WithoutNamespaces(status == 0 && demangled ? demangled.get() : type.name());
}

std::vector<std::string> ClassNameChain(const std::type_info& type) {
    std::vector<std::string> names;
    CollectChain(type, names);
    return names;
}

// typeid on a reference to a polymorphic object gives its dynamic type, so the derived class is
// named, not std::exception.
std::string CrashReportText(const std::exception& error, const void* address, TCrashReportDialog dialog) {
    std::string head = "Exception class: " + ShortClassName(typeid(error)) + "\n";
    head += "Exception message: " + std::string(error.what()) + "\n";
    return Finish(std::move(head), address, dialog);
}

std::string CrashReportText(uint32_t exceptionCode, const void* address, TCrashReportDialog dialog) {
    std::string head = "Exception code: " + IntToHex(exceptionCode, 8) + "\n";
    return Finish(std::move(head), address, dialog);
}

} // namespace rtl
