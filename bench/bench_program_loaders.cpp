// Program-file loading: a 1 MiB image from an Intel HEX file (the size pass and the load, as a core
// download does them) and a 16 MiB raw binary file, each into its program image of 32-bit cells.
//
// The reference a user would reach for is the binutils converter on the same HEX file, timed here
// as an external process (BM_ObjcopyHexToBinary, skipped when objcopy is not installed):
//     objcopy -I ihex -O binary program.hex program.bin
// It writes one byte per address instead of a 32-bit cell, so it moves a quarter of the memory.
#include "RTL/Rt_ProgramFiles.h"

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr int32_t kHexImageBytes = 1 << 20;
constexpr int32_t kBinaryBytes = 16 << 20;

uint32_t NextRandom(uint32_t& seed) {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
}

void AppendHexByte(std::string& line, uint32_t value) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    line += kDigits[(value >> 4) & 0xF];
    line += kDigits[value & 0xF];
}

// One record line with its checksum.
std::string Record(uint32_t address, uint8_t type, const uint8_t* data, uint32_t count) {
    std::string line = ":";
    uint32_t sum = count + ((address >> 8) & 0xFF) + (address & 0xFF) + type;
    AppendHexByte(line, count);
    AppendHexByte(line, address >> 8);
    AppendHexByte(line, address);
    AppendHexByte(line, type);
    for (uint32_t i = 0; i < count; ++i) {
        AppendHexByte(line, data[i]);
        sum += data[i];
    }
    AppendHexByte(line, (0x100 - (sum & 0xFF)) & 0xFF);
    return line + "\r\n";
}

// The benchmark's files, written once into a folder of their own.
class TFiles {
public:
    TFiles() {
        std::string pattern = (std::filesystem::temp_directory_path() / "gorvik-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("cannot make a temporary folder");
        Folder = pattern;
        WriteHex();
        WriteBinary();
    }
    ~TFiles() {
        std::error_code ignored;
        std::filesystem::remove_all(Folder, ignored);
    }

    std::string Folder;
    std::string HexFile;
    std::string BinaryFile;

private:
    // 16 data bytes per record, an extended linear address record every 64 KiB.
    void WriteHex() {
        HexFile = Folder + "/program.hex";
        std::ofstream out(HexFile, std::ios::binary);
        uint32_t seed = 1;
        uint8_t data[16];
        for (uint32_t address = 0; address < kHexImageBytes; address += 16) {
            if ((address & 0xFFFF) == 0) {
                const uint8_t upper[2] = {static_cast<uint8_t>(address >> 24), static_cast<uint8_t>(address >> 16)};
                out << Record(0, 4, upper, 2);
            }
            for (uint8_t& byte : data)
                byte = static_cast<uint8_t>(NextRandom(seed));
            out << Record(address & 0xFFFF, 0, data, 16);
        }
        out << ":00000001FF\r\n";
    }
    void WriteBinary() {
        BinaryFile = Folder + "/program.bin";
        std::string bytes(kBinaryBytes, '\0');
        uint32_t seed = 7;
        for (char& byte : bytes)
            byte = static_cast<char>(NextRandom(seed));
        std::ofstream(BinaryFile, std::ios::binary) << bytes;
    }
};

TFiles& Files() {
    static TFiles files;
    return files;
}

void BM_LoadHex1MiB(benchmark::State& state) {
    const std::string& file = Files().HexFile;
    std::vector<uint32_t> image;
    for (auto _ : state) {
        const int32_t cells = gorvik::GetProgramFileSize(file);
        image.assign(static_cast<size_t>(std::max(cells, gorvik::kClearedProgramImageCells)), 0u);
        int32_t size = 0;
        int32_t errors = 0;
        if (!gorvik::LoadProgramFile(file, gorvik::TProgramImage(image.data(), image.size()), size, errors, false))
            state.SkipWithError("the HEX file did not load");
        benchmark::DoNotOptimize(image.data());
    }
    state.SetBytesProcessed(state.iterations() * int64_t(kHexImageBytes));
}
BENCHMARK(BM_LoadHex1MiB)->Unit(benchmark::kMillisecond);

void BM_LoadBinary16MiB(benchmark::State& state) {
    const std::string& file = Files().BinaryFile;
    std::vector<uint32_t> image(static_cast<size_t>(gorvik::GetProgramFileSize(file)));
    for (auto _ : state) {
        int32_t size = 0;
        int32_t errors = 0;
        if (!gorvik::LoadProgramFile(file, gorvik::TProgramImage(image.data(), image.size()), size, errors, false))
            state.SkipWithError("the binary file did not load");
        benchmark::DoNotOptimize(image.data());
    }
    state.SetBytesProcessed(state.iterations() * int64_t(kBinaryBytes));
}
BENCHMARK(BM_LoadBinary16MiB)->Unit(benchmark::kMillisecond);

// The same HEX file converted by objcopy, run as the external process a user would start.
void BM_ObjcopyHexToBinary(benchmark::State& state) {
    const std::string output = Files().Folder + "/objcopy.bin";
    std::string input = Files().HexFile;
    std::string program = "objcopy";
    std::string inFormat = "-I", ihex = "ihex", outFormat = "-O", binary = "binary";
    std::string outputName = output;
    char* argv[] = {program.data(), inFormat.data(), ihex.data(), outFormat.data(), binary.data(),
                    input.data(), outputName.data(), nullptr};
    for (auto _ : state) {
        pid_t child = 0;
        if (posix_spawnp(&child, "objcopy", nullptr, nullptr, argv, environ) != 0) {
            state.SkipWithError("objcopy is not installed");
            break;
        }
        int status = 0;
        waitpid(child, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("objcopy failed");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * int64_t(kHexImageBytes));
}
// A child process spends no CPU time of this one: wall time is the figure.
BENCHMARK(BM_ObjcopyHexToBinary)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
