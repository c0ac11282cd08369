// What a program that links the stand-in loads when it starts: the HTTP client and the dozens of
// libraries below it come only with the internet calls, which only the firmware upkeep links.
#include <gtest/gtest.h>

#include <link.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> LoadedObjects() {
    std::vector<std::string> names;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            static_cast<std::vector<std::string>*>(data)->emplace_back(info->dlpi_name ? info->dlpi_name : "");
            return 0;
        },
        &names);
    return names;
}

TEST(StartUp, TheStandInLoadsNoHttpClient) {
    const std::vector<std::string> loaded = LoadedObjects();
    bool standIn = false;
    for (const std::string& name : loaded) {
        standIn = standIn || name.find("libgorvik_os.so") != std::string::npos;
        for (const char* network : {"libcurl", "libssl", "libgnutls", "libkrb5", "libldap"})
            EXPECT_EQ(name.find(network), std::string::npos) << name << " loaded with the stand-in";
    }
    EXPECT_TRUE(standIn) << "the stand-in is loaded";
}

} // namespace
