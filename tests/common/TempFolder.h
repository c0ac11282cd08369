// A temporary folder for one test, removed with everything in it.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

namespace testsupport {

class TTempFolder {
public:
    // mkdtemp writes a unique name over the six X's of the pattern in place and creates the
    // folder, so afterwards pattern holds the real path; on failure the constructor throws.
    explicit TTempFolder(const std::string& prefix = "gorvik") {
        std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("cannot make a temporary folder");
        FPath = pattern;
    }
    ~TTempFolder() {
        // Removal errors land here and are dropped, so the destructor never throws; a folder that
        // cannot be removed stays behind.
        std::error_code ignored;
        std::filesystem::remove_all(FPath, ignored);
    }
    TTempFolder(const TTempFolder&) = delete;
    TTempFolder& operator=(const TTempFolder&) = delete;

    const std::string& Path() const { return FPath; }
    std::string operator/(const std::string& name) const { return FPath + "/" + name; }

private:
    std::string FPath;
};

} // namespace testsupport
