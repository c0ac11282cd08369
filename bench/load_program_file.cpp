// A process that loads one program file as a core download does (the size pass, then the load into
// an image of its size) and writes the low byte of every cell to an output file, as a converter to
// raw binary writes its output: the program-file benchmark spawns it beside such a converter.
// Usage: load_program_file INPUT OUTPUT; exit code 0 when the file loaded and the output was written.
#include "devices/RTL/Rt_ProgramFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

bool WriteAll(int fd, const unsigned char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Bytes written per call: one small buffer used again for every chunk, so that the output costs
// no memory of the image's size (each page of which the system would have to fault in).
constexpr size_t kOutputChunkBytes = 64 * 1024;

// The low byte of each of the first `size` cells.
bool WriteLowBytes(const char* fileName, const uint32_t* image, int32_t size) {
    const int fd = open(fileName, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const auto count = static_cast<size_t>(size);
    unsigned char bytes[kOutputChunkBytes];
    bool written = true;
    for (size_t at = 0; written && at < count; at += kOutputChunkBytes) {
        const size_t chunk = std::min(kOutputChunkBytes, count - at);
        for (size_t i = 0; i < chunk; ++i)
            bytes[i] = static_cast<unsigned char>(image[at + i]);
        written = WriteAll(fd, bytes, chunk);
    }
    return close(fd) == 0 && written;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: load_program_file INPUT OUTPUT\n", stderr);
        return 2;
    }
    const std::string input = argv[1];
    const auto cells = static_cast<size_t>(std::max(gorvik::GetProgramFileSize(input), gorvik::kClearedProgramImageCells));
    // Cleared storage as the system hands it out: no cell is touched before the load writes it.
    const std::unique_ptr<uint32_t[], decltype(&std::free)> image(
        static_cast<uint32_t*>(std::calloc(cells, sizeof(uint32_t))), &std::free);
    if (!image)
        return 1;
    int32_t size = 0;
    int32_t errors = 0;
    if (!gorvik::LoadProgramFile(input, gorvik::TProgramImage(image.get(), cells), size, errors, false))
        return 1;
    return WriteLowBytes(argv[2], image.get(), size) ? 0 : 1;
}
