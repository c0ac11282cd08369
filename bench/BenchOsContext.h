// A fresh operating-system context over a temporary folder of its own, set up for the benchmark's
// thread as the GUI thread, and removed with the folder at the end.
#pragma once

#include "os/OsContext.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

class TBenchOsContext {
public:
    explicit TBenchOsContext(const char* name)
        : FRoot(MakeRoot(name)), FContext(std::make_unique<os::TScopedOsContext>(Settings(FRoot))) {
        FContext->Context().SetGuiThread();
    }
    ~TBenchOsContext() {
        FContext.reset();
        std::filesystem::remove_all(FRoot);
    }
    // A folder of this run's own, removed with it.
    const std::string& Root() const { return FRoot; }

    TBenchOsContext(const TBenchOsContext&) = delete;
    TBenchOsContext& operator=(const TBenchOsContext&) = delete;

private:
    static std::string MakeRoot(const char* name) {
        std::string pattern = (std::filesystem::temp_directory_path() / (std::string(name) + "_XXXXXX")).string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        return pattern;
    }
    static os::TOsSettings Settings(const std::string& root) {
        os::TOsSettings settings;
        settings.RegistryRoot = root + "/registry";
        settings.RuntimeFolder = root + "/run";
        settings.TempFolder = root + "/temp/";
        std::filesystem::create_directories(root + "/temp");
        return settings;
    }

    std::string FRoot;
    std::unique_ptr<os::TScopedOsContext> FContext;
};
