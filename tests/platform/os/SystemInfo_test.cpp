/*
 * Checks that the os layer's system queries report the facts handed to the test context through
 * Context().SetFacts, and that they follow each call's own rules for buffers and errors. Most
 * tests set a TSystemFacts before they query anything, and Inject fills in a fixed set of them.
 * Process tokens are opened and queried for their elevation type, and the failures for closed or
 * foreign handles, for missing access and for short buffers are checked. Key state is set one key
 * at a time through SetKeyDown. One test reads FactsOfThisMachine for the running process instead
 * of injected facts.
 */
#include "os/LastError.h"
#include "os/Sync.h"
#include "os/SystemInfo.h"

#include "common/OsTestSupport.h"

namespace {

using namespace os;
using ostest::OsTest;

class SystemInfo : public OsTest {
protected:
    void Inject() {
        TSystemFacts facts;
        facts.ComputerName = "BENCH-PC";
        facts.UserName = "engineer";
        facts.ProcessId = 4242;
        facts.LocaleId = 0x0804;
        facts.MajorVersion = 5;
        facts.MinorVersion = 0;
        facts.BuildNumber = 2195;
        Context().SetFacts(facts);
    }
};

TEST_F(SystemInfo, InjectedFactsAreReported) {
    Inject();
    EXPECT_EQ(GetCurrentProcessId(), 4242u);
    EXPECT_EQ(GetSystemDefaultLCID(), 0x0804u);
    EXPECT_EQ(GetUserDefaultLangID(), 0x0804);
    OSVERSIONINFO version;
    ASSERT_TRUE(GetVersionEx(&version));
    EXPECT_EQ(version.dwMajorVersion, 5u);
    EXPECT_EQ(version.dwMinorVersion, 0u);
    EXPECT_EQ(version.dwPlatformId, VER_PLATFORM_WIN32_NT);
    // The expected value puts the major version in the low byte and the build number in the high
    // word, while the minor version of 0 adds nothing: 5 | (2195 << 16) = 143851525.
    EXPECT_EQ(GetVersion(), 5u | (2195u << 16));
}

TEST_F(SystemInfo, NamesFollowTheBufferRulesOfEachCall) {
    Inject();
    char buffer[64];
    DWORD size = sizeof buffer;
    ASSERT_TRUE(GetComputerName(buffer, &size));
    EXPECT_STREQ(buffer, "BENCH-PC");
    // GetComputerName counts the 8 characters of "BENCH-PC" without the terminator, but
    // GetUserName counts "engineer" with it, giving 9.
    EXPECT_EQ(size, 8u) << "without the terminating zero";
    // The size is reset because each call writes a length back into it.
    size = sizeof buffer;
    ASSERT_TRUE(GetUserName(buffer, &size));
    EXPECT_STREQ(buffer, "engineer");
    EXPECT_EQ(size, 9u) << "with the terminating zero";

    // Eight bytes are one short of the 9 that "BENCH-PC" needs with its terminator, so the call
    // fails and writes back the size it needs.
    size = 8;
    EXPECT_FALSE(GetComputerName(buffer, &size));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BUFFER_OVERFLOW));
    EXPECT_EQ(size, 9u);
    size = 3;
    EXPECT_FALSE(GetUserName(buffer, &size));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(size, 9u);
}

// These facts come from the running process, not from injection, so the names are only checked to
// be non-empty and the process id is compared with getpid.
TEST_F(SystemInfo, TheRealFactsAreThoseOfThisProcess) {
    const TSystemFacts facts = FactsOfThisMachine();
    EXPECT_EQ(facts.ProcessId, static_cast<DWORD>(getpid()));
    EXPECT_FALSE(facts.ComputerName.empty());
    EXPECT_FALSE(facts.UserName.empty());
}

TEST_F(SystemInfo, TheTokenTellsTheInjectedElevationType) {
    // Each pass sets fresh facts and opens a new token, so each of the three types is read through
    // its own handle.
    for (const DWORD type : {TokenElevationTypeDefault, TokenElevationTypeFull, TokenElevationTypeLimited}) {
        TSystemFacts facts;
        facts.TokenElevationType = type;
        Context().SetFacts(facts);
        HANDLE token = nullptr;
        ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
        DWORD value = 0;
        DWORD length = 0;
        EXPECT_TRUE(GetTokenInformation(token, TokenElevationType, &value, sizeof value, &length)) << type;
        EXPECT_EQ(value, type);
        EXPECT_EQ(length, sizeof(DWORD));
        EXPECT_TRUE(CloseHandle(token));
        // The handle value is reused after CloseHandle to show that a closed token fails with
        // ERROR_INVALID_HANDLE instead of still answering.
        EXPECT_FALSE(GetTokenInformation(token, TokenElevationType, &value, sizeof value, &length))
            << "a closed token answers nothing";
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    }
}

TEST_F(SystemInfo, TokenQueriesFailWithTheReasonGiven) {
    TSystemFacts facts;
    facts.TokenElevationType = TokenElevationTypeFull;
    Context().SetFacts(facts);
    // The out handle starts non-null so the check below can see that the failing call clears it.
    HANDLE token = reinterpret_cast<HANDLE>(intptr_t{1});
    EXPECT_FALSE(OpenProcessToken(reinterpret_cast<HANDLE>(intptr_t{1234}), TOKEN_QUERY, &token));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(token, nullptr) << "the out handle is cleared";

    HANDLE noQuery = nullptr;
    // A token opened with access 0 is still handed out, and only its queries are refused.
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), 0, &noQuery));
    DWORD value = 0;
    DWORD length = 0;
    EXPECT_FALSE(GetTokenInformation(noQuery, TokenElevationType, &value, sizeof value, &length));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    CloseHandle(noQuery);

    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
    // A 2-byte buffer is smaller than the 4-byte DWORD, so the call fails and length still reports
    // 4, the size it needs.
    EXPECT_FALSE(GetTokenInformation(token, TokenElevationType, &value, 2, &length));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(length, sizeof(DWORD)) << "the size needed";
    EXPECT_FALSE(GetTokenInformation(token, static_cast<TOKEN_INFORMATION_CLASS>(1), &value, sizeof value, &length));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

    // The token is already open, so this shows that its queries read the facts when they are made
    // and not when the token was opened.
    facts.TokenElevationType = 0; // a system without elevation
    Context().SetFacts(facts);
    EXPECT_FALSE(GetTokenInformation(token, TokenElevationType, &value, sizeof value, &length));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    CloseHandle(token);
}

// A key starts up and reads 0. Once it is down, both calls return a negative value. Codes outside
// the key range, such as -1 and 300, read 0 instead of failing.
TEST_F(SystemInfo, KeyStateIsInjected) {
    for (int key : {VK_SHIFT, VK_CONTROL, VK_MENU}) {
        EXPECT_EQ(GetKeyState(key), 0) << key;
        Context().SetKeyDown(key, true);
        EXPECT_LT(GetKeyState(key), 0) << key;
        EXPECT_LT(GetAsyncKeyState(key), 0) << key;
        Context().SetKeyDown(key, false);
        EXPECT_EQ(GetAsyncKeyState(key), 0) << key;
    }
    EXPECT_EQ(GetKeyState(-1), 0);
    EXPECT_EQ(GetKeyState(300), 0);
}

} // namespace
