// What the fuzz targets share: a finding that ends the run with its reason, the input split into
// typed pieces, and a private folder for the readers that take a file name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <unistd.h>

namespace gorvik::fuzz {

// A broken promise of the reader (a round trip that changed what it carried, a result out of its
// range): reported and the run ended, so that the fuzzer keeps the input.
[[noreturn]] inline void Finding(std::string_view what) {
    std::fprintf(stderr, "fuzz finding: %.*s\n", static_cast<int>(what.size()), what.data());
    std::abort();
}

inline void Expect(bool condition, std::string_view what) {
    if (!condition)
        Finding(what);
}

// The input taken piece by piece from its front; an exhausted input gives zeros and empty texts.
class TInput {
public:
    TInput(const uint8_t* data, size_t size) : FData(data), FSize(size) {}

    uint8_t Byte() { return FAt < FSize ? FData[FAt++] : 0; }
    template <typename T>
    T Value() {
        T value{};
        const size_t n = sizeof(T) < FSize - FAt ? sizeof(T) : FSize - FAt;
        std::memcpy(&value, FData + FAt, n);
        FAt += n;
        return value;
    }
    // A text of at most `limit` bytes, its length given by the next byte.
    std::string Text(size_t limit = 255) {
        size_t n = Byte();
        n = n < limit ? n : limit;
        n = n < FSize - FAt ? n : FSize - FAt;
        std::string text(reinterpret_cast<const char*>(FData + FAt), n);
        FAt += n;
        return text;
    }
    // Whatever is left.
    std::string Rest() {
        std::string text(reinterpret_cast<const char*>(FData + FAt), FSize - FAt);
        FAt = FSize;
        return text;
    }

private:
    const uint8_t* FData;
    size_t FSize;
    size_t FAt = 0;
};

// A folder of this process for the readers that only take files; removed at exit.
inline const std::filesystem::path& ScratchFolder() {
    static const std::filesystem::path folder = [] {
        std::filesystem::path path = std::filesystem::temp_directory_path() /
                                     ("gorvik-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(path);
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(ScratchFolder(), ignored);
        });
        return path;
    }();
    return folder;
}

// Writes the bytes to the named file of the scratch folder and gives its path.
inline std::string ScratchFile(const std::string& name, std::string_view bytes) {
    const std::filesystem::path path = ScratchFolder() / name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out)
        Finding("the scratch file " + path.string() + " cannot be written");
    return path.string();
}

} // namespace gorvik::fuzz
