/*
 * Tests the lookup that turns an integer code into a vendor name read from a text map file. The
 * fixture writes that file and asks for one code's name. The map is read at the first lookup and
 * kept until FreeBSDLVendorMap, so a test that rewrites the file must free the map first.
 */
#include "devices/RTL/Rt_BSDLVendorMap.h"

#include "common/DeviceTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace gorvik;

namespace {

class BSDLVendorMapTest : public devicestest::DevicesTest {
protected:
    void WriteMap(const std::string& text) { devicestest::WriteWholeFile(GetBSDLVendorMapFileName(), text); }
    std::string VendorOf(int32_t code) {
        // The out value starts as "stale", so a test can see that a lookup which finds nothing
        // empties it rather than leaving it as it was.
        std::string name = "stale";
        GetBSDLVendorName(code, name);
        return name;
    }
};

TEST_F(BSDLVendorMapTest, LiesInTheLibraryFolder) {
    EXPECT_EQ(GetBSDLVendorMapFileName(), InstallFolder + "Library/BSDL/Generic/BSDL_VendorMap.Txt");
}

TEST_F(BSDLVendorMapTest, ReadsCodesAndNames) {
    WriteMap("0x49 = Xenith Logic \r\n"
             "049=Later Vendor\r\n"       // the same key 0049: the first line wins
             "$6E=Altavia\n"
             "0X0A=Upper Prefix\n"        // skipped: not hexadecimal
             "no separator\n"
             "G1=Not Hex\n"
             "=Nobody\n"                  // an empty code counts as 0
             "1234=Wide=Name\n");
    // 73 is 0x49: both "0x49" and "049" read as that key, and the spaces and "\r" around the name
    // are cut.
    EXPECT_EQ(VendorOf(73), "Xenith Logic");
    EXPECT_EQ(VendorOf(0x6E), "Altavia");
    EXPECT_EQ(VendorOf(0x0A), "");
    EXPECT_EQ(VendorOf(0), "Nobody");
    // Only the first "=" splits a line, so the name keeps any later ones.
    EXPECT_EQ(VendorOf(0x1234), "Wide=Name");
    EXPECT_EQ(VendorOf(0x7FF), "");
}

TEST_F(BSDLVendorMapTest, AMissingFileIsNotReadAgainUntilTheMapIsFreed) {
    // The file does not exist yet, so this first lookup leaves an empty map in place.
    EXPECT_EQ(VendorOf(73), "");
    WriteMap("49=Xenith Logic\n");
    EXPECT_EQ(VendorOf(73), "") << "the map was made empty at the first lookup";
    FreeBSDLVendorMap();
    EXPECT_EQ(VendorOf(73), "Xenith Logic");
    EXPECT_TRUE(TakeMessages().empty());
}

} // namespace
