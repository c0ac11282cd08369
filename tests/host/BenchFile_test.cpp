// The bench description's check before a run: a file that can be read and holds JSON passes, any
// other is refused with the reason.
#include "HostTestSupport.h"

#include "host/BenchFile.h"

namespace hosttest {
namespace {

using ::testing::HasSubstr;

TEST(BenchFile, OnlyAReadableJsonFilePasses) {
    TTempFolder folder;
    const std::string good = folder / "good.json";
    WriteFile(good, "{\"ports\": []}\n");
    WriteFile(folder / "cut.json", "{\"ports\": [\n");
    WriteFile(folder / "text.json", "ports: none\n");
    WriteFile(folder / "empty.json", "");
    fs::create_directories(folder / "folder.json");
    struct TCase {
        std::string File;
        bool Passes;
        const char* Reason;
    };
    const TCase cases[] = {
        {good, true, ""},
        {folder / "missing.json", false, "No such file or directory"},
        {folder / "folder.json", false, "it is not a file"},
        {folder / "empty.json", false, "it is empty"},
        {folder / "cut.json", false, "it is not a JSON document: parse error at line 2"},
        {folder / "text.json", false, "it is not a JSON document: parse error at line 1"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.File);
        std::string reason;
        EXPECT_EQ(host::CheckBenchFile(c.File, reason), c.Passes);
        EXPECT_THAT(reason, HasSubstr(c.Reason));
        EXPECT_EQ(reason.find("json.exception"), std::string::npos) << "the library's tag is left out";
    }
}

} // namespace
} // namespace hosttest
