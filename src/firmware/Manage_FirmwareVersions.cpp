#include "firmware/Manage_FirmwareVersions.h"

namespace gorvik {

std::string FirmwareVersionToText(int32_t packed) {
    return std::to_string(FirmwareVersionMajor(packed)) + "." + std::to_string(FirmwareVersionMinor(packed)) +
           "." + std::to_string(FirmwareVersionRelease(packed));
}

} // namespace gorvik
