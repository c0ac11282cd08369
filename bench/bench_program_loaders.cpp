// Program-file loading: a 1 MiB image from an Intel HEX file (the size pass and the load, as a core
// download does them) and a 16 MiB raw binary file, each into its program image of 32-bit cells.
//
// Each side-by-side benchmark times its peer on the same file in the same run, interleaved with our
// own work, and reports our time divided by the peer's (lower is better):
// - ratio_objcopy: the HEX size pass plus load against the binutils converter run as the process
//   a user would start, `objcopy -I ihex -O binary program.hex program.bin`, less the time the
//   same process needs for a one-byte file (its start). It writes one byte per address instead
//   of a 32-bit cell, a quarter of the memory. Both outputs are compared byte for byte.
// - ratio_objcopy_process: the same load in a process of its own (bench/load_program_file.cpp: the
//   size pass, the load, the image written as raw bytes) against objcopy, spawned alike; each
//   process counted whole, from exec to exit, as a user waits for it (its start-up included).
//   What each program spends on a one-byte file is reported beside it (process_start_cpu_ms,
//   objcopy_start_cpu_ms).
// - ratio_read: the binary load against reading the same file into a buffer of its size.
//
// Nothing before the timed parts frees a large buffer (the outputs are compared afterwards): that would move the allocator's threshold
// for mapping blocks of its own and let the timed parts reuse memory a fresh process would not have.
#include "devices/RTL/Rt_ProgramFiles.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace {

constexpr int32_t kHexImageBytes = 1 << 20;
constexpr int32_t kBinaryBytes = 16 << 20;
// Below the allocator's initial threshold for blocks of their own.
constexpr size_t kChunkBytes = 64 * 1024;

using TClock = std::chrono::steady_clock;

double SecondsSince(TClock::time_point start) {
    return std::chrono::duration<double>(TClock::now() - start).count();
}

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
        TinyHexFile = Folder + "/tiny.hex";
        std::ofstream(TinyHexFile, std::ios::binary) << ":0100000000FF\r\n:00000001FF\r\n";
    }
    ~TFiles() {
        std::error_code ignored;
        std::filesystem::remove_all(Folder, ignored);
    }

    std::string Folder;
    std::string HexFile;
    std::string TinyHexFile; // one data byte: what objcopy needs to start, read and write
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
    // Written a chunk at a time.
    void WriteBinary() {
        BinaryFile = Folder + "/program.bin";
        std::ofstream out(BinaryFile, std::ios::binary);
        std::vector<char> chunk(kChunkBytes);
        uint32_t seed = 7;
        for (int32_t done = 0; done < kBinaryBytes; done += static_cast<int32_t>(chunk.size())) {
            for (char& byte : chunk)
                byte = static_cast<char>(NextRandom(seed));
            out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        }
    }
};

TFiles& Files() {
    static TFiles files;
    return files;
}

// A child process run to its end: whether it succeeded, and the CPU time it spent (user and system).
struct TChildRun {
    bool Ok = false;
    double CpuSeconds = 0;
};

// Runs the program (looked up on the path when it names no folder) with the arguments.
TChildRun RunChild(const std::string& program, std::vector<std::string> arguments) {
    std::vector<char*> argv;
    std::string name = program;
    argv.push_back(name.data());
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawnp(&child, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return {};
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child)
        return {};
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + 1e-6 * static_cast<double>(t.tv_usec); };
    return {WIFEXITED(status) && WEXITSTATUS(status) == 0, seconds(usage.ru_utime) + seconds(usage.ru_stime)};
}

// objcopy's file as the path finds it, looked up once: spawned by name, each run would try every
// folder of the path before it and the failed attempts would count as objcopy's time. Empty when
// it is not installed.
const std::string& ObjcopyPath() {
    static const std::string path = [] {
        const char* folders = std::getenv("PATH");
        std::string_view rest = folders ? folders : "";
        while (!rest.empty()) {
            const size_t end = std::min(rest.find(':'), rest.size());
            const std::string candidate = std::string(end == 0 ? "." : rest.substr(0, end)) + "/objcopy";
            if (access(candidate.c_str(), X_OK) == 0)
                return candidate;
            rest.remove_prefix(std::min(end + 1, rest.size()));
        }
        return std::string();
    }();
    return path;
}

// Runs objcopy on the HEX file, as a user would convert it to raw bytes.
TChildRun RunObjcopy(const std::string& input, const std::string& output) {
    if (ObjcopyPath().empty())
        return {};
    return RunChild(ObjcopyPath(), {"-I", "ihex", "-O", "binary", input, output});
}

// Our loader as a process of its own, started as objcopy is.
TChildRun RunLoader(const std::string& input, const std::string& output) {
    return RunChild(GORVIK_LOAD_PROGRAM_FILE_PATH, {input, output});
}

// The size pass and the load of a core download, into an image kept by the caller.
bool SizeAndLoad(const std::string& file, std::vector<uint32_t>& image) {
    const int32_t cells = gorvik::GetProgramFileSize(file);
    image.assign(static_cast<size_t>(std::max(cells, gorvik::kClearedProgramImageCells)), 0u);
    int32_t size = 0;
    int32_t errors = 0;
    return gorvik::LoadProgramFile(file, gorvik::TProgramImage(image.data(), image.size()), size, errors, false) &&
           size == kHexImageBytes;
}

// objcopy's output holds the low byte of every cell of the image; read a chunk at a time.
bool SameBytes(const std::string& binaryFile, const std::vector<uint32_t>& image) {
    std::ifstream in(binaryFile, std::ios::binary);
    std::vector<char> chunk(kChunkBytes);
    size_t at = 0;
    while (in.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || in.gcount() > 0) {
        const auto got = static_cast<size_t>(in.gcount());
        if (at + got > kHexImageBytes)
            return false;
        for (size_t i = 0; i < got; ++i)
            if (static_cast<uint8_t>(chunk[i]) != image[at + i])
                return false;
        at += got;
    }
    return at == kHexImageBytes;
}

// Our size pass plus load (the figure), objcopy on the same file and objcopy on a one-byte file,
// one after the other in every iteration so that the machine's load falls on all three alike.
void BM_LoadHex1MiB(benchmark::State& state) {
    const TFiles& files = Files();
    const std::string output = files.Folder + "/objcopy.bin", tinyOutput = files.Folder + "/tiny.bin";
    std::vector<uint32_t> image;
    const bool peer = RunObjcopy(files.HexFile, output).Ok;
    double ours = 0, objcopy = 0, start = 0;
    for (auto _ : state) {
        auto begin = TClock::now();
        if (!SizeAndLoad(files.HexFile, image)) {
            state.SkipWithError("the HEX file did not load");
            break;
        }
        benchmark::DoNotOptimize(image.data());
        const double own = SecondsSince(begin);
        ours += own;
        state.SetIterationTime(own);
        if (!peer)
            continue;
        begin = TClock::now();
        const bool converted = RunObjcopy(files.HexFile, output).Ok;
        objcopy += SecondsSince(begin);
        begin = TClock::now();
        const bool started = RunObjcopy(files.TinyHexFile, tinyOutput).Ok;
        start += SecondsSince(begin);
        if (!converted || !started) {
            state.SkipWithError("objcopy failed");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * int64_t(kHexImageBytes));
    if (!peer || state.iterations() == 0)
        return; // objcopy is not installed: no ratio
    // Checked after the timing, which then starts as a fresh process would.
    if (!SameBytes(output, image)) {
        state.SkipWithError("objcopy and the loader disagree on the image");
        return;
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["objcopy_ms"] = 1e3 * objcopy / n;
    state.counters["objcopy_start_ms"] = 1e3 * start / n;
    state.counters["ratio_objcopy"] = ours / std::max(objcopy - start, 1e-9);
}
// A child process spends no CPU time of this one: the figures are wall times.
BENCHMARK(BM_LoadHex1MiB)->Unit(benchmark::kMillisecond)->UseManualTime();

// The file's bytes; empty when it cannot be read.
std::string FileText(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Our loader and objcopy each as a process of its own on the same file, interleaved: the CPU time
// of each whole process, and beside it what the same program spends on the one-byte file (its
// start). Both write the image as raw bytes, and the two outputs are compared byte for byte.
void BM_LoadHex1MiBProcess(benchmark::State& state) {
    const TFiles& files = Files();
    const std::string ourOutput = files.Folder + "/loader.bin", peerOutput = files.Folder + "/objcopy.bin",
                      tinyOutput = files.Folder + "/tiny.bin";
    if (!RunLoader(files.HexFile, ourOutput).Ok) {
        state.SkipWithError("the loader process failed");
        return;
    }
    const bool peer = RunObjcopy(files.HexFile, peerOutput).Ok;
    if (peer && FileText(ourOutput) != FileText(peerOutput)) {
        state.SkipWithError("objcopy and the loader process disagree on the image");
        return;
    }
    double ours = 0, ourStart = 0, objcopy = 0, objcopyStart = 0;
    for (auto _ : state) {
        const TChildRun load = RunLoader(files.HexFile, ourOutput), start = RunLoader(files.TinyHexFile, tinyOutput);
        if (!load.Ok || !start.Ok) {
            state.SkipWithError("the loader process failed");
            break;
        }
        ours += load.CpuSeconds;
        ourStart += start.CpuSeconds;
        state.SetIterationTime(load.CpuSeconds);
        if (!peer)
            continue;
        const TChildRun convert = RunObjcopy(files.HexFile, peerOutput),
                        peerStart = RunObjcopy(files.TinyHexFile, tinyOutput);
        if (!convert.Ok || !peerStart.Ok) {
            state.SkipWithError("objcopy failed");
            break;
        }
        objcopy += convert.CpuSeconds;
        objcopyStart += peerStart.CpuSeconds;
    }
    state.SetBytesProcessed(state.iterations() * int64_t(kHexImageBytes));
    if (state.iterations() == 0)
        return;
    const auto n = static_cast<double>(state.iterations());
    state.counters["process_cpu_ms"] = 1e3 * ours / n;
    state.counters["process_start_cpu_ms"] = 1e3 * ourStart / n;
    if (!peer)
        return; // objcopy is not installed: no ratio
    state.counters["objcopy_cpu_ms"] = 1e3 * objcopy / n;
    state.counters["objcopy_start_cpu_ms"] = 1e3 * objcopyStart / n;
    state.counters["ratio_objcopy_process"] = ours / std::max(objcopy, 1e-9);
}
// CPU times of child processes, added up per iteration.
BENCHMARK(BM_LoadHex1MiBProcess)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

// The floor of a binary load: the file read into a buffer of its size, as few calls as the system allows.
bool ReadWhole(const std::string& file, std::vector<char>& bytes) {
    const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t got = read(fd, bytes.data() + done, bytes.size() - done);
        if (got <= 0)
            break;
        done += static_cast<size_t>(got);
    }
    close(fd);
    return done == bytes.size();
}

// Our load of the binary file and, as its floor, a read of the same file into a buffer of its size.
void BM_LoadBinary16MiB(benchmark::State& state) {
    const std::string& file = Files().BinaryFile;
    std::vector<uint32_t> image(static_cast<size_t>(gorvik::GetProgramFileSize(file)));
    std::vector<char> bytes(static_cast<size_t>(kBinaryBytes));
    double ours = 0, reading = 0;
    for (auto _ : state) {
        auto begin = TClock::now();
        int32_t size = 0;
        int32_t errors = 0;
        if (!gorvik::LoadProgramFile(file, gorvik::TProgramImage(image.data(), image.size()), size, errors, false)) {
            state.SkipWithError("the binary file did not load");
            break;
        }
        benchmark::DoNotOptimize(image.data());
        const double own = SecondsSince(begin);
        ours += own;
        state.SetIterationTime(own);
        begin = TClock::now();
        if (!ReadWhole(file, bytes)) {
            state.SkipWithError("the binary file could not be read");
            break;
        }
        benchmark::DoNotOptimize(bytes.data());
        reading += SecondsSince(begin);
    }
    state.SetBytesProcessed(state.iterations() * int64_t(kBinaryBytes));
    if (state.iterations() > 0)
        state.counters["ratio_read"] = ours / std::max(reading, 1e-9);
}
BENCHMARK(BM_LoadBinary16MiB)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace
