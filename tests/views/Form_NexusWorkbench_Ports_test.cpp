// A Devices view's shown ports: the view parameters, the port groups and the choices of the host
// command "VisiblePorts", the switch between the virtual port and the live ports, and saving the
// choice as a configuration; also what a port id or description that would break a parameter text,
// or a configuration name that would break a file name or an options key, does.
#include "Form_NexusWorkbench_ContextTestSupport.h"

#include "RTL/RT_Parameters.h"
#include "os/MessageBox.h"
#include "views/Form_NexusWorkbench_Internal.h"
#include "rtl/Classes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace nexusform_test {
namespace {

// Workspace order: the virtual port (no description), one live port, two live ports of one id, a
// stored port.
class ShownPorts : public NexusFormTest {
protected:
    // The workspace holds five ports in this order. The two USB2 ports share an id and a
    // description, so the choices show them as one group, "Bench B [2 ports]". The virtual port
    // has no description. OLD1 is a stored port: it is shown under ALL but is never offered as a
    // choice. Live mode is set again here, so every test starts in live mode.
    ShownPorts() {
        Virtual = AddPort("VIRTUALPORT", gorvik::kPortKindVirtual);
        Usb1 = AddPort("USB1", gorvik::kPortKindLive, "Bench A");
        Usb2a = AddPort("USB2", gorvik::kPortKindLive, "Bench B");
        Usb2b = AddPort("USB2", gorvik::kPortKindLive, "Bench B");
        Stored = AddPort("OLD1", gorvik::kPortKindStored, "Old Bench");
        Workspace->Preferences->Live = true;
    }

    // What one state query returned. Enabled comes from the enabled flag, Items from the comma
    // list under _ListItems_, and Value from _Value_. Buffer holds the raw text up to its first
    // NUL.
    struct TChoiceState {
        bool Enabled = false;
        std::vector<std::string> Items;
        std::string Value;
        std::string Buffer;
    };
    // The state query as the host asks it, in a buffer of `size` characters.
    TChoiceState QueryState(int32_t size = 512) {
        // The buffer is zero-filled, so the text reads as empty when the form writes nothing.
        std::vector<char> buffer(static_cast<size_t>(size), '\0');
        // Enabled starts true so that the test sees whether the form clears it. The other flags
        // and the caption must be passed, but no test checks them.
        BOOL32 enabled = rtl::kTrue32, flag2 = rtl::kFalse32, flag3 = rtl::kTrue32;
        char caption[64] = {};
        uint8_t flag5 = 0;
        Form->GetVisiblePortsState(buffer.data(), size, enabled, flag2, flag3, caption, sizeof caption, flag5);
        TChoiceState state;
        state.Enabled = enabled != rtl::kFalse32;
        // The strnlen is bounded by the buffer size, so a text without a terminator is cut off
        // rather than read past the end.
        state.Buffer.assign(buffer.data(), strnlen(buffer.data(), buffer.size()));
        std::string items;
        gorvik::FindParameterValueStr(state.Buffer, "_ListItems_", items);
        rtl::TStringList list;
        // The comma text splits the quoted list: "\"All Connected Devices\",\"Bench A\"" gives two
        // items.
        list.SetCommaText(items);
        for (int i = 0; i < list.GetCount(); ++i)
            state.Items.push_back(list.Get(i));
        gorvik::FindParameterValueStr(state.Buffer, "_Value_", state.Value);
        return state;
    }

    // These ports are kept by name so that tests can rebuild Workspace->Ports from them in another
    // order.
    ComPtr<TPortDouble> Virtual, Usb1, Usb2a, Usb2b, Stored;
};

// ---- View parameters -------------------------------------------------------------------------------

struct TParametersCase {
    // Given is the parameter text applied to the view, Shown the expected port ids, and Parameters
    // the text the view then reports.
    const char* Given;
    const char* Shown; // the ids of the shown ports
    const char* Parameters; // what the view gives back
};

// Case and description are kept as given. A text without a description reports its id as the
// description, so "PortID=all" gives "Description=all". An id that no port carries shows no ports
// but keeps its parameters.
const TParametersCase kParametersCases[] = {
    {"PortID=ALL|Description=All Connected Devices", "USB1 USB2 USB2 OLD1",
     "PortID=ALL|Description=All Connected Devices"},
    {"PortID=all", "USB1 USB2 USB2 OLD1", "PortID=all|Description=all"},
    {"PortID=VIRTUALPORT|Description=Virtual Device List", "VIRTUALPORT",
     "PortID=VIRTUALPORT|Description=Virtual Device List"},
    {"PortID=virtualport|Description=Virtual Device List", "VIRTUALPORT",
     "PortID=virtualport|Description=Virtual Device List"},
    {"PortID=USB2|Description=Bench B", "USB2 USB2", "PortID=USB2|Description=Bench B"},
    {"PortID=GONE|Description=Gone Bench", "", "PortID=GONE|Description=Gone Bench"},
};

TEST_F(ShownPorts, TheParametersChooseTheShownPorts) {
    for (const auto& c : kParametersCases) {
        SCOPED_TRACE(c.Given);
        // Each case starts from OLD1, a choice that is none of the given ones, so a case whose
        // text was ignored would still report OLD1 and fail.
        Show("PortID=OLD1");
        Show(c.Given);
        EXPECT_EQ(ShownIds(), c.Shown);
        EXPECT_EQ(Parameters(), c.Parameters);
    }
}

TEST_F(ShownPorts, AViewNeverGivenAChoiceAnswersAllConnectedDevices) {
    EXPECT_EQ(Parameters(), "PortID=ALL|Description=All Connected Devices");
    // A text without PortID leaves the default choice in place.
    Show("Description=Only a description");
    EXPECT_EQ(Parameters(), "PortID=ALL|Description=All Connected Devices");
}

TEST_F(ShownPorts, TheSameIdInAnotherCaseKeepsTheChoice) {
    Show("PortID=USB2|Description=Bench B");
    // "usb2" matches the current choice when case is ignored. The first id's case and its
    // description stay, and the new description is dropped.
    Show("PortID=usb2|Description=Another");
    EXPECT_EQ(Parameters(), "PortID=USB2|Description=Bench B");
    EXPECT_EQ(ShownIds(), "USB2 USB2");
}

// A port id that a parameter text cannot carry unchanged would show another port.
TEST_F(ShownPorts, APortIdThatBreaksAParameterTextIsNotApplied) {
    // A port with the id "USB" exists, so if "USB|9" were cut at the bar it would show this port
    // instead of none.
    AddPort("USB", gorvik::kPortKindLive, "Short");
    Show("PortID=USB1|Description=Bench A");
    Inside(*Form).ShowPortChoice("USB|9", "Split");
    EXPECT_EQ(ShownIds(), "USB1");
    EXPECT_EQ(Parameters(), "PortID=USB1|Description=Bench A");
    // A line break in the id is refused in the same way as a bar, and USB1 stays shown.
    Show("PortID=USB\n9|Description=Two lines");
    EXPECT_EQ(ShownIds(), "USB1");
    EXPECT_EQ(Parameters(), "PortID=USB1|Description=Bench A");
}

TEST_F(ShownPorts, ADescriptionLosesWhatWouldBreakTheParameterText) {
    Inside(*Form).ShowPortChoice("USB1", "Bench|A\r\nleft");
    // The bar, the carriage return and the line feed each become a blank, so "\r\n" leaves two
    // blanks between "A" and "left".
    EXPECT_EQ(Parameters(), "PortID=USB1|Description=Bench A  left");
    EXPECT_EQ(ShownIds(), "USB1");
}

// ---- Following live mode ---------------------------------------------------------------------------

struct TLiveCase {
    // Shown is the choice before the switch, Live the live mode set next, and After the parameters
    // expected afterwards.
    const char* Shown;
    bool Live;
    const char* After;
};

// When not live, any live choice moves to the virtual port. When live, a virtual choice moves to
// ALL. Every other pairing keeps its choice, and the case of the text is kept as given.
const TLiveCase kLiveCases[] = {
    {"PortID=ALL|Description=All Connected Devices", false, "PortID=VIRTUALPORT|Description=Virtual Device List"},
    {"PortID=USB1|Description=Bench A", false, "PortID=VIRTUALPORT|Description=Virtual Device List"},
    {"PortID=VIRTUALPORT|Description=Virtual Device List", true, "PortID=ALL|Description=All Connected Devices"},
    {"PortID=USB1|Description=Bench A", true, "PortID=USB1|Description=Bench A"},
    {"PortID=ALL|Description=All Connected Devices", true, "PortID=ALL|Description=All Connected Devices"},
    {"PortID=VIRTUALPORT|Description=Virtual Device List", false, "PortID=VIRTUALPORT|Description=Virtual Device List"},
    // The virtual port's id compares ignoring case here too.
    {"PortID=virtualport|Description=Virtual Device List", true, "PortID=ALL|Description=All Connected Devices"},
    {"PortID=VirtualPort|Description=Virtual Device List", false, "PortID=VirtualPort|Description=Virtual Device List"},
};

TEST_F(ShownPorts, TheChoiceFollowsLiveMode) {
    for (const auto& c : kLiveCases) {
        SCOPED_TRACE(std::string(c.Shown) + (c.Live ? " live" : " not live"));
        Show("PortID=OLD1");
        Show(c.Shown);
        Workspace->Preferences->Live = c.Live;
        // The resync is called directly, with no notification from the workspace.
        Inside(*Form).SyncPortChoiceWithLive();
        EXPECT_EQ(Parameters(), c.After);
    }
}

// ---- Groups and the "VisiblePorts" command ---------------------------------------------------------

TEST_F(ShownPorts, TheChoicesAreTheLivePortsThenTheVirtualPort) {
    Show("PortID=ALL|Description=All Connected Devices");
    const auto state = QueryState();
    EXPECT_TRUE(state.Enabled);
    // The order is All, the live groups in workspace order, and then the virtual port. The stored
    // port is left out, and two ports under one id are one item with their count.
    EXPECT_EQ(state.Items, (std::vector<std::string>{"All Connected Devices", "Bench A", "Bench B [2 ports]",
                                                     "Virtual Device List"}));
    EXPECT_EQ(state.Value, "All Connected Devices");
    // A default group has no caption.
    EXPECT_EQ(Inside(*Form).GetPortGroupCaption(gorvik::TNexusPortGroup{}), "");
}

TEST_F(ShownPorts, AChoiceNoPortCarriesAnyMoreStaysSelectable) {
    Show("PortID=GONE|Description=Gone Bench");
    const auto state = QueryState();
    // An id that no port carries still gets an item: its description is added last and is also the
    // value.
    EXPECT_EQ(state.Items.back(), "Gone Bench");
    EXPECT_EQ(state.Value, "Gone Bench");
}

TEST_F(ShownPorts, WithOnlyTheVirtualPortTheChoicesAreAllAndTheVirtualPort) {
    // The workspace is left with only the virtual port, so there are no live groups to offer.
    Ports = {Virtual};
    Workspace->Ports = {Virtual};
    Workspace->Preferences->Live = false;
    Show("PortID=VIRTUALPORT|Description=Virtual Device List");
    EXPECT_EQ(QueryState().Items, (std::vector<std::string>{"All Connected Devices", "Virtual Device List"}));
}

TEST_F(ShownPorts, TheCommandIsDisabledWhileAFlowRuns) {
    Show("PortID=ALL|Description=All Connected Devices");
    // Busy stands for a running flow: the command's enabled flag follows it both ways.
    Workspace->Busy = true;
    EXPECT_FALSE(QueryState().Enabled);
    Workspace->Busy = false;
    EXPECT_TRUE(QueryState().Enabled);
}

// Ports come and go with the rows: a group lives while some port carries its id.
TEST_F(ShownPorts, GroupsFollowTheWorkspacePorts) {
    Show("PortID=ALL|Description=All Connected Devices");
    // With USB1 removed, Bench A disappears, and Bench B now holds one port, so it has no count.
    Workspace->Ports = {Virtual, Usb2a};
    Inside(*Form).RebuildPortPanels();
    EXPECT_EQ(QueryState().Items,
              (std::vector<std::string>{"All Connected Devices", "Bench B", "Virtual Device List"}));
    // USB1 comes back at the end of the workspace, so Bench A is now listed after Bench B.
    Workspace->Ports.emplace_back(Usb1.get());
    Inside(*Form).RebuildPortPanels();
    EXPECT_EQ(QueryState().Items,
              (std::vector<std::string>{"All Connected Devices", "Bench B", "Bench A", "Virtual Device List"}));
}

TEST_F(ShownPorts, PortsWhoseTextsWouldBreakTheListAreKeptOutOrMended) {
    // An id holding a bar is kept out of the list. A description holding a bar is mended to "Bench
    // C", and that caption still leads to its port.
    AddPort("USB|9", gorvik::kPortKindLive, "Split");
    AddPort("USB3", gorvik::kPortKindLive, "Bench|C");
    Show("PortID=ALL|Description=All Connected Devices");
    const auto state = QueryState();
    EXPECT_EQ(state.Items, (std::vector<std::string>{"All Connected Devices", "Bench A", "Bench B [2 ports]",
                                                     "Bench C", "Virtual Device List"}));
    Form->SetVisiblePort("_Value_=Bench C");
    EXPECT_EQ(ShownIds(), "USB3");
}

// A buffer too small for every choice gets whole choices from the front, and nothing beyond it.
TEST_F(ShownPorts, TheChoicesNeverRunPastTheCallersBuffer) {
    Show("PortID=ALL|Description=All Connected Devices");
    const std::string all = QueryState().Buffer;
    // Sizes go from one character up to one past the full text with its terminator.
    for (int32_t size = 1; size <= static_cast<int32_t>(all.size()) + 1; ++size) {
        SCOPED_TRACE(size);
        // There are 16 guard bytes after the stated size, filled with '#', so a write past the
        // size shows up. Byte 0 is NUL so that a buffer the form leaves untouched reads as empty.
        std::vector<char> buffer(static_cast<size_t>(size) + 16, '#');
        buffer[0] = '\0';
        BOOL32 enabled = rtl::kTrue32, flag2 = rtl::kFalse32, flag3 = rtl::kTrue32;
        char caption[8] = {};
        uint8_t flag5 = 0;
        Form->GetVisiblePortsState(buffer.data(), size, enabled, flag2, flag3, caption, sizeof caption, flag5);
        for (size_t i = static_cast<size_t>(size); i < buffer.size(); ++i)
            ASSERT_EQ(buffer[i], '#') << "written past the buffer at " << i;
        const std::string text(buffer.data(), strnlen(buffer.data(), static_cast<size_t>(size)));
        std::string items;
        // A buffer too small for even the _ListItems_ key holds no list, and there is nothing to
        // check.
        if (!gorvik::FindParameterValueStr(text, "_ListItems_", items))
            continue;
        rtl::TStringList list;
        list.SetCommaText(items);
        const std::vector<std::string> full = {"All Connected Devices", "Bench A", "Bench B [2 ports]",
                                               "Virtual Device List"};
        // Whatever fits must be a prefix of the full choices, with no item cut in half.
        ASSERT_LE(list.GetCount(), static_cast<int>(full.size()));
        for (int i = 0; i < list.GetCount(); ++i)
            EXPECT_EQ(list.Get(i), full[static_cast<size_t>(i)]);
    }
    // Room for two choices and the value.
    const std::string two = "_ListItems_=\"All Connected Devices\",\"Bench A\"|_Value_=All Connected Devices";
    // The size is this text's length plus one for the terminator, so exactly two items and the
    // value fit.
    const auto state = QueryState(static_cast<int32_t>(two.size()) + 1);
    EXPECT_EQ(state.Items, (std::vector<std::string>{"All Connected Devices", "Bench A"}));
    EXPECT_EQ(state.Value, "All Connected Devices");
}

struct TChooseCase {
    const char* Value;
    // Parameters and Live are the expected state after the choice. Shown is the expected port ids.
    const char* Parameters; // afterwards
    const char* Shown;
    bool Live; // afterwards
};

// Captions are matched ignoring case. Choosing the virtual port turns live mode off, and any other
// known choice turns it on. An unknown caption leaves both the choice (USB1) and live mode alone.
const TChooseCase kChooseCases[] = {
    // The virtual port is shown under its caption, not its empty description.
    {"Virtual Device List", "PortID=VIRTUALPORT|Description=Virtual Device List", "VIRTUALPORT", false},
    {"virtual device list", "PortID=VIRTUALPORT|Description=Virtual Device List", "VIRTUALPORT", false},
    {"Bench B [2 ports]", "PortID=USB2|Description=Bench B", "USB2 USB2", true},
    {"bench a", "PortID=USB1|Description=Bench A", "USB1", true},
    {"All Connected Devices", "PortID=ALL|Description=All Connected Devices", "USB1 USB2 USB2 OLD1", true},
    {"No Such Bench", "PortID=USB1|Description=Bench A", "USB1", false},
};

TEST_F(ShownPorts, ChoosingAPortShowsItAndSetsLiveMode) {
    for (const auto& c : kChooseCases) {
        SCOPED_TRACE(c.Value);
        Show("PortID=USB1|Description=Bench A");
        // Live mode starts opposite to the expected value, so each known row proves that the
        // choice set it.
        Workspace->Preferences->Live = !c.Live;
        Form->SetVisiblePort(("_Value_=" + std::string(c.Value)).c_str());
        EXPECT_EQ(Parameters(), c.Parameters);
        EXPECT_EQ(ShownIds(), c.Shown);
        if (std::string(c.Value) == "No Such Bench")
            EXPECT_EQ(Workspace->Preferences->Live, !c.Live) << "an unknown choice leaves live mode";
        else
            EXPECT_EQ(Workspace->Preferences->Live, c.Live);
    }
}

TEST_F(ShownPorts, ChoosingTheVirtualPortKeepsACaptionForTheHost) {
    Show("PortID=ALL|Description=All Connected Devices");
    Form->SetVisiblePort("_Value_=Virtual Device List");
    EXPECT_EQ(QueryState().Value, "Virtual Device List");
    // The chosen virtual port's caption is already in the list, so it is not added again as an
    // extra item.
    EXPECT_EQ(QueryState().Items.size(), 4u) << "no second entry for the shown choice";
}

// A group of two ports chosen is offered once, under its own caption, and that caption is the
// value: the host shows one of its items as chosen.
TEST_F(ShownPorts, AChosenGroupOfTwoPortsIsOfferedOnceAndIsTheValue) {
    Show("PortID=ALL|Description=All Connected Devices");
    Form->SetVisiblePort("_Value_=Bench B [2 ports]");
    ASSERT_EQ(ShownIds(), "USB2 USB2");
    const auto state = QueryState();
    EXPECT_EQ(state.Items, (std::vector<std::string>{"All Connected Devices", "Bench A", "Bench B [2 ports]",
                                                     "Virtual Device List"}));
    // The value is the group's caption with its count, so setting that value again finds the same
    // group.
    EXPECT_EQ(state.Value, "Bench B [2 ports]");
    // Chosen again through its value, it stays.
    Form->SetVisiblePort(("_Value_=" + state.Value).c_str());
    EXPECT_EQ(ShownIds(), "USB2 USB2");
}

// Ports of different ids with one description: each choice carries its id, and each can be chosen.
TEST_F(ShownPorts, PortsSharingADescriptionAreToldApartByTheirIds) {
    // USB3 shares the description "Bench A" with USB1, so both items get their id in brackets.
    // USB3 is listed in its workspace place, after Bench B.
    AddPort("USB3", gorvik::kPortKindLive, "Bench A");
    Show("PortID=ALL|Description=All Connected Devices");
    const auto state = QueryState();
    EXPECT_EQ(state.Items, (std::vector<std::string>{"All Connected Devices", "Bench A (USB1)", "Bench B [2 ports]",
                                                     "Bench A (USB3)", "Virtual Device List"}));
    for (const char* id : {"USB3", "USB1"}) {
        SCOPED_TRACE(id);
        Form->SetVisiblePort(("_Value_=Bench A (" + std::string(id) + ")").c_str());
        EXPECT_EQ(ShownIds(), id);
        EXPECT_EQ(QueryState().Value, "Bench A (" + std::string(id) + ")");
        // The chosen port's caption is already in the list, so the count stays at five.
        EXPECT_EQ(QueryState().Items.size(), 5u);
    }
}

TEST_F(ShownPorts, AChoiceWithoutValueChangesNothing) {
    Show("PortID=USB1|Description=Bench A");
    // Both a text without _Value_ and a null pointer leave the choice and live mode unchanged.
    Form->SetVisiblePort("Other=Bench B [2 ports]");
    Form->SetVisiblePort(nullptr);
    EXPECT_EQ(Parameters(), "PortID=USB1|Description=Bench A");
    EXPECT_TRUE(Workspace->Preferences->Live);
}

// ---- Saving a configuration ------------------------------------------------------------------------

class SavedConfigurations : public ShownPorts {
protected:
    // Answers the name box with `name` (Enter) or cancels it.
    void AnswerName(const std::string& name, bool accept = true) {
        // The keys are queued until the input goes idle, so they reach the name box that
        // SaveConfiguration shows, not the form.
        User.WhenIdle([this, name, accept] {
            // The proposed name is selected: typing replaces it, Delete clears it.
            if (name.empty())
                User.QueueKey(os::VK_DELETE);
            else
                User.QueueType(name);
            // Enter accepts the name and Escape cancels the box.
            User.QueueKey(accept ? os::VK_RETURN : os::VK_ESCAPE);
        });
    }
    std::string FileName() {
        // The document's file name starts as "Devices", the name TViewDocument gives itself.
        std::u16string name;
        rtl::CheckResult(Document->GetFileName(name));
        return rtl::Utf16ToUtf8(name);
    }
    std::vector<std::string> Stored() {
        // Only the workspace calls that store a configuration are kept, each as "name=parameters".
        std::vector<std::string> lines;
        for (const auto& call : Workspace->Calls)
            if (call.starts_with("SetStoredConfiguration"))
                lines.push_back(call);
        return lines;
    }
};

TEST_F(SavedConfigurations, SavingStoresTheChoiceAndRenamesTheDocument) {
    Show("PortID=USB2|Description=Bench B");
    AnswerName("Bench B only");
    Form->SaveConfiguration();
    // The name is the key and the view's parameters are the stored text.
    EXPECT_EQ(Stored(), (std::vector<std::string>{"SetStoredConfiguration Bench B only=PortID=USB2|Description=Bench B"}));
    // The document is renamed to the configuration name with ".Gorvik" added.
    EXPECT_EQ(FileName(), "Bench B only.Gorvik");
}

TEST_F(SavedConfigurations, CancellingSavesNothing) {
    Show("PortID=USB2|Description=Bench B");
    AnswerName("Ignored", false);
    Form->SaveConfiguration();
    EXPECT_TRUE(Stored().empty());
    EXPECT_EQ(FileName(), "Devices");
}

// The name becomes a file name and a key of the stored configurations.
TEST_F(SavedConfigurations, ANameThatWouldBreakTheFileOrTheKeyIsRefused) {
    Show("PortID=USB2|Description=Bench B");
    // The names tried are empty, only blanks, a slash, a backslash, an equals sign and a bar. Each
    // one would break the file name or the "name=parameters" key.
    for (const char* name : {"", "   ", "a/b", "a\\b", "a=b", "a|b"}) {
        SCOPED_TRACE(name);
        AnswerName(name);
        // The scripted provider answers OK to the error box, and the provider is reset right after
        // so that later boxes are not answered by it.
        os::SetMessageBoxProvider(os::ScriptedMessageBoxAnswers({{os::IDOK}}));
        Form->SaveConfiguration();
        os::SetMessageBoxProvider({});
        EXPECT_EQ(TakeMessages(), (std::vector<std::string>{"Error: A configuration name must not be empty or hold "
                                                            "\"/\", \"\\\", \"=\", \"|\" or a line break."}));
        EXPECT_TRUE(Stored().empty());
        // A refused name also leaves the document's name as it was.
        EXPECT_EQ(FileName(), "Devices");
    }
}

} // namespace
} // namespace nexusform_test
