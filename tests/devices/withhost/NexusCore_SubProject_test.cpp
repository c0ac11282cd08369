// Re-pointing a core's component to another sub-project on its schematic sheet, through the
// schematic editor's server.
#include "NexusCore_TestSupport.h"

#include "common/HostFakes.h"

#include <gmock/gmock.h>

namespace s2test {
namespace {

using ::testing::ElementsAre;

class TComponent : public rtl::Implements<rtl::TInterfacedObject, gorvik::ISchematicComponent> {
public:
    explicit TComponent(std::string id) : Id(std::move(id)) {}
    HRESULT GetUniqueId(std::u16string& id) override {
        id = Wide(Id);
        return rtl::S_OK;
    }
    HRESULT SetSubProjectPath(const std::u16string& path) override {
        SubProjectPaths.push_back(Utf8(path));
        return rtl::S_OK;
    }
    std::string Id;
    std::vector<std::string> SubProjectPaths;
};

// Walks the sheet's components; records what it was set to.
class TIterator : public rtl::Implements<rtl::TInterfacedObject, gorvik::ISchematicIterator> {
public:
    explicit TIterator(std::vector<ComPtr<TComponent>> components, std::vector<std::string>& calls)
        : FComponents(std::move(components)), FCalls(calls) {}
    HRESULT SetScope(int32_t scope) override {
        FCalls.push_back("SetScope " + std::to_string(scope));
        return rtl::S_OK;
    }
    HRESULT SetFilter(uint64_t kinds) override {
        FCalls.push_back("SetFilter " + std::to_string(kinds));
        return rtl::S_OK;
    }
    HRESULT First(rtl::IInterface** object) override {
        FNext = 0;
        return Next(object);
    }
    HRESULT Next(rtl::IInterface** object) override {
        *object = nullptr;
        if (FNext < FComponents.size())
            *object = ComPtr<gorvik::ISchematicComponent>(FComponents[FNext++]).detach();
        return rtl::S_OK;
    }

private:
    std::vector<ComPtr<TComponent>> FComponents;
    std::vector<std::string>& FCalls;
    size_t FNext = 0;
};

class TSheet : public rtl::Implements<rtl::TInterfacedObject, gorvik::ISchematicDocument> {
public:
    HRESULT CreateIterator(gorvik::ISchematicIterator** iterator) override {
        Calls.push_back("CreateIterator");
        *iterator = ComPtr<gorvik::ISchematicIterator>(new TIterator(Components, Calls)).detach();
        return rtl::S_OK;
    }
    HRESULT DestroyIterator(gorvik::ISchematicIterator*) override {
        Calls.push_back("DestroyIterator");
        return rtl::S_OK;
    }
    std::vector<ComPtr<TComponent>> Components;
    std::vector<std::string> Calls;
};

class TSchematicServer : public rtl::Implements<gorvik::hostfakes::TFakeServerModule, gorvik::ISchematicServer> {
public:
    HRESULT GetSchematicDocument(const std::u16string& path, gorvik::ISchematicDocument** document) override {
        *document = Utf8(path) == SheetPath ? ComPtr<gorvik::ISchematicDocument>(Sheet).detach() : nullptr;
        return rtl::S_OK;
    }
    std::string SheetPath;
    ComPtr<TSheet> Sheet;
};

class SubProjectPath : public NexusCoreTest {
protected:
    SubProjectPath() {
        OpenBoard();
        SheetPath = Designs + "/Board/Top.SchDoc";
        // The sheet is open in the host before the schematic server is asked for it.
        Document = Host->Documents().Open("SCH", SheetPath);
        Server = ComPtr<TSchematicServer>(new TSchematicServer());
        Server->SheetPath = SheetPath;
        Server->Sheet = ComPtr<TSheet>(new TSheet());
        Other = ComPtr<TComponent>(new TComponent("ZZZZ"));
        Target = ComPtr<TComponent>(new TComponent("ABCD"));
        Server->Sheet->Components = {Other, Target};
        Host->AddServerModule("SCH", Server.get());
    }
    rtl::ComPtr<gorvik::INexusCore> ComponentCore(const std::string& id) {
        return Core(BoardCore("DocumentName=Top.SchDoc|ComponentUniqueID=" + id + "|SubProjectPath=" + SoftPath()));
    }
    bool Modified() {
        BOOL32 modified = 0;
        rtl::CheckResult(Document->GetModified(modified));
        return rtl::FromBool32(modified);
    }

    std::string SheetPath;
    ComPtr<gorvik::IServerDocument> Document;
    ComPtr<TSchematicServer> Server;
    ComPtr<TComponent> Other, Target;
};

TEST_F(SubProjectPath, TheComponentGetsThePathRelativeToTheProject) {
    WriteWholeFile(Designs + "/Soft2/Soft2.PrjEmb", kSoftProject);
    auto core = ComponentCore("abcd");
    ASSERT_TRUE(Document);
    ASSERT_EQ(core->SetSubProjectPath(u"../Soft2/Soft2.PrjEmb"), rtl::S_OK) << LastError();
    EXPECT_THAT(Target->SubProjectPaths, ElementsAre("../Soft2/Soft2.PrjEmb"));
    EXPECT_TRUE(Other->SubProjectPaths.empty());
    EXPECT_TRUE(Modified());
    EXPECT_THAT(Server->Sheet->Calls,
                ElementsAre("CreateIterator", "SetScope 0", "SetFilter 16777216", "DestroyIterator"));
    EXPECT_THAT(HostCalls("Project", "Refresh"), ElementsAre("Project.Refresh(\"" + BoardPath() + "\")"));
    EXPECT_EQ(core.As<gorvik::INexusCore_Internal>()->GetSubProjectPath(), SoftPath())
        << "the core follows only after the next compile";
}

TEST_F(SubProjectPath, TheSamePathOrAnUnknownComponentChangesNothing) {
    auto core = ComponentCore("ABCD");
    ASSERT_EQ(core->SetSubProjectPath(Wide(rtl::UpperCase(SoftPath()))), rtl::S_OK);
    EXPECT_TRUE(Server->Sheet->Calls.empty()) << "the same path in other letter case";

    WriteWholeFile(Designs + "/Soft2/Soft2.PrjEmb", kSoftProject);
    auto stranger = ComponentCore("NONE");
    ASSERT_EQ(stranger->SetSubProjectPath(Wide(Designs + "/Soft2/Soft2.PrjEmb")), rtl::S_OK);
    EXPECT_TRUE(Target->SubProjectPaths.empty());
    EXPECT_FALSE(Modified());
    EXPECT_TRUE(HostCalls("Project", "Refresh").empty());
    EXPECT_THAT(Server->Sheet->Calls, ElementsAre("CreateIterator", "SetScope 0", "SetFilter 16777216",
                                                  "DestroyIterator"))
        << "the iterator goes back also when nothing matched";
}

TEST_F(SubProjectPath, ARelativePathFoundNowhereClearsTheComponentsSubProject) {
    auto core = ComponentCore("ABCD");
    ASSERT_EQ(core->SetSubProjectPath(u"../Gone/Gone.PrjEmb"), rtl::S_OK) << LastError();
    EXPECT_THAT(Target->SubProjectPaths, ElementsAre(""));
    EXPECT_TRUE(Other->SubProjectPaths.empty());
    EXPECT_TRUE(Modified());
    EXPECT_THAT(HostCalls("Project", "Refresh"), ElementsAre("Project.Refresh(\"" + BoardPath() + "\")"));
    EXPECT_EQ(core.As<gorvik::INexusCore_Internal>()->GetSubProjectPath(), SoftPath());

    // A core without a sub-project has nothing to clear.
    Server->Sheet->Calls.clear();
    auto bare = Core(BoardCore("DocumentName=Top.SchDoc|ComponentUniqueID=ABCD"));
    ASSERT_EQ(bare->SetSubProjectPath(u"../Gone/Gone.PrjEmb"), rtl::S_OK) << LastError();
    EXPECT_TRUE(Server->Sheet->Calls.empty());
    EXPECT_THAT(Target->SubProjectPaths, ElementsAre(""));
}

} // namespace
} // namespace s2test
