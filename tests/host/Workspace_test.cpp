// The design workspace: projects read from their files, compiles and their outputs, the tool
// chain, the Messages panel with its notifications and the Output panel.
#include "HostTestSupport.h"

#include "host/Projects.h"
#include "host/Workspace.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <sstream>

namespace hosttest {
namespace {

using ::testing::ElementsAre;

// A project file in INI form. One document path uses a backslash, there are two configurations,
// and a generated file name contains a space.
constexpr const char* kBoardProject = "[Project]\r\n"
                                      "OutputFolder=Out\r\n"
                                      "[Documents]\r\n"
                                      "Document1=Top.SchDoc\r\n"
                                      "Document2=Src\\Core.vhd\r\n"
                                      "[Configuration1]\r\n"
                                      "Name=Bench\r\n"
                                      "Device=KL3S200-4FG320C\r\n"
                                      "ConstraintFile1=Bench.Constraint\r\n"
                                      "[Configuration2]\r\n"
                                      "Name=Field\r\n"
                                      "Device=KL3S400-4FG320C\r\n"
                                      "[Compile]\r\n"
                                      "Output1=Out/Board.Flow\r\n"
                                      "[HDL]\r\n"
                                      "Generation=True\r\n"
                                      "GeneratedFile1=Out/Gen one.vhd\r\n"
                                      "GeneratedFile2=Out/Gen2.vhd\r\n";

// No OutputFolder is set here. The start address "$1000" is read as 0x1000. The Compile and
// Download results are written in the file, so the project's answers are scripted.
constexpr const char* kCpuProject = "[Project]\r\n"
                                    "BuildFolder=Build\r\n"
                                    "[Embedded]\r\n"
                                    "Device=KL3S200-4FG320C\r\n"
                                    "Processor=Cpu\r\n"
                                    "Toolchain=Tools32\r\n"
                                    "[Output1]\r\n"
                                    "File=Build/Cpu.hex\r\n"
                                    "Kind=rom\r\n"
                                    "StartAddress=$1000\r\n"
                                    "Memory=U2\r\n"
                                    "[Compile]\r\n"
                                    "Result=Failed\r\n"
                                    "[Download]\r\n"
                                    "Result=Succeeded\r\n";

class Workspace : public HostTest {
protected:
    void SetUp() override {
        // The test clock is set before the files are written and the host is made.
        FContext.Context().UseTestClock(1000, 0);
        // The files must exist before MakeHost, because projects are read when the host is made. A
        // bad project file makes MakeHost throw, as the last test shows.
        WriteFile(Path("designs/Cpu/Cpu.PrjEmb"), kCpuProject);
        WriteFile(Path("designs/Board.PrjFpg"), kBoardProject);
        WriteFile(Path("designs/Top.SchDoc"), "sheet");
        host::THostSettings settings;
        settings.WorkspaceFolder = Path("designs");
        MakeHost(settings);
        FWorkspace = &Host().Workspace();
    }
    void TearDown() override {
        // The workspace reference is released before the host is torn down.
        FWorkspace.reset();
        HostTest::TearDown();
    }

    ComPtr<gorvik::IProject> Project(const std::string& relative) {
        ComPtr<gorvik::IProject> project;
        // The lookup is by the full path. An unknown project still answers S_OK, with a null
        // pointer.
        EXPECT_EQ(FWorkspace->GetProjectByPath(rtl::Utf8ToUtf16(Path(relative)), project.put()), rtl::S_OK);
        return project;
    }

    ComPtr<gorvik::IWorkspace> FWorkspace;
};

// Waits until a change made now gets a later change time than the file's last change: the
// system keeps change times by a coarse clock, and a test writes much faster than a person.
void AfterTheLastChangeOf(const std::string& file) {
    // The change time is used instead of the modification time, because tests put modification
    // dates back and the change time cannot be set that way.
    const auto changed = [](const std::string& path) {
        struct stat status {};
        EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
        return std::pair(status.st_ctim.tv_sec, status.st_ctim.tv_nsec);
    };
    const auto last = changed(file);
    const std::string probe = file + ".clock";
    // A probe file is written until its change time is past the file's. After that, the next write
    // to the file is also later. The pairs compare seconds first, then nanoseconds.
    do
        WriteFile(probe, "");
    while (changed(probe) <= last);
    fs::remove(probe);
}

// Adapts any getter that fills a UTF-16 string, checking S_OK and converting to UTF-8.
std::string Text(const std::function<rtl::HRESULT(std::u16string&)>& get) {
    std::u16string text;
    EXPECT_EQ(get(text), rtl::S_OK);
    return rtl::Utf16ToUtf8(text);
}

TEST_F(Workspace, ProjectsAreReadFromTheFolderInPathOrder) {
    int32_t count = 0;
    ASSERT_EQ(FWorkspace->GetProjectCount(count), rtl::S_OK);
    // Both projects under designs are found. Board comes first because "designs/Board.PrjFpg"
    // sorts before "designs/Cpu/Cpu.PrjEmb".
    ASSERT_EQ(count, 2);
    ComPtr<gorvik::IProject> first;
    ASSERT_EQ(FWorkspace->GetProject(0, first.put()), rtl::S_OK);
    EXPECT_EQ(Text([&](auto& t) { return first->GetFileName(t); }), "Board.PrjFpg");
    // An index equal to the count is refused with E_UNEXPECTED.
    EXPECT_EQ(FWorkspace->GetProject(2, first.put()), rtl::E_UNEXPECTED);
    EXPECT_EQ(Text([&](auto& t) { return FWorkspace->GetWorkspaceText(t); }), Path("designs"));

    // Lookup ignores case in both the folder and the file name.
    ComPtr<gorvik::IProject> board = Project("DESIGNS/board.prjfpg");
    ASSERT_TRUE(board);
    EXPECT_EQ(Text([&](auto& t) { return board->GetFullPath(t); }), Path("designs/Board.PrjFpg"));
    EXPECT_EQ(Text([&](auto& t) { return board->GetOutputFolder(0, t); }), Path("designs/Out"));
    // With no BuildFolder in the file, the build folder is the output folder.
    EXPECT_EQ(Text([&](auto& t) { return board->GetBuildFolder(t); }), Path("designs/Out"));
    int32_t documents = 0;
    ASSERT_EQ(board->GetDocumentCount(documents), rtl::S_OK);
    ASSERT_EQ(documents, 2);
    ComPtr<gorvik::IProjectDocument> document;
    ASSERT_EQ(board->GetDocument(1, document.put()), rtl::S_OK);
    // The backslash in "Src\Core.vhd" is turned into '/', relative to the project's folder.
    EXPECT_EQ(Text([&](auto& t) { return document->GetFullPath(t); }), Path("designs/Src/Core.vhd"));
    EXPECT_EQ(Text([&](auto& t) { return document->GetFileName(t); }), "Core.vhd");

    ComPtr<gorvik::IProject> focused;
    ASSERT_EQ(FWorkspace->GetFocusedProject(focused.put()), rtl::S_OK);
    // The board project starts as the focused one, and MakeFocused moves the focus.
    EXPECT_EQ(focused, board);
    ComPtr<gorvik::IProject> cpu = Project("designs/Cpu/Cpu.PrjEmb");
    ASSERT_EQ(cpu->MakeFocused(), rtl::S_OK);
    ASSERT_EQ(FWorkspace->GetFocusedProject(focused.put()), rtl::S_OK);
    EXPECT_EQ(focused, cpu);
    // With no OutputFolder, the output folder is "Project Outputs for Cpu" beside the project
    // file.
    EXPECT_EQ(Text([&](auto& t) { return cpu->GetOutputFolder(0, t); }),
              Path("designs/Cpu/Project Outputs for Cpu"));
    EXPECT_EQ(Text([&](auto& t) { return cpu->GetBuildFolder(t); }), Path("designs/Cpu/Build"));
    EXPECT_FALSE(Project("designs/Other.PrjFpg"));
}

TEST_F(Workspace, EachKindOfProjectAnswersItsOwnInterfaces) {
    ComPtr<gorvik::IProject> board = Project("designs/Board.PrjFpg");
    ComPtr<gorvik::IProject> cpu = Project("designs/Cpu/Cpu.PrjEmb");
    ComPtr<gorvik::IFPGAProject> fpga;
    ComPtr<gorvik::IEmbeddedProject> embedded;
    EXPECT_TRUE(rtl::Supports<gorvik::IFPGAProject>(board, fpga));
    EXPECT_TRUE(rtl::Supports<gorvik::IHDLGeneratorProject>(board));
    EXPECT_FALSE(rtl::Supports<gorvik::IEmbeddedProject>(board));
    EXPECT_TRUE(rtl::Supports<gorvik::IEmbeddedProject>(cpu, embedded));
    EXPECT_FALSE(rtl::Supports<gorvik::IFPGAProject>(cpu));
    EXPECT_FALSE(rtl::Supports<gorvik::IHDLGeneratorProject>(cpu));

    // Configuration names match whatever their case. An unknown configuration gives an empty
    // device name. GetConfiguration answers S_OK with null for it.
    EXPECT_EQ(Text([&](auto& t) { return fpga->GetConfigurationDevice(u"field", t); }), "KL3S400-4FG320C");
    EXPECT_EQ(Text([&](auto& t) { return fpga->GetConfigurationDevice(u"Lab", t); }), "");
    ComPtr<gorvik::IConfiguration> bench;
    ASSERT_EQ(board->GetConfiguration(u"Bench", bench.put()), rtl::S_OK);
    ASSERT_TRUE(bench);
    int32_t constraints = 0;
    ASSERT_EQ(bench->GetConstraintFileCount(constraints), rtl::S_OK);
    ASSERT_EQ(constraints, 1);
    // Constraint files are resolved from the project's folder.
    EXPECT_EQ(Text([&](auto& t) { return bench->GetConstraintFile(0, t); }),
              Path("designs/Bench.Constraint"));
    ComPtr<gorvik::IConfiguration> missing;
    ASSERT_EQ(board->GetConfiguration(u"Lab", missing.put()), rtl::S_OK);
    EXPECT_FALSE(missing);

    EXPECT_EQ(Text([&](auto& t) { return embedded->GetDeviceName(t); }), "KL3S200-4FG320C");
    EXPECT_EQ(Text([&](auto& t) { return embedded->GetTargetDeviceName(t); }), "KL3S200-4FG320C");
    EXPECT_EQ(Text([&](auto& t) { return embedded->GetProcessorName(t); }), "Cpu");
}

TEST_F(Workspace, CompilesAnswerAsTheProjectSaysAndWriteTheirOutputs) {
    ComPtr<gorvik::IProject> board = Project("designs/Board.PrjFpg");
    // Both outputs start at the opposite of the expected value, so the test sees that Compile
    // wrote them.
    rtl::BOOL32 cancelled = rtl::kTrue32, succeeded = rtl::kFalse32;
    ASSERT_EQ(board->Compile(rtl::kTrue32, cancelled, succeeded), rtl::S_OK);
    EXPECT_FALSE(rtl::FromBool32(cancelled));
    EXPECT_TRUE(rtl::FromBool32(succeeded));
    // A successful compile writes the file named by Output1.
    EXPECT_TRUE(fs::exists(Path("designs/Out/Board.Flow")));

    ComPtr<gorvik::IHDLGeneratorProject> generator = board.As<gorvik::IHDLGeneratorProject>();
    rtl::BOOL32 has = rtl::kFalse32;
    ASSERT_EQ(generator->HasHDLGeneration(has), rtl::S_OK);
    EXPECT_TRUE(rtl::FromBool32(has));
    EXPECT_EQ(Text([&](auto& t) { return generator->GetGeneratedFiles(u"Bench", t); }),
              "\"" + Path("designs/Out/Gen one.vhd") + "\";" + Path("designs/Out/Gen2.vhd"));
    ASSERT_EQ(generator->GenerateHDL(u"Configuration=Bench", succeeded), rtl::S_OK);
    EXPECT_TRUE(rtl::FromBool32(succeeded));
    EXPECT_TRUE(fs::exists(Path("designs/Out/Gen one.vhd")));

    // The embedded project's compile fails: nothing is written.
    ComPtr<gorvik::IProject> cpu = Project("designs/Cpu/Cpu.PrjEmb");
    // Result=Failed gives a compile that neither succeeds nor is cancelled. CompileAsp fails too,
    // and writes no output.
    ASSERT_EQ(cpu->Compile(rtl::kFalse32, cancelled, succeeded), rtl::S_OK);
    EXPECT_FALSE(rtl::FromBool32(succeeded));
    EXPECT_FALSE(rtl::FromBool32(cancelled));
    ASSERT_EQ(cpu.As<gorvik::IEmbeddedProject>()->CompileAsp(u"Configuration=Bench", succeeded), rtl::S_OK);
    EXPECT_FALSE(rtl::FromBool32(succeeded));
    EXPECT_FALSE(fs::exists(Path("designs/Cpu/Project Outputs for Cpu/Cpu.VHD")));

    // A project file changed on disk counts from its next refresh.
    std::string changed = kCpuProject;
    // 13 is the length of "Result=Failed", so only that value is replaced.
    changed.replace(changed.find("Result=Failed"), 13, "Result=Cancelled");
    WriteFile(Path("designs/Cpu/Cpu.PrjEmb"), changed);
    rtl::BOOL32 refreshed = rtl::kFalse32;
    // The edited file counts only after Refresh, and then the same compile reports cancelled.
    ASSERT_EQ(cpu->Refresh(refreshed), rtl::S_OK);
    ASSERT_EQ(cpu->Compile(rtl::kFalse32, cancelled, succeeded), rtl::S_OK);
    EXPECT_TRUE(rtl::FromBool32(cancelled));

    // Each call is logged with the project path, its arguments and the result taken from the file.
    EXPECT_THAT(Calls("Project"),
                ElementsAre("Project.Compile(\"" + Path("designs/Board.PrjFpg") + "\", true, Succeeded)",
                            "Project.GenerateHDL(\"" + Path("designs/Board.PrjFpg") +
                                "\", \"Configuration=Bench\", Succeeded)",
                            "Project.Compile(\"" + Path("designs/Cpu/Cpu.PrjEmb") + "\", false, Failed)",
                            "Project.CompileAsp(\"" + Path("designs/Cpu/Cpu.PrjEmb") +
                                "\", \"Configuration=Bench\", Failed)",
                            "Project.Refresh(\"" + Path("designs/Cpu/Cpu.PrjEmb") + "\")",
                            "Project.Compile(\"" + Path("designs/Cpu/Cpu.PrjEmb") + "\", false, Cancelled)"));
}

TEST_F(Workspace, TheToolChainAndDownloaderServeEmbeddedProjects) {
    ComPtr<gorvik::IProject> cpu = Project("designs/Cpu/Cpu.PrjEmb");
    ComPtr<gorvik::IEmbeddedToolchainManager> tools = FWorkspace.As<gorvik::IEmbeddedToolchainManager>();
    ASSERT_TRUE(tools);
    EXPECT_EQ(Text([&](auto& t) { return tools->GetToolchainName(cpu.get(), t); }), "Tools32");
    ComPtr<gorvik::IEmbeddedTool> tool;
    // Before SetProject the tool has no outputs. Once it has the Cpu project, it shows the one
    // [Output1] section.
    ASSERT_EQ(tools->GetTool(3, tool.put()), rtl::S_OK);
    int32_t outputs = -1;
    ASSERT_EQ(tool->GetOutputCount(outputs), rtl::S_OK);
    EXPECT_EQ(outputs, 0); // no project yet
    ASSERT_EQ(tool->SetProject(cpu.get(), 1), rtl::S_OK);
    ASSERT_EQ(tool->GetOutputCount(outputs), rtl::S_OK);
    ASSERT_EQ(outputs, 1);
    ComPtr<gorvik::IEmbeddedToolOutput> output;
    ASSERT_EQ(tool->GetOutput(0, output.put()), rtl::S_OK);
    EXPECT_EQ(Text([&](auto& t) { return output->GetFileName(cpu.get(), t); }),
              Path("designs/Cpu/Build/Cpu.hex"));
    EXPECT_EQ(Text([&](auto& t) { return output->GetKind(t); }), "rom");
    EXPECT_EQ(Text([&](auto& t) { return output->GetMemoryName(t); }), "U2");
    int64_t address = 0;
    ASSERT_EQ(output->GetStartAddress(address), rtl::S_OK);
    // "$1000" is read as hexadecimal, giving 0x1000.
    EXPECT_EQ(address, 0x1000);
    EXPECT_EQ(tool->GetOutput(1, output.put()), rtl::E_UNEXPECTED);

    ComPtr<gorvik::IEmbeddedDownloader> downloader = FWorkspace.As<gorvik::IEmbeddedDownloader>();
    double date = -1;
    ASSERT_EQ(downloader->GetProgramDate(cpu.get(), date), rtl::S_OK);
    // No download has happened yet, so the date is 0. After a successful download it is later than
    // 0.
    EXPECT_EQ(date, 0.0);
    rtl::BOOL32 succeeded = rtl::kFalse32;
    ASSERT_EQ(downloader->DownloadProject(cpu.get(), nullptr, succeeded), rtl::S_OK);
    EXPECT_TRUE(rtl::FromBool32(succeeded));
    ASSERT_EQ(downloader->GetProgramDate(cpu.get(), date), rtl::S_OK);
    EXPECT_GT(date, 0.0);
    // An interface that is not one of the host's projects is refused.
    EXPECT_EQ(downloader->DownloadProject(nullptr, nullptr, succeeded), rtl::E_UNEXPECTED);

    ComPtr<gorvik::IEmbeddedDebugger> debugger = FWorkspace.As<gorvik::IEmbeddedDebugger>();
    // The debugged lists are filled directly. Device names match whatever their case, so "CPU_1"
    // matches "Cpu_1".
    Host().Workspace().DebuggedProjects.push_back(Path("designs/Cpu/Cpu.PrjEmb"));
    Host().Workspace().DebuggedDevices.push_back("Cpu_1");
    rtl::BOOL32 debugging = rtl::kFalse32;
    const std::u16string cpuPath = rtl::Utf8ToUtf16(Path("designs/Cpu/Cpu.PrjEmb"));
    ASSERT_EQ(debugger->IsProjectDebugging(cpuPath, u"CPU_1", 0, debugging), rtl::S_OK);
    EXPECT_TRUE(rtl::FromBool32(debugging));
    ASSERT_EQ(debugger->IsProjectDebugging(cpuPath, u"Cpu_2", 0, debugging), rtl::S_OK);
    EXPECT_FALSE(rtl::FromBool32(debugging));
    // With an empty device name and 1 as the third argument, the project counts as being debugged.
    ASSERT_EQ(debugger->IsProjectDebugging(cpuPath, u"", 1, debugging), rtl::S_OK);
    EXPECT_TRUE(rtl::FromBool32(debugging));
    ASSERT_EQ(debugger->IsDeviceDebugging(u"Cpu_2", debugging), rtl::S_OK);
    EXPECT_FALSE(rtl::FromBool32(debugging));
}

TEST_F(Workspace, MessagesAreFollowedByTheHostsMessageNotification) {
    TTrace trace = MakeTrace();
    ComPtr<TRecordingModule> module(rtl::MakeCounted<TRecordingModule>(trace));
    // The module receives the host's notifications and writes them into trace.
    Host().AddServerModule("Gorvik", module.get());
    ComPtr<gorvik::IMessageList> messages;
    ASSERT_EQ(FWorkspace->GetMessageList(messages.put()), rtl::S_OK);

    // A message added outside an update sends a message notification right away.
    ASSERT_EQ(messages->AddMessage(u"[Locked File]", u"Board.PrjFpg is used by Ann on LAB1.",
                                   u"Veltrane Designer", u"/designs/Board.PrjFpg", u"TorvalBeskin:OpenObject",
                                   u"FileName=/designs/Board.PrjFpg", 73, 0, 0, 0),
              rtl::S_OK);
    ASSERT_EQ(messages->BeginUpdate(), rtl::S_OK);
    ASSERT_EQ(messages->AddMessage(u"ProcessFlowInfo", u"Compiling", u"", u"", u"", u"", 71, 0, 0, 0),
              rtl::S_OK);
    // Updates nest. Messages added inside them, including the host's own Add, are announced
    // together by one notification at the outermost EndUpdate.
    ASSERT_EQ(messages->BeginUpdate(), rtl::S_OK);
    ASSERT_EQ(messages->EndUpdate(), rtl::S_OK);
    Host().Workspace().Messages().Add("Error", "Unknown signal clk", "Compiler", "/designs/Top.vhd");
    ASSERT_EQ(messages->EndUpdate(), rtl::S_OK);
    ASSERT_EQ(messages->BeginUpdate(), rtl::S_OK);
    // An update in which nothing was added sends nothing. An EndUpdate with no BeginUpdate open is
    // refused.
    ASSERT_EQ(messages->EndUpdate(), rtl::S_OK); // nothing added, nothing said
    EXPECT_EQ(messages->EndUpdate(), rtl::E_UNEXPECTED);
    EXPECT_THAT(*trace, ElementsAre("Notification HostMessage 0", "Notification HostMessage 1"));

    int32_t count = 0;
    ASSERT_EQ(messages->GetCount(count), rtl::S_OK);
    ASSERT_EQ(count, 3);
    ComPtr<gorvik::IMessageItem> last;
    ASSERT_EQ(messages->GetItem(count - 1, last.put()), rtl::S_OK);
    EXPECT_EQ(Text([&](auto& t) { return last->GetMessageClass(t); }), "Error");
    EXPECT_EQ(Text([&](auto& t) { return last->GetText(t); }), "Unknown signal clk");
    // GetText2 gives the fourth argument of Add.
    EXPECT_EQ(Text([&](auto& t) { return last->GetText2(t); }), "/designs/Top.vhd");
    EXPECT_EQ(messages->GetItem(count, last.put()), rtl::E_UNEXPECTED);

    // Output lines are printed under "Output:" as they were given.
    ASSERT_EQ(FWorkspace->AddOutputLine(u"+----------+", 0), rtl::S_OK);
    ASSERT_EQ(FWorkspace->AddOutputLine(u"| Summary  |", 0), rtl::S_OK);
    std::ostringstream printed;
    Host().PrintPanels(printed);
    // Each message prints as its class in brackets and its text, followed by the source and path,
    // each after " | " when not empty.
    EXPECT_EQ(printed.str(), "Messages:\n"
                             "  [[Locked File]] Board.PrjFpg is used by Ann on LAB1. | Veltrane Designer | "
                             "/designs/Board.PrjFpg\n"
                             "  [ProcessFlowInfo] Compiling\n"
                             "  [Error] Unknown signal clk | Compiler | /designs/Top.vhd\n"
                             "Output:\n"
                             "  +----------+\n"
                             "  | Summary  |\n"
                             "Status bar: [] [] []\n");
    ASSERT_EQ(messages->Clear(), rtl::S_OK);
    ASSERT_EQ(messages->GetCount(count), rtl::S_OK);
    EXPECT_EQ(count, 0);
}

TEST_F(Workspace, LockOptionsSpecialDocumentsAndTheFreeDocumentsProject) {
    ComPtr<gorvik::IDocumentLockOptions> options;
    ASSERT_EQ(FWorkspace->GetDocumentLockOptions(options.put()), rtl::S_OK);
    // Until the host's options are set, the query answers S_OK with null.
    EXPECT_FALSE(options);
    ComPtr<host::THostDocumentLockOptions> set(new host::THostDocumentLockOptions);
    set->LockingEnabled = true;
    Host().Workspace().SetLockOptions(set);
    ASSERT_EQ(FWorkspace->GetDocumentLockOptions(options.put()), rtl::S_OK);
    ASSERT_TRUE(options);
    rtl::BOOL32 enabled = rtl::kFalse32;
    ASSERT_EQ(options->GetLockingEnabled(enabled), rtl::S_OK);
    EXPECT_TRUE(rtl::FromBool32(enabled));

    Host().Workspace().SuppressedLockMessages.push_back("/designs/Top.vhd");
    rtl::BOOL32 suppressed = rtl::kFalse32;
    // Suppressed paths are matched whatever their case.
    ASSERT_EQ(FWorkspace->IsLockMessageSuppressed(u"/DESIGNS/top.vhd", suppressed), rtl::S_OK);
    EXPECT_TRUE(rtl::FromBool32(suppressed));
    Host().Workspace().SpecialDocuments["PickATask"] = "/help/Tasks.html";
    // Special document names match whatever their case. An unknown name gives an empty path.
    EXPECT_EQ(Text([&](auto& t) { return FWorkspace->GetSpecialDocumentPath(u"pickatask", t); }),
              "/help/Tasks.html");
    EXPECT_EQ(Text([&](auto& t) { return FWorkspace->GetSpecialDocumentPath(u"Other", t); }), "");

    ComPtr<gorvik::IProject> free;
    ASSERT_EQ(FWorkspace->GetFreeDocumentsProject(free.put()), rtl::S_OK);
    ASSERT_TRUE(free);
    // The free documents project has no path and is not an FPGA project.
    EXPECT_EQ(Text([&](auto& t) { return free->GetFullPath(t); }), "");
    EXPECT_FALSE(rtl::Supports<gorvik::IFPGAProject>(free));
    // A document of an open project is not a free document.
    Host().Workspace().AddFreeDocument(Path("designs/Top.SchDoc"));
    Host().Workspace().AddFreeDocument(Path("Loose.vhd"));
    int32_t count = 0;
    ASSERT_EQ(free->GetDocumentCount(count), rtl::S_OK);
    EXPECT_EQ(count, 1);
}

TEST_F(Workspace, ProjectsAreFoundByPathWhateverTheCaseAndSlashes) {
    WriteFile(Path("later/Late.PrjFpg"), kBoardProject);
    // A project opened later joins the workspace, which brings the count to 3.
    host::THostProject& late = Host().Workspace().OpenProject(Path("later/Late.PrjFpg"));
    std::string backslashed = Path("designs/Board.PrjFpg");
    std::replace(backslashed.begin(), backslashed.end(), '/', '\\');
    struct TCase {
        std::string Asked;
        std::string Found; // the full path of the project found; empty: none
    };
    // Case and backslashes do not matter. A name cut short, or the same file name in another
    // folder, finds nothing.
    const TCase cases[] = {
        {Path("designs/Board.PrjFpg"), Path("designs/Board.PrjFpg")},
        {Path("designs/BOARD.prjfpg"), Path("designs/Board.PrjFpg")},
        {backslashed, Path("designs/Board.PrjFpg")},
        {Path("designs/Cpu/Cpu.PrjEmb"), Path("designs/Cpu/Cpu.PrjEmb")},
        {Path("LATER/late.PrjFpg"), Path("later/Late.PrjFpg")},
        {Path("designs/Board.PrjFp"), ""},
        {Path("designs/Cpu.PrjEmb"), ""},
    };
    for (const TCase& c : cases) {
        host::THostProject* found = Host().Workspace().FindProject(c.Asked);
        EXPECT_EQ(found ? found->FullPath() : "", c.Found) << c.Asked;
    }
    // Opening a path that is already open, in another case, returns the same project instead of a
    // second one.
    EXPECT_EQ(&Host().Workspace().OpenProject(Path("Later/LATE.PrjFpg")), &late) << "an open project is kept";
    int32_t count = 0;
    ASSERT_EQ(FWorkspace->GetProjectCount(count), rtl::S_OK);
    EXPECT_EQ(count, 3);
}

// A refresh reads the file again whenever it was written since, also by a tool that keeps its
// size and date (cp -p, rsync -t, an editor that puts the date back), in place or by a rename.
TEST_F(Workspace, RefreshingConfigurationsReadsTheProjectFileWhenItChanged) {
    // Every case rewrites its own project file and expects the refresh to read it again. Each case
    // keeps some of the size, date and file identity unchanged.
    struct TCase {
        const char* Name;
        const char* Device; // replaces KL3S200-4FG320C in the file
        bool NewDate;
        bool ByRename;      // written beside it and renamed over it
        const char* Answer; // the device of the Bench configuration after the refresh
    };
    const TCase cases[] = {
        {"same size and date", "KL3S300-4FG320C", false, false, "KL3S300-4FG320C"},
        {"same size and date, by a rename", "KL3S300-4FG320C", false, true, "KL3S300-4FG320C"},
        {"same size, new date", "KL3S300-4FG320C", true, false, "KL3S300-4FG320C"},
        {"other size, same date", "KL3S1000-4FG320C", false, false, "KL3S1000-4FG320C"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case gets its own file under bench, so the cases do not see each other's changes.
        const std::string file = Path(std::string("bench/") + c.Name + ".PrjFpg");
        WriteFile(file, kBoardProject);
        ComPtr<gorvik::IFPGAProject> project(&Host().Workspace().OpenProject(file));
        const auto date = fs::last_write_time(file);
        std::string text = kBoardProject;
        // 15 is the length of "KL3S200-4FG320C". Same-length devices keep the file's size the
        // same.
        text.replace(text.find("KL3S200-4FG320C"), 15, c.Device);
        const std::string written = c.ByRename ? file + ".new" : file;
        // This makes the rewrite's change time later even when the size and date are put back.
        AfterTheLastChangeOf(file);
        WriteFile(written, text);
        // The modification date is set back to the old one, or to one second after it.
        fs::last_write_time(written, c.NewDate ? date + std::chrono::seconds(1) : date);
        // The rename replaces the file with a different one at the same path.
        if (c.ByRename)
            fs::rename(written, file);
        ASSERT_EQ(project->RefreshConfigurations(), rtl::S_OK);
        EXPECT_EQ(Text([&](auto& t) { return project->GetConfigurationDevice(u"Bench", t); }), c.Answer);
        // A second refresh keeps the same answer. 4 cases × 2 refreshes gives the 8 recorded
        // calls.
        ASSERT_EQ(project->RefreshConfigurations(), rtl::S_OK);
        EXPECT_EQ(Text([&](auto& t) { return project->GetConfigurationDevice(u"Bench", t); }), c.Answer);
    }
    EXPECT_EQ(Calls("Project", "RefreshConfigurations").size(), 8u) << "every refresh is recorded";

    ComPtr<gorvik::IFPGAProject> board(&Host().Workspace().OpenProject(Path("designs/Board.PrjFpg")));
    fs::remove(Path("designs/Board.PrjFpg"));
    // Once the file is removed, refreshing is refused.
    EXPECT_EQ(board->RefreshConfigurations(), rtl::E_UNEXPECTED) << "a file that went is an error";
}

// Records each document event the host sends with the file of its document.
class TDocumentEventSink : public rtl::Implements<rtl::TInterfacedObject, gorvik::INotificationHandler> {
public:
    explicit TDocumentEventSink(TTrace trace) : FTrace(std::move(trace)) {}
    rtl::HRESULT HandleNotification(rtl::IInterface* notification) override {
        ComPtr<gorvik::IDocumentNotification> event;
        // Notifications that are not document events are ignored but still answered S_OK.
        if (!rtl::Supports<gorvik::IDocumentNotification>(notification, event))
            return rtl::S_OK;
        int32_t code = 0;
        ComPtr<gorvik::IServerDocument> document;
        std::u16string file;
        EXPECT_EQ(event->GetCode(code), rtl::S_OK);
        EXPECT_EQ(event->GetDocument(document.put()), rtl::S_OK);
        if (document) {
            EXPECT_EQ(document->GetFileName(file), rtl::S_OK);
        }
        // Only the file name is recorded, and it is empty when the event has no document.
        FTrace->push_back("Document " + std::to_string(code) + " " + rtl::ExtractFileName(rtl::Utf16ToUtf8(file)));
        return rtl::S_OK;
    }

private:
    TTrace FTrace;
};

// Another program writes a project's file while the host runs: the next idle pass reads it again
// and tells the servers that the project changed, and that its configurations are to be re-bound
// when they changed; a file that cannot be read leaves its project as it was and says so.
TEST_F(Workspace, AnIdlePassTellsTheServersOfAProjectFileAnotherProgramWrote) {
    TTrace trace = MakeTrace();
    ComPtr<gorvik::INotificationHandler> sink(rtl::MakeCounted<TDocumentEventSink>(trace));
    Host().RegisterNotificationHandler(sink.get());
    const std::string file = Path("designs/Board.PrjFpg");
    ComPtr<gorvik::IFPGAProject> board(Project("designs/Board.PrjFpg").As<gorvik::IFPGAProject>());
    ASSERT_TRUE(board);
    const auto device = [&] { return Text([&](auto& t) { return board->GetConfigurationDevice(u"Bench", t); }); };
    const auto output = [&] { return Text([&](auto& t) { return board->GetOutputFolder(0, t); }); };
    const auto rewrite = [&](const std::string& from, const std::string& to) {
        std::string text = kBoardProject;
        // Every rewrite starts from kBoardProject, so it also undoes the previous case's change.
        text.replace(text.find(from), from.size(), to);
        WriteFile(file, text);
    };
    struct TCase {
        const char* Name;
        std::function<void()> Change;
        std::vector<std::string> Told;
        const char* Device;
        const char* Output;
    };
    // A changed output folder gives only event 6. A changed device adds event 9. A file that is
    // gone, or cannot be read, gives nothing.
    const TCase cases[] = {
        {"untouched", [] {}, {}, "KL3S200-4FG320C", "designs/Out"},
        {"another output folder",
         [&] { rewrite("OutputFolder=Out", "OutputFolder=Other"); },
         {"Document 6 Board.PrjFpg"},
         "KL3S200-4FG320C",
         "designs/Other"},
        {"another device",
         [&] { rewrite("Device=KL3S200-4FG320C", "Device=KC2C64-VQ44"); },
         {"Document 6 Board.PrjFpg", "Document 9 Board.PrjFpg"},
         "KC2C64-VQ44",
         "designs/Out"},
        {"read by a refresh before the pass",
         [&] {
             rewrite("Device=KL3S200-4FG320C", "Device=KL3S400-4FG320C");
             // A refresh has already read the file, and the idle pass still tells the servers
             // about the change.
             EXPECT_EQ(board->RefreshConfigurations(), rtl::S_OK);
         },
         {"Document 6 Board.PrjFpg", "Document 9 Board.PrjFpg"},
         "KL3S400-4FG320C",
         "designs/Out"},
        {"another device of the same size, the date kept",
         [&] {
             // kBoardProject puts KL3S200 back with the same size and the old date. Only the
             // change time shows the rewrite.
             const auto date = fs::last_write_time(file);
             AfterTheLastChangeOf(file);
             WriteFile(file, kBoardProject);
             fs::last_write_time(file, date);
         },
         {"Document 6 Board.PrjFpg", "Document 9 Board.PrjFpg"},
         "KL3S200-4FG320C",
         "designs/Out"},
        {"gone for now", [&] { fs::rename(file, file + ".moved"); }, {}, "KL3S200-4FG320C", "designs/Out"},
        {"back as it was, read again",
         [&] {
             // The moved file returns under a later change time. Its content equals the last one
             // read, so only the project event comes.
             AfterTheLastChangeOf(file + ".moved");
             fs::rename(file + ".moved", file);
         },
         {"Document 6 Board.PrjFpg"},
         "KL3S200-4FG320C",
         "designs/Out"},
        {"unreadable",
         [&] { rewrite("[HDL]", "[Download]\r\nResult=Perhaps\r\n[HDL]"); },
         {},
         "KL3S200-4FG320C",
         "designs/Out"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        c.Change();
        // Each case runs one pass and checks what it told. A second pass must tell nothing, so
        // each change is reported once.
        Host().IdlePass();
        EXPECT_EQ(*trace, c.Told);
        EXPECT_EQ(device(), c.Device);
        EXPECT_EQ(output(), Path(c.Output));
        trace->clear();
        Host().IdlePass();
        EXPECT_THAT(*trace, ::testing::IsEmpty()) << "told once";
    }
    std::ostringstream printed;
    Host().Workspace().PrintMessages(printed);
    EXPECT_NE(printed.str().find("[Error] " + file + ": \"Perhaps\" is not a build result (Succeeded, Failed, "
                                 "Cancelled); the project stays as it was read before | " + file),
              std::string::npos)
        << printed.str();
    // The handler is unregistered before sink is released.
    Host().UnregisterNotificationHandler(sink.get());
}

TEST_F(Workspace, TheToolTakesItsProjectWhetherOrNotTheLogRecords) {
    ComPtr<gorvik::IProject> cpu = Project("designs/Cpu/Cpu.PrjEmb");
    ComPtr<gorvik::IEmbeddedTool> tool;
    ASSERT_EQ(FWorkspace.As<gorvik::IEmbeddedToolchainManager>()->GetTool(2, tool.put()), rtl::S_OK);
    // With recording off, SetProject still takes the project. Only the log entry is missing.
    Host().Log().SetRecording(false);
    ASSERT_EQ(tool->SetProject(cpu.get(), 1), rtl::S_OK);
    int32_t outputs = -1;
    ASSERT_EQ(tool->GetOutputCount(outputs), rtl::S_OK);
    EXPECT_EQ(outputs, 1);
    EXPECT_TRUE(Calls("EmbeddedTool", "SetProject").empty());
    Host().Log().SetRecording(true);
    // A null project clears the tool's outputs.
    ASSERT_EQ(tool->SetProject(nullptr, 0), rtl::S_OK);
    ASSERT_EQ(tool->GetOutputCount(outputs), rtl::S_OK);
    EXPECT_EQ(outputs, 0);
    EXPECT_EQ(Calls("EmbeddedTool", "SetProject").size(), 1u);
}

TEST_F(Workspace, AProjectFileThatCannotBeReadIsNamed) {
    WriteFile(Path("broken/Bad.PrjFpg"), "[Compile]\r\nResult=Perhaps\r\n");
    host::THostSettings settings;
    settings.WorkspaceFolder = Path("broken");
    // The workspace reference is dropped before the host is made again.
    FWorkspace.reset();
    try {
        // The bad result makes MakeHost throw an rtl::Exception naming both the file and the
        // value.
        MakeHost(settings);
        FAIL() << "a project with a wrong result was read";
    } catch (const rtl::Exception& error) {
        EXPECT_NE(error.Message.find("Bad.PrjFpg"), std::string::npos) << error.Message;
        EXPECT_NE(error.Message.find("Perhaps"), std::string::npos) << error.Message;
    }
    settings.WorkspaceFolder = Path("nowhere");
    // A workspace folder that does not exist also throws.
    EXPECT_THROW(MakeHost(settings), rtl::Exception);
}

} // namespace
} // namespace hosttest
