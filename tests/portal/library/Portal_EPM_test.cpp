// The board production and test classes where a row says too little: enumerations written by the
// names of their values and read from names outside them, station configurations with their two
// lists, and the board details and class info with records of other classes and bad indexes.
#include "LibraryTestSupport.h"

#include "portal/Portal_EPM_Results.h"

#include <sstream>

namespace gorvik {
namespace {

using rtl::ComPtr;
using rtl::E_UNEXPECTED;
using rtl::S_OK;
using test::Child;
using test::ChildNames;
using test::CountOf;
using test::New;
using test::ParseTree;
using test::ReadTree;
using test::TextOf;
using test::WriteTree;

// An empty subclass of test::PortalTest, giving these tests their own suite name under the shared
// fixture.
class EPMTest : public test::PortalTest {};

// An enumerated field read from each text: the value written by name, the first value for names
// that are not exactly one of the names, and the value held for an empty text.
struct TEnumCase {
    // Text placed in the IdMethod element of the document read.
    const char* Text;
    // The IdMethod value expected after reading Text.
    uint8_t Expected;
};

TEST_F(EPMTest, BoardKindIdMethodIsReadByExactName) {
    // "eidby_barcode" differs from "eIdBy_Barcode" only in case and reads as 0. "Barcode" lacks
    // the prefix and reads as 0 too. "" keeps the 1 stored just before reading.
    const TEnumCase cases[] = {
        {"eIdBy_Barcode", 2}, {"eIdBy_OneWire", 1}, {"eidby_barcode", 0}, {"Barcode", 0}, {"", 1},
    };
    for (const TEnumCase& c : cases) {
        SCOPED_TRACE(c.Text);
        auto kind = New<IEPM_BoardKind>();
        // Preset to 1, not 0, so the empty-text case can show the held value is kept rather than
        // reset to the first value.
        ASSERT_EQ(kind->SetIdMethod(1), S_OK);
        // A minimal document: a Result root with CRLF line ends around one IdMethod element.
        ReadTree(kind, *ParseTree(std::string("<Result>\r\n    <IdMethod>") + c.Text +
                                  "</IdMethod>\r\n</Result>\r\n"));
        // Preset to 9, so the expected value must come from GetIdMethod.
        uint8_t method = 9;
        EXPECT_EQ(kind->GetIdMethod(method), S_OK);
        EXPECT_EQ(method, c.Expected);
    }
}

TEST_F(EPMTest, EnumerationsAreWrittenByTheNamesOfTheirValues) {
    auto batch = New<IEPM_AssemblyBatch>();
    ASSERT_EQ(batch->SetBatchStatus(static_cast<uint8_t>(TAssemblyBatchStatus::eAssemblyBatch_Closed)), S_OK);
    const std::string text = TextOf(*WriteTree(batch, true));
    // The written line carries an xsi:type naming the enumeration and the value's name as text. It
    // is matched as a whole line, indent and CRLF included.
    EXPECT_NE(
        text.find(
            "    <BatchStatus xsi:type=\"AssemblyBatchStatus\">eAssemblyBatch_Closed</BatchStatus>\r\n"),
        std::string::npos);

    auto element = New<IEPM_TestElement>();
    ASSERT_EQ(element->SetKind(static_cast<uint8_t>(TTestElementKind::eTestElement_OneWireProg)), S_OK);
    ASSERT_EQ(element->SetDownloadFlashWrite(1), S_OK);
    const auto tree = WriteTree(element);
    // The check covers only the last four children. Kind is written by name between the two
    // download flags and TestIdentifier.
    const auto names = ChildNames(*tree);
    ASSERT_GE(names.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(names.end() - 4, names.end()),
              (std::vector<std::string>{"DownloadFlashWrite", "DownloadReset", "Kind", "TestIdentifier"}));
    EXPECT_EQ(Child(*tree, "Kind")->GetText(), "eTestElement_OneWireProg");
    auto read = New<IEPM_TestElement>();
    ReadTree(read, *tree);
    // reset starts at 1, so the expected 0 shows the unset flag was written and read back as 0.
    uint8_t kind = 0, flash = 0, reset = 1;
    EXPECT_EQ(read->GetKind(kind), S_OK);
    // The name eTestElement_OneWireProg reads back as 2.
    EXPECT_EQ(kind, 2);
    EXPECT_EQ(read->GetDownloadFlashWrite(flash), S_OK);
    EXPECT_EQ(flash, 1);
    EXPECT_EQ(read->GetDownloadReset(reset), S_OK);
    EXPECT_EQ(reset, 0);

    // No unknown kind: a name outside the six gives the first, the download.
    ReadTree(read, *ParseTree("<Result>\r\n    <Kind>eTestElement_Other</Kind>\r\n</Result>\r\n"));
    EXPECT_EQ(read->GetKind(kind), S_OK);
    EXPECT_EQ(kind, 0);
}

// Checks SetInstructionNo's status inside the helper, so callers just add the result.
ComPtr<IEPM_ConfigurationInstruction> Instruction(const char16_t* number) {
    auto instruction = New<IEPM_ConfigurationInstruction>();
    EXPECT_EQ(instruction->SetInstructionNo(number), S_OK);
    return instruction;
}

TEST_F(EPMTest, StationConfigurationHoldsInstructionsAndEquipment) {
    auto configuration = New<IEPM_StationConfiguration>();
    ASSERT_EQ(configuration->SetConfigurationName(u"bench 2"), S_OK);
    ASSERT_EQ(configuration->AddInstruction(Instruction(u"01").get()), S_OK);
    ASSERT_EQ(configuration->AddInstruction(Instruction(u"02").get()), S_OK);
    // An equipment usage goes into the instruction list. It is accepted and counts as a third
    // instruction.
    ASSERT_EQ(configuration->AddInstruction(New<IEPM_TestEquipmentUsage>().get()), S_OK);
    ASSERT_EQ(configuration->AddEquipment(New<IEPM_TestEquipmentUsage>().get()), S_OK);
    EXPECT_EQ(CountOf(configuration, &IEPM_StationConfiguration::GetInstructionCount), 3);
    ComPtr<IEPM_ConfigurationInstruction> instruction;
    // Index 2 is the usage: the call succeeds but delivers no instruction.
    EXPECT_EQ(configuration->GetInstruction(2, instruction), S_OK);
    EXPECT_FALSE(instruction) << "an equipment usage is no instruction";
    ComPtr<IEPM_TestEquipmentUsage> usage;
    // The equipment list holds one item, so -1 and 1 both fall outside it.
    for (int32_t bad : {-1, 1}) {
        EXPECT_EQ(configuration->GetEquipment(bad, usage), E_UNEXPECTED);
        EXPECT_FALSE(usage);
        EXPECT_EQ(configuration->DeleteEquipment(bad), E_UNEXPECTED);
    }

    const auto tree = WriteTree(configuration, true);
    // The fixed order of the written children: the two GUIDs, the name, then the two lists.
    EXPECT_EQ(ChildNames(*tree), (std::vector<std::string>{"GUID", "OwnerGUID", "ConfigurationName",
                                                           "Instructions", "Equipment"}));
    EXPECT_EQ(Child(*tree, "Instructions")->ChildCount(), 2)
        << "the usage among the instructions is not written";
    // List items are written as item elements, indented eight blanks inside Instructions.
    EXPECT_NE(TextOf(*tree).find("    <Instructions>\r\n        <item>"), std::string::npos);

    // Reading appends; the copy replaces both lists by clones, the usage among the instructions too.
    auto read = New<IEPM_StationConfiguration>();
    // The reader starts with instruction 00 ahead of what it reads.
    ASSERT_EQ(read->AddInstruction(Instruction(u"00").get()), S_OK);
    ReadTree(read, *tree);
    // 00 plus the two written instructions gives 3. The usage was not written, so it is not read.
    EXPECT_EQ(CountOf(read, &IEPM_StationConfiguration::GetInstructionCount), 3);
    // Index 2 holds the last one read: 00, 01, 02 in that order.
    ASSERT_EQ(read->GetInstruction(2, instruction), S_OK);
    std::u16string number;
    EXPECT_EQ(instruction->GetInstructionNo(number), S_OK);
    EXPECT_EQ(number, u"02");
    ASSERT_EQ(configuration->AssignTo(read.get()), S_OK);
    // The copy replaces the list: 3 instructions again, now the source's two plus the usage, and
    // one equipment item.
    EXPECT_EQ(CountOf(read, &IEPM_StationConfiguration::GetInstructionCount), 3);
    EXPECT_EQ(CountOf(read, &IEPM_StationConfiguration::GetEquipmentCount), 1);
    ComPtr<IEPM_ConfigurationInstruction> mine;
    ASSERT_EQ(configuration->GetInstruction(0, mine), S_OK);
    ASSERT_EQ(read->GetInstruction(0, instruction), S_OK);
    // Same position, different objects, so the copy put clones in the target.
    EXPECT_NE(mine.get(), instruction.get());
}

TEST_F(EPMTest, ClassInfoReadsOnlyTheListsItFindsAndAppends) {
    auto info = New<IEPM_ClassInfo>();
    const auto names = ChildNames(*WriteTree(info));
    // Two leading children, then 16 lists from Boards at index 2 to Attachments at index 17.
    ASSERT_EQ(names.size(), 2u + 16u);
    EXPECT_EQ(names[2], "Boards");
    EXPECT_EQ(names[16], "TreskelSessions");
    EXPECT_EQ(names[17], "Attachments");

    auto source = New<IEPM_ClassInfo>();
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(source->AddTest(New<IEPM_Test>().get()), S_OK);
    // A document with the tests only: the empty lists' lines left out.
    std::istringstream lines(TextOf(*WriteTree(source)));
    std::string testsOnlyText;
    // Keeps every line except the empty self-closing elements directly under the root: a line is
    // dropped only if it starts with exactly four blanks and "<", contains " />", and is not
    // Message. So "    <Boards />" goes, while the Tests lines and deeper item lines stay.
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("    <", 0) != 0 || line.rfind("     ", 0) == 0 ||
            line.find(" />") == std::string::npos || line.rfind("    <Message", 0) == 0)
            testsOnlyText += line + "\n";
    const auto testsOnly = ParseTree(testsOnlyText);
    ASSERT_EQ(ChildNames(*testsOnly), (std::vector<std::string>{"Message", "Success", "Tests"}));
    // Added after testsOnly was built, so the attachment is in the source for the copies below but
    // not in the document read.
    ASSERT_EQ(source->AddAttachment(New<IPRT_Attachment>().get()), S_OK);
    EXPECT_NE(TextOf(*WriteTree(source, true)).find("    <Attachments>\r\n        <item>"),
              std::string::npos);
    // info starts with one test and one board before reading.
    ASSERT_EQ(info->AddTest(New<IEPM_Test>().get()), S_OK);
    ASSERT_EQ(info->AddBoard(New<IEPM_Board>().get()), S_OK);
    ReadTree(info, *testsOnly);
    // 1 test held plus the 3 read gives 4. Boards is absent from the document, so the board is
    // kept.
    EXPECT_EQ(CountOf(info, &IEPM_ClassInfo::GetTestCount), 4);
    EXPECT_EQ(CountOf(info, &IEPM_ClassInfo::GetBoardCount), 1);
    EXPECT_EQ(CountOf(info, &IEPM_ClassInfo::GetAttachmentCount), 0);

    ComPtr<IEPM_TreskelSession> session;
    // The session list is empty, so even index 0 is out of range, as is -1.
    EXPECT_EQ(info->GetTreskelSession(0, session), E_UNEXPECTED);
    EXPECT_EQ(info->DeleteTreskelSession(-1), E_UNEXPECTED);

    // Copying onto board details changes nothing; onto a class info it replaces every list.
    auto details = New<IEPM_BoardDetails>();
    ASSERT_EQ(details->AddBoard(New<IEPM_Board>().get()), S_OK);
    ASSERT_EQ(source->AssignTo(details.get()), S_OK);
    // Board details share no interface with a class info here, so its one board stays.
    EXPECT_EQ(CountOf(details, &IEPM_BoardDetails::GetBoardCount), 1);
    ASSERT_EQ(source->AssignTo(info.get()), S_OK);
    // Every list is replaced: 3 tests, boards cleared to 0, and the 1 attachment added after the
    // document was built.
    EXPECT_EQ(CountOf(info, &IEPM_ClassInfo::GetTestCount), 3);
    EXPECT_EQ(CountOf(info, &IEPM_ClassInfo::GetBoardCount), 0);
    EXPECT_EQ(CountOf(info, &IEPM_ClassInfo::GetAttachmentCount), 1);
}

TEST_F(EPMTest, BoardDetailsSkipRecordsOfAnotherClassButCopyThem) {
    auto details = New<IEPM_BoardDetails>();
    // Even an empty object writes both lists, after Message and Success.
    EXPECT_EQ(ChildNames(*WriteTree(details)),
              (std::vector<std::string>{"Message", "Success", "Boards", "TestResults"}));
    // A test result is accepted into the board list.
    ASSERT_EQ(details->AddBoard(New<IEPM_TestResult>().get()), S_OK);
    ComPtr<IEPM_Board> board;
    // The call succeeds but delivers no board for the test result at index 0.
    EXPECT_EQ(details->GetBoard(0, board), S_OK);
    EXPECT_FALSE(board);
    // Boards is written with no items: the test result is skipped.
    EXPECT_EQ(Child(*WriteTree(details), "Boards")->ChildCount(), 0);
    auto copy = New<IEPM_BoardDetails>();
    ASSERT_EQ(details->AssignTo(copy.get()), S_OK);
    // The copy still carries the test result, so the count stays 1.
    EXPECT_EQ(CountOf(copy, &IEPM_BoardDetails::GetBoardCount), 1);
}

} // namespace
} // namespace gorvik
