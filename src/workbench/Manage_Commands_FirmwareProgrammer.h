// The firmware programmer of the second-generation development board, which takes its firmware
// through its soft processor: the image goes into the processor's memory behind a header of its
// length and CRC-32, and the ready marker is written last, so the board never picks up a partly
// written image. The command set's firmware action runs it.
#pragma once

#include "devices/Manage_Interfaces.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace gorvik {

// Where the board looks for new firmware in its processor's address space.
inline constexpr uint64_t kFirmwareReadyAddress = 0x20000000;
inline constexpr uint64_t kFirmwareCrcAddress = 0x20000004;
inline constexpr uint64_t kFirmwareLengthAddress = 0x20000008;
inline constexpr uint64_t kFirmwareImageAddress = 0x2000000C;
inline constexpr uint32_t kFirmwareReadyMarker = 0xFFFFFFFF;
// The marker's word while an image is being written: not ready.
inline constexpr uint32_t kFirmwareNotReady = 0;
// The header and the image share a 16 MiB window of the processor's memory; a larger image is
// refused before anything is written.
inline constexpr int32_t kMaxFirmwareImageBytes = 16 * 1024 * 1024 - 12;
// The processor core that receives the firmware.
inline constexpr const char* kFirmwareProcessorName = "VRX4100A";

// One programming run; made for one call and freed after it.
class TFirmwareProgrammer {
public:
    // Every port of the workspace, in order, that has a JTAG port and a soft device named
    // "VRX4100A" (letter case ignored); each port once. Empty without workspace.
    std::vector<rtl::ComPtr<INexusPort_Internal>> FindProcessorPorts();

    // Writes the image into every "VRX4100A" on the port's soft chain (asking for the file of each
    // when fileName is empty). False when the port does not answer, has no soft chain or no such
    // processor; true otherwise, also when no file was chosen or the file was refused. A failing
    // call of the device library raises; the header and the ready marker are then not written.
    bool DownloadFirmwareImage(const std::string& fileName, INexusPort_Internal* port);

    // A zeroed buffer of one element per byte address, as large as the file's image needs but at
    // least 65536 elements.
    std::vector<uint32_t> AllocateImage(const std::string& fileName);

    // The CRC-32 of bits 0 to 7 of the elements; 0 for none.
    static uint32_t FirmwareImageCrc32(std::span<const uint32_t> image);

    // Writes the value's four bytes, most significant first, at the address.
    static void WriteFirmwareHeaderWord(IMemoryAccess* memory, uint64_t address, uint32_t value);

private:
    // The file for one processor: the given one, else the user's choice; empty when cancelled.
    std::string ChooseFirmwareFile(const std::string& fileName);
    // Loads the file into the image once, whatever its format; false, after one message naming
    // the file (and for an Intel HEX file the line), when it cannot be loaded or is too large.
    bool LoadFirmwareImage(const std::string& fileName, std::vector<uint32_t>& image, int32_t& length);
    // One pass over an Intel HEX file, its image growing up to the firmware window.
    bool LoadHexFirmware(const std::string& fileName, std::vector<uint32_t>& image, int32_t& length);
    // Loads and writes the image into the processor's memory; nothing when the file is refused.
    void WriteFirmware(const std::string& fileName, INexusDevice* processor);
};

// Programs the board's firmware from the file (asked for when fileName is empty). Without a port
// the one port whose soft devices hold a "VRX4100A" processor is programmed; none or more than one
// is shown as an error. A failure on the chosen port is shown as an error too.
void ProgramBoardFirmware(const std::string& fileName, INexusPort_Internal* port);

} // namespace gorvik
