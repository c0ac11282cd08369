// The second-generation board's firmware programmer: finds the board's soft processor, loads the
// firmware file into an image and writes it into the processor's memory in twenty chunks behind
// the host's progress bar, then the CRC and the length, and the ready marker last.
#include "workbench/Manage_Commands_FirmwareProgrammer.h"

#include "RTL/RT_Dialogs.h"
#include "RTL/RT_HostStatus.h"
#include "RTL/RT_ProductFolders.h"
#include "devices/RTL/Rt_CompanionLibraries.h"
#include "devices/RTL/Rt_ProgramFiles.h"
#include "rtl/SysUtils.h"
#include "vcl/Dialogs.h"
#include "workbench/Manage_Commands_Internal.h"

#include <zlib.h>

#include <algorithm>
#include <array>

namespace gorvik {

using namespace commands;

namespace {

constexpr const char* kFailedToProgram = "Failed to program firmware.";
constexpr const char* kNoProcessor = "Could not find VRX4100 processor on soft chain.";
constexpr const char* kSeveralProcessors =
    "Multiple treskels detected.\r\nMake sure only one treskel is connected before programming firmware.";
constexpr const char* kErrorCaption = "Error";
// The window in bytes is also a count of image cells, since the image holds one cell per byte
// address.
constexpr size_t kWindow = static_cast<size_t>(kMaxFirmwareImageBytes);

// The programmer's own report of a file it refuses, in place of the loader's dialogs.
std::string TooLargeMessage(const std::string& fileName) {
    return "The firmware image '" + fileName + "' is larger than " + std::to_string(kMaxFirmwareImageBytes) +
           " bytes; nothing was written.";
}

bool IsHexFileName(const std::string& fileName) { return rtl::SameText(rtl::ExtractFileExt(fileName), ".Hex"); }

bool IsFirmwareProcessorName(const std::u16string& name) {
    return rtl::SameText(Narrow(name), kFirmwareProcessorName);
}

// The host's progress bar for the life of the scope.
class THostProgressScope {
public:
    // Ends the progress bar in the destructor, so an exception during the write still closes it.
    THostProgressScope(std::string_view caption, int32_t total) { BeginHostProgress(caption, total); }
    ~THostProgressScope() { EndHostProgress(); }
    THostProgressScope(const THostProgressScope&) = delete;
    THostProgressScope& operator=(const THostProgressScope&) = delete;
};

// A device object of the library, handed back to it at the end of the scope.
class TBorrowedDevice {
public:
    // If GetDevice fails, CheckResult throws from the constructor, so the destructor does not run
    // and nothing is released.
    TBorrowedDevice(IDeviceManager* manager, const std::u16string& name) : FManager(manager) {
        rtl::CheckResult(manager->GetDevice(name, FDevice.put()));
    }
    ~TBorrowedDevice() {
        // ReleaseDevice's result is discarded, since a destructor has no way to report it.
        if (FDevice)
            static_cast<void>(FManager->ReleaseDevice(FDevice.get()));
    }
    TBorrowedDevice(const TBorrowedDevice&) = delete;
    TBorrowedDevice& operator=(const TBorrowedDevice&) = delete;
    INexusDevice* get() const { return FDevice.get(); }

private:
    IDeviceManager* FManager;
    rtl::ComPtr<INexusDevice> FDevice;
};

bool PortHasFirmwareProcessor(INexusPort* port) {
    const int32_t count = SoftDeviceCountOf(port);
    for (int32_t i = 0; i < count; ++i) {
        const auto link = SoftDeviceAt(port, i);
        std::u16string name;
        if (link)
            rtl::CheckResult(link->GetDeviceName(name));
        // A null link leaves the name empty, which never matches the processor name.
        if (IsFirmwareProcessorName(name))
            return true;
    }
    return false;
}

} // namespace

std::vector<rtl::ComPtr<INexusPort_Internal>> TFirmwareProgrammer::FindProcessorPorts() {
    std::vector<rtl::ComPtr<INexusPort_Internal>> ports;
    const auto workspace = NexusWorkspace;
    if (!workspace)
        return ports;
    const int32_t count = PortCountOf(workspace.get());
    for (int32_t i = 0; i < count; ++i) {
        const auto port = PortAt(workspace.get(), i);
        if (!port || !JtagPortOf(port.get()) || !PortHasFirmwareProcessor(port.get()))
            continue;
        // Each port is added only once, keeping the first-seen order; ProgramBoardFirmware refuses
        // more than one.
        if (std::find(ports.begin(), ports.end(), port) == ports.end())
            ports.push_back(port);
    }
    return ports;
}

std::vector<uint32_t> TFirmwareProgrammer::AllocateImage(const std::string& fileName) {
    const int32_t size = GetProgramFileSize(fileName);
    return std::vector<uint32_t>(static_cast<size_t>(std::max(size, kClearedProgramImageCells)), 0u);
}

bool TFirmwareProgrammer::LoadHexFirmware(const std::string& fileName, std::vector<uint32_t>& image,
                                          int32_t& length) {
    // Starts from a zeroed image of the cleared size, which the loader grows through GrowImage as
    // records arrive.
    image.assign(static_cast<size_t>(kClearedProgramImageCells), 0u);
    THexLoader loader(fileName, image);
    loader.Quiet = true;
    // The image grows with the records, never beyond the window: a record past it refuses the file.
    bool beyondWindow = false;
    loader.GrowImage = [&image, &beyondWindow](size_t cells) {
        if (cells > kWindow)
            beyondWindow = true;
        else
            image.resize(std::min(std::max(cells, 2 * image.size()), kWindow), 0u);
        return TProgramImage(image);
    };
    const bool loaded = loader.Load(false);
    length = loader.HighestEnd;
    // The size refusal is checked first, so a file that is both too large and faulty reports only
    // its size.
    if (beyondWindow) {
        ShowErrorMessage(TooLargeMessage(fileName), kErrorCaption);
        return false;
    }
    if (loader.IsMissing()) {
        ShowErrorMessage("The firmware file '" + fileName + "' was not found; nothing was written.", kErrorCaption);
        return false;
    }
    if (loaded)
        return true;
    const std::string problem = loader.GetFirstErrorProblem();
    ShowErrorMessage("The firmware file '" + fileName + "' has an error in line " +
                         std::to_string(loader.GetFirstErrorLine()) + ": " +
                         (problem.empty() ? std::string("no valid record") : problem) + " (lines with errors: " +
                         std::to_string(loader.ErrorCount) + "); nothing was written.",
                     kErrorCaption);
    return false;
}

bool TFirmwareProgrammer::LoadFirmwareImage(const std::string& fileName, std::vector<uint32_t>& image,
                                            int32_t& length) {
    length = 0;
    if (IsHexFileName(fileName))
        return LoadHexFirmware(fileName, image, length);
    // The size pass first, so that an image beyond the window is refused before it is allocated.
    const int32_t size = GetProgramFileSize(fileName);
    if (size > kMaxFirmwareImageBytes) {
        ShowErrorMessage(TooLargeMessage(fileName), kErrorCaption);
        return false;
    }
    image.assign(static_cast<size_t>(std::max(size, kClearedProgramImageCells)), 0u);
    int32_t errorCount = 0;
    return LoadProgramFile(fileName, image, length, errorCount, false);
}

uint32_t TFirmwareProgrammer::FirmwareImageCrc32(std::span<const uint32_t> image) {
    // zlib's starting value; an empty image returns it unchanged, giving 0.
    uLong crc = crc32(0L, Z_NULL, 0);
    std::array<Bytef, 4096> block{};
    size_t done = 0;
    while (done < image.size()) {
        const size_t n = std::min(block.size(), image.size() - done);
        for (size_t k = 0; k < n; ++k)
            block[k] = static_cast<Bytef>(image[done + k] & 0xFF);
        crc = crc32(crc, block.data(), static_cast<uInt>(n));
        done += n;
    }
    return static_cast<uint32_t>(crc);
}

void TFirmwareProgrammer::WriteFirmwareHeaderWord(IMemoryAccess* memory, uint64_t address, uint32_t value) {
    // Each byte goes into its own cell, matching the image's one-cell-per-byte layout; 0x12345678
    // is written as 0x12, 0x34, 0x56, 0x78.
    const std::array<uint32_t, 4> bytes = {value >> 24 & 0xFF, value >> 16 & 0xFF, value >> 8 & 0xFF, value & 0xFF};
    rtl::CheckResult(memory->WriteMemory(bytes.data(), address, static_cast<int32_t>(bytes.size())));
}

// Only an existing file can be chosen: the firmware is read, never written.
std::string TFirmwareProgrammer::ChooseFirmwareFile(const std::string& fileName) {
    if (!fileName.empty())
        return fileName;
    vcl::TOpenDialog dialog(nullptr);
    dialog.SetInitialDir(GetSystemFolder());
    dialog.SetFilter("Hex Files (*.hex)|*.hex");
    dialog.SetTitle("Choose TR2 firmware hex file");
    dialog.SetOptions({vcl::ofHideReadOnly, vcl::ofEnableSizing, vcl::ofPathMustExist, vcl::ofFileMustExist});
    if (!dialog.Execute())
        return {};
    return dialog.GetFileName();
}

void TFirmwareProgrammer::WriteFirmware(const std::string& fileName, INexusDevice* processor) {
    THostCursorGuard cursor;
    std::vector<uint32_t> image;
    int32_t length = 0;
    if (!LoadFirmwareImage(fileName, image, length))
        return;
    // The loaded length is checked again after loading, so both an empty image and one past the
    // window are refused before any memory is written.
    if (length <= 0 || length > kMaxFirmwareImageBytes) {
        ShowErrorMessage(length <= 0 ? "The firmware image '" + fileName + "' is empty; nothing was written."
                                     : TooLargeMessage(fileName),
                         kErrorCaption);
        return;
    }
    rtl::ComPtr<IMemoryAccess> memory;
    rtl::CheckResult(processor->GetMemoryAccess(memory.put()));
    if (!memory)
        throw rtl::Exception("The processor " + std::string(kFirmwareProcessorName) + " has no memory to write.");
    THostProgressScope progress("Downloading TR2 firmware...", length);
    // Five percent of the length, at least one byte: 1000 bytes are written in twenty chunks of
    // 50, while 7 bytes round to 0 and so go one byte at a time.
    const int32_t chunk = std::max<int32_t>(1, static_cast<int32_t>(rtl::Round(length * 0.05)));
    // A marker left by an earlier programming would call a half-written image ready: it goes first.
    WriteFirmwareHeaderWord(memory.get(), kFirmwareReadyAddress, kFirmwareNotReady);
    for (int32_t offset = 0; offset < length;) {
        const int32_t n = std::min(chunk, length - offset);
        rtl::CheckResult(memory->WriteMemory(image.data() + offset, kFirmwareImageAddress + uint64_t(offset), n));
        // Each chunk advances the progress bar by its own byte count, so the bar's total matches
        // the length.
        StepHostProgressBy(n);
        offset += n;
    }
    // The CRC covers only the loaded length, not the zero padding beyond it.
    const uint32_t crc = FirmwareImageCrc32(std::span<const uint32_t>(image.data(), size_t(length)));
    WriteFirmwareHeaderWord(memory.get(), kFirmwareCrcAddress, crc);
    WriteFirmwareHeaderWord(memory.get(), kFirmwareLengthAddress, static_cast<uint32_t>(length));
    // The ready marker is written only after the CRC and length, so a throw at any earlier step
    // leaves the not-ready word in place.
    WriteFirmwareHeaderWord(memory.get(), kFirmwareReadyAddress, kFirmwareReadyMarker);
}

bool TFirmwareProgrammer::DownloadFirmwareImage(const std::string& fileName, INexusPort_Internal* port) {
    // A port that fails its connection test gives false, which the caller shows as a programming
    // failure.
    if (!port || !port->TestConnection(false))
        return false;
    const auto jtagPort = JtagPortOf(port);
    if (!jtagPort)
        return false;
    rtl::ComPtr<IJTagChannel> chain;
    rtl::CheckResult(jtagPort->GetSoftChain(chain.put()));
    if (!chain)
        return false;
    // The chain is rescanned before counting, so the device list reflects what is connected now.
    rtl::CheckResult(chain->Rescan());
    int32_t count = 0;
    rtl::CheckResult(chain->GetDeviceCount(count));
    bool found = false;
    for (int32_t i = 0; i < count; ++i) {
        rtl::ComPtr<IJTagDevice> device;
        rtl::CheckResult(chain->GetDevice(i, device.put()));
        std::u16string name;
        if (device)
            rtl::CheckResult(device->GetName(name));
        if (!IsFirmwareProcessorName(name))
            continue;
        rtl::ComPtr<IDeviceManager> manager;
        rtl::CheckResult(GetDeviceManager(manager.put()));
        if (!manager)
            throw rtl::Exception("The JTAG device library is not available.");
        // Each matching processor is borrowed for one loop pass and released at the end of that
        // pass, after its write.
        TBorrowedDevice processor(manager.get(), name);
        if (!processor.get())
            throw rtl::Exception("The JTAG device library does not know the device " + Narrow(name) + ".");
        // The library device is bound to this chain and position before any memory access goes
        // through it.
        rtl::CheckResult(processor.get()->SetChain(chain.get()));
        rtl::CheckResult(processor.get()->SetChainPosition(i));
        found = true;
        // The file is chosen separately for each matching processor, so with an empty fileName the
        // dialog appears once per processor.
        const std::string chosen = ChooseFirmwareFile(fileName);
        if (!chosen.empty())
            WriteFirmware(chosen, processor.get());
    }
    return found;
}

void ProgramBoardFirmware(const std::string& fileName, INexusPort_Internal* port) {
    TFirmwareProgrammer programmer;
    // A given port is programmed directly, without the check for a single processor port.
    if (port) {
        if (!programmer.DownloadFirmwareImage(fileName, port))
            ShowErrorMessage(kFailedToProgram, kErrorCaption);
        return;
    }
    const auto ports = programmer.FindProcessorPorts();
    if (ports.empty()) {
        ShowErrorMessage(kNoProcessor, kErrorCaption);
        return;
    }
    // More than one port with a processor is refused before anything is written.
    if (ports.size() > 1) {
        ShowErrorMessage(kSeveralProcessors, kErrorCaption);
        return;
    }
    if (!programmer.DownloadFirmwareImage(fileName, ports.front().get()))
        ShowErrorMessage(kFailedToProgram, kErrorCaption);
}

} // namespace gorvik
