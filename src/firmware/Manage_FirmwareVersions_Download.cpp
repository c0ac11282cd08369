// A firmware release fetched on a thread of its own, under a cancel that the waiting side holds.
#include "firmware/Manage_FirmwareVersions.h"

#include <chrono>
#include <utility>

namespace gorvik {

TBackgroundDownload::TBackgroundDownload(TFirmwareVersion release, std::string fileName)
    : FThread([this, release = std::move(release), fileName = std::move(fileName)] {
          bool result = false;
          try {
              result = release.DownloadTo(fileName, &FCancel);
          } catch (const std::exception&) {
              result = false; // a fetch that raised brought nothing to program
          }
          std::lock_guard lock(FLock);
          FResult = result;
          FDone = true;
          FEnded.notify_all();
      }) {}

TBackgroundDownload::~TBackgroundDownload() {
    FCancel.Cancel();
    FThread.join();
}

bool TBackgroundDownload::WaitFor(uint32_t milliseconds) {
    std::unique_lock lock(FLock);
    return FEnded.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return FDone; });
}

bool TBackgroundDownload::Succeeded() {
    std::lock_guard lock(FLock);
    return FDone && FResult;
}

} // namespace gorvik
