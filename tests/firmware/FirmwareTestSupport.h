// What the firmware tests share beyond the catalogue's own support: a fresh framework context.
#pragma once

#include "CatalogueTestSupport.h"
#include "common/FrameworkTestSupport.h"

#include <filesystem>
#include <string>
#include <vector>

namespace fwtest {

class FirmwareTest : public frameworktest::FrameworkTest, protected CatalogueParts {
protected:
    // A file in the test's folder; the path is absolute.
    std::string LocalFile(const std::string& name, const std::string& content) {
        const std::string path = Temp / name;
        WriteFile(path, content);
        return path;
    }
    // Files left in the temporary folder (fetched index files must all be gone).
    std::vector<std::string> TempFilesLeft() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(Temp / "temp"))
            names.push_back(entry.path().filename().string());
        return names;
    }
};

} // namespace fwtest
