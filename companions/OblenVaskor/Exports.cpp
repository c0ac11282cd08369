// The library's six exports and its test interface.
#include "Bench.h"
#include "JtagPorts.h"
#include "TestApi.h"

#include "rtl/SysUtils.h"

#include <algorithm>
#include <cstring>

// Provides the library's C entry points in two groups: six COM-style exports that return an
// HRESULT, and a test interface that returns 0 or -1 and can copy a message into the caller's
// buffer. Exports with an out-parameter clear it before anything else. Each export body then runs
// through ExportCall, which fetches the current bench and hands the body to TBench::Call under the
// export's name. Each test entry runs through Guarded, which turns any exception into -1. A new
// bench replaces the current one only after its text parses into a TBenchDescription.
#define OBLENVASKOR_EXPORT extern "C" __attribute__((visibility("default")))

using namespace oblenvaskor;

namespace {

// Runs body on the current bench as the call of that name; the current bench is read first.
template <class F>
rtl::HRESULT ExportCall(const char* call, F&& body) noexcept {
    TBench* bench = nullptr;
    // Fetching the bench runs inside SafeCall, so a failure there becomes an HRESULT that is
    // returned at once. It never goes through any bench's Call and never throws across the C
    // boundary.
    const rtl::HRESULT loaded = rtl::SafeCall([&] { bench = &CurrentBench(); });
    if (rtl::Failed(loaded))
        return loaded;
    // The body runs inside the bench's Call with an empty context, so the bench sees the call only
    // by its export name.
    return bench->Call(call, {}, [&] { body(*bench); });
}

// Copies at most size-1 bytes and always adds a terminator, so longer text is cut: with size 4,
// "abcdef" becomes "abc". A null buffer, or a size of zero or less, writes nothing at all.
void CopyText(const std::string& text, char* buffer, int32_t size) {
    if (!buffer || size <= 0)
        return;
    const size_t length = std::min(text.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
}

// An empty error means success and returns 0. It still copies the empty string, so no earlier
// message stays in the buffer. Any error text gives -1.
int32_t Answer(const std::string& error, char* message, int32_t messageSize) {
    CopyText(error, message, messageSize);
    return error.empty() ? 0 : -1;
}

// Runs body for a test export: an exception ends as -1 with its message, never crosses into C.
template <class F>
int32_t Guarded(char* message, int32_t messageSize, F&& body) noexcept {
    try {
        return body();
    } catch (const std::exception& e) {
        return Answer(e.what(), message, messageSize);
    } catch (...) {
        // Exceptions that are not std::exception still end as -1, with a fixed message because
        // there is no text of their own to copy.
        return Answer("an error that is no exception of the library", message, messageSize);
    }
}

// Parses first and calls ReplaceBench only on success. A text that fails to parse leaves the
// current bench in place and returns the parser's error.
int32_t LoadBench(std::string_view text, const std::string& source, const std::string& folder, char* message,
                  int32_t messageSize) {
    TBenchDescription description;
    std::string error;
    if (!ParseBench(text, source, folder, description, error))
        return Answer(error, message, messageSize);
    ReplaceBench(std::make_unique<TBench>(std::move(description)));
    return Answer({}, message, messageSize);
}

} // namespace

// ---- The library's exports ---------------------------------------------------------------------

OBLENVASKOR_EXPORT rtl::HRESULT GetJTagPortCount(int32_t* count) {
    // Zeroing first means the caller reads 0 even when the bench cannot be loaded or the call
    // fails.
    if (count)
        *count = 0;
    return ExportCall("GetJTagPortCount", [&](TBench& bench) {
        // A null count is checked inside the bench's Call, so the missing argument comes back as
        // that call's failing HRESULT rather than a crash.
        if (!count)
            throw rtl::EArgumentException("GetJTagPortCount needs a place for the count");
        *count = bench.PortCount();
    });
}

OBLENVASKOR_EXPORT rtl::HRESULT ScanJTagPorts() {
    return ExportCall("ScanJTagPorts", [](TBench& bench) {
        // A bench whose description failed to load reports that load error on every scan instead
        // of scanning.
        if (!bench.LoadError().empty())
            throw rtl::Exception(bench.LoadError());
        bench.ScanPorts();
    });
}

OBLENVASKOR_EXPORT rtl::HRESULT ReleaseJTagPorts() {
    return ExportCall("ReleaseJTagPorts", [](TBench& bench) { bench.ReleasePorts(); });
}

OBLENVASKOR_EXPORT rtl::HRESULT GetJTagPort(int32_t index, gorvik::IJtagPort** port) {
    if (port)
        *port = nullptr;
    return ExportCall("GetJTagPort", [&](TBench& bench) {
        if (!port)
            throw rtl::EArgumentException("GetJTagPort needs a place for the port");
        // Port gives nullptr for an index it has no port for, and that becomes an EListError
        // naming the index.
        TJtagPort* found = bench.Port(index);
        if (!found)
            throw rtl::EListError("There is no JTAG port " + std::to_string(index));
        *port = rtl::ComPtr<gorvik::IJtagPort>(found).detach();
    });
}

OBLENVASKOR_EXPORT rtl::HRESULT SetJTagTicks(int32_t ticks) {
    // The ticks are only appended to the bench's records; nothing here checks the value.
    return ExportCall("SetJTagTicks", [&](TBench& bench) { bench.Records().Ticks.push_back(ticks); });
}

OBLENVASKOR_EXPORT rtl::HRESULT GetDeviceManager(gorvik::IDeviceManager** manager) {
    if (manager)
        *manager = nullptr;
    // The temporary ComPtr takes a reference, and detach passes that reference on to the caller.
    return ExportCall("GetDeviceManager", [&](TBench& bench) {
        if (!manager)
            throw rtl::EArgumentException("GetDeviceManager needs a place for the manager");
        *manager = rtl::ComPtr<gorvik::IDeviceManager>(bench.DeviceManager()).detach();
    });
}

// ---- The test interface ------------------------------------------------------------------------

OBLENVASKOR_EXPORT int32_t OblenVaskorTest_LoadBenchFile(const char* path, char* message, int32_t messageSize) {
    return Guarded(message, messageSize, [&] {
        // A null path is read as an empty file name. The file's folder goes to ParseBench together
        // with the name, which also serves as the source.
        const std::string file = path ? path : "";
        const std::string text = rtl::ReadFileBytes(file);
        return LoadBench(text, file, rtl::ExtractFilePath(file), message, messageSize);
    });
}

OBLENVASKOR_EXPORT int32_t OblenVaskorTest_LoadBenchText(const char* text, char* message, int32_t messageSize) {
    // Text given directly carries the source name "bench" and an empty folder.
    return Guarded(message, messageSize,
                   [&] { return LoadBench(text ? text : "", "bench", "", message, messageSize); });
}

OBLENVASKOR_EXPORT int32_t OblenVaskorTest_Apply(const char* change, char* message, int32_t messageSize) {
    return Guarded(message, messageSize, [&] {
        TBench& bench = CurrentBench();
        TChange parsed;
        std::string error;
        // The change is parsed against the current bench's description and applied only when it
        // parses.
        if (!ParseChange(change ? change : "", bench.Description(), parsed, error))
            return Answer(error, message, messageSize);
        bench.ApplyChange(parsed);
        return Answer({}, message, messageSize);
    });
}

OBLENVASKOR_EXPORT int32_t OblenVaskorTest_InjectFault(const char* fault, char* message, int32_t messageSize) {
    return Guarded(message, messageSize, [&] {
        TFault parsed;
        std::string error;
        // A fault is added to the current bench only when its text parses; otherwise the parser's
        // error is returned.
        if (!ParseFault(fault ? fault : "", parsed, error))
            return Answer(error, message, messageSize);
        CurrentBench().AddFault(parsed);
        return Answer({}, message, messageSize);
    });
}

OBLENVASKOR_EXPORT int32_t OblenVaskorTest_ReadMemory(const char* portId, int32_t chain, int32_t position,
                                                      uint64_t address, uint8_t* bytes, int32_t count) {
    // Checked before Guarded runs. A null port id or buffer, or a chain number outside 0 to
    // kChainKinds-1, gives -1 without touching the bench, so the cast to TChainKind below only
    // ever sees a valid kind.
    if (!portId || !bytes || chain < 0 || chain >= kChainKinds)
        return -1;
    // No message buffer is given here, so an exception ends as a bare -1.
    return Guarded(nullptr, 0, [&] {
        return CurrentBench().ReadMemory(portId, static_cast<TChainKind>(chain), position, address, bytes, count);
    });
}

OBLENVASKOR_EXPORT int32_t OblenVaskorTest_GetReport(char* buffer, int32_t size) {
    return Guarded(nullptr, 0, [&] {
        const std::string report = CurrentBench().Report();
        // The report is copied only when the buffer holds all of it plus the terminator. Otherwise
        // the call still returns the size needed, so a caller can ask once with a null buffer and
        // again with that size. For a 10-character report, size 11 gets the copy, and every call
        // answers 11.
        if (buffer && size > static_cast<int32_t>(report.size()))
            CopyText(report, buffer, size);
        return static_cast<int32_t>(report.size()) + 1;
    });
}
