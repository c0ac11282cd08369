/*
 * Tests the message-box layer with answers supplied by a provider installed through
 * SetMessageBoxProvider, while each box is also logged. A scripted provider answers boxes in
 * order. When its script runs out, or no provider is set, MessageBox returns 0 and sets the last
 * error to ERROR_NOT_SUPPORTED, yet the box is still logged. Provider and log belong to the
 * current OS context, so a nested TScopedOsContext starts with neither and leaves the outer ones
 * untouched.
 */
#include "os/MessageBox.h"

#include "common/FrameworkTestSupport.h"
#include "os/LastError.h"

namespace gorvik {
namespace {

using frameworktest::FrameworkTest;

class MessageBoxes : public FrameworkTest {};

TEST_F(MessageBoxes, EveryBoxIsRecordedAndAnsweredInOrder) {
    // The script is consumed front to back: the first box gets IDNO, the second gets IDOK with its
    // check box ticked, and the third finds nothing left.
    os::SetMessageBoxProvider(os::ScriptedMessageBoxAnswers({{os::IDNO, false}, {os::IDOK, true}}));
    const os::HWND owner = reinterpret_cast<os::HWND>(uintptr_t{0x40});
    EXPECT_EQ(os::MessageBox(owner, "Remove?", "Confirm", os::MB_YESNO | os::MB_ICONQUESTION), os::IDNO);
    os::BOOL checked = os::FALSE;
    EXPECT_EQ(os::MessageBoxWithCheckBox(nullptr, "Old", "Warning", os::MB_OK, "Never again", &checked), os::IDOK);
    EXPECT_EQ(checked, os::TRUE);
    EXPECT_EQ(os::MessageBox(nullptr, "Third", nullptr, os::MB_OK), 0) << "the script is used up";
    // The exhausted script reports the same error as having no provider at all.
    EXPECT_EQ(os::GetLastError(), static_cast<os::DWORD>(os::ERROR_NOT_SUPPORTED));

    const auto log = os::GetMessageBoxLog();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].Owner, owner);
    EXPECT_EQ(log[0].Caption, "Confirm");
    EXPECT_EQ(log[0].Text, "Remove?");
    EXPECT_EQ(log[0].Type, os::MB_YESNO | os::MB_ICONQUESTION);
    EXPECT_EQ(log[1].CheckBoxText, "Never again");
    EXPECT_EQ(log[2].Caption, "Error") << "the system's caption when none is given";
    os::ClearMessageBoxLog();
    EXPECT_TRUE(os::GetMessageBoxLog().empty());
}

TEST_F(MessageBoxes, WithoutProviderNobodyAnswers) {
    os::SetMessageBoxProvider(nullptr);
    EXPECT_EQ(os::MessageBox(nullptr, "Anyone?", "Question", os::MB_YESNO), 0);
    EXPECT_EQ(os::GetLastError(), static_cast<os::DWORD>(os::ERROR_NOT_SUPPORTED));
    EXPECT_EQ(os::GetMessageBoxLog().size(), 1u);
}

TEST_F(MessageBoxes, EachContextHasItsOwnProviderAndRecord) {
    // SetMessageBoxProvider returns the provider it replaced, which the test expects to be empty
    // at the start.
    const os::TMessageBoxProvider previous =
        os::SetMessageBoxProvider([](const os::TMessageBoxRequest&) { return os::TMessageBoxAnswer{os::IDYES, false}; });
    EXPECT_FALSE(previous);
    EXPECT_EQ(os::MessageBox(nullptr, "Outer", "c", os::MB_YESNO), os::IDYES);
    {
        frameworktest::TTempFolder inner;
        // Inside the scoped context the lambda above is not installed, so the inner box gets 0 and
        // is logged separately; once the scope ends, the outer log still holds only the "Outer"
        // entry.
        os::TScopedOsContext context(frameworktest::SettingsIn(inner.Path()));
        EXPECT_EQ(os::MessageBox(nullptr, "Inner", "c", os::MB_YESNO), 0);
        EXPECT_EQ(os::GetMessageBoxLog().size(), 1u);
    }
    EXPECT_EQ(os::GetMessageBoxLog().size(), 1u);
    EXPECT_EQ(os::GetMessageBoxLog()[0].Text, "Outer");
}

} // namespace
} // namespace gorvik
