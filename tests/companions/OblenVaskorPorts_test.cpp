// Ports and chains of the simulated bench: the scan, port objects until release, scripted port
// and chain changes, device objects kept across rescans, unplugged ports and port debuggers.
#include "OblenVaskorTestSupport.h"

namespace {

using namespace companionstest;

// This fixture loads the bench but does not scan it, so a test can observe the library before its
// first port scan.
class JtagPorts : public OblenVaskorTest {
protected:
    void SetUp() override { LoadBench("bench_basic.json"); }

    static std::string PortId(gorvik::IJtagPort* port) {
        std::u16string id;
        Must(port->GetPortId(id));
        return Utf8(id);
    }
    static bool Connected(gorvik::IJtagPort* port) {
        rtl::BOOL32 connected = 0;
        Must(port->IsConnected(connected));
        return rtl::FromBool32(connected);
    }
    static bool HardwareAnswers(gorvik::IJtagPort* port) {
        rtl::BOOL32 present = 0;
        // It passes true to DetectHardware and returns whether the hardware answered.
        Must(port->DetectHardware(rtl::kTrue32, present));
        return rtl::FromBool32(present);
    }
    // It returns the device count read after an explicit rescan. The chain list changes only on a
    // rescan.
    static int32_t Rescanned(gorvik::IJTagChannel* chain) {
        Must(chain->Rescan(), "Rescan");
        int32_t count = -1;
        Must(chain->GetDeviceCount(count));
        return count;
    }
};

TEST_F(JtagPorts, TheScanListsThePortsWithTheirChains) {
    EXPECT_EQ(PortCount(), 0) << "no port is known before the first scan";
    Scan();
    // The ports come in the bench order, USB0 and then LPT1, and each one has three chains. LPT1's
    // board chain is empty.
    ASSERT_EQ(PortCount(), 2);
    auto usb = Port(0);
    auto lpt = Port(1);
    EXPECT_EQ(PortId(usb.get()), "USB0");
    EXPECT_EQ(PortId(lpt.get()), "LPT1");
    std::u16string text;
    Must(usb->GetDescription(text));
    EXPECT_EQ(Utf8(text), "USB JTAG Adapter");
    Must(lpt->GetStatusText(text));
    EXPECT_EQ(Utf8(text), "Parallel port in EPP mode");
    EXPECT_TRUE(Connected(usb.get()));
    EXPECT_TRUE(HardwareAnswers(usb.get()));

    EXPECT_EQ(Names(Chain(usb.get(), TChain::Board).get()), (std::vector<std::string>{"TR2_CONTROLLER"}));
    EXPECT_EQ(Names(Chain(usb.get(), TChain::Hard).get()), (std::vector<std::string>{"KL3S400", "KC2C64"}));
    EXPECT_EQ(Names(Chain(usb.get(), TChain::Soft).get()), (std::vector<std::string>{"VRX4100A", "LAX8"}));
    EXPECT_TRUE(Names(Chain(lpt.get(), TChain::Board).get()).empty());

    auto hard = Chain(usb.get(), TChain::Hard);
    auto cpld = ChainDevice(hard.get(), 1);
    uint32_t id = 0;
    int32_t position = -1;
    Must(cpld->GetJTagId(id));
    Must(cpld->GetChainPosition(position));
    EXPECT_EQ(id, 0x06C5A36Bu);
    EXPECT_EQ(position, 1);
    // GetIdCode answers the same id as GetJTagId.
    EXPECT_EQ(cpld->GetIdCode(id), rtl::S_OK);
    EXPECT_EQ(id, 0x06C5A36Bu);
    rtl::ComPtr<gorvik::IJtagPort> owner;
    Must(hard->GetJtagPort(owner.put()));
    EXPECT_EQ(owner.get(), usb.get());
    rtl::ComPtr<gorvik::IJTagDevice> none;
    // Index 2 is past the end of the two-device chain. The call fails and leaves the pointer null.
    EXPECT_NE(hard->GetDevice(2, none.put()), rtl::S_OK);
    EXPECT_EQ(none, nullptr);
    LastError();

    // An id the catalogue does not know is a generic device, with the description the bench gives.
    auto unknown = ChainDevice(Chain(lpt.get(), TChain::Hard).get(), 0);
    Must(unknown->GetName(text));
    EXPECT_EQ(Utf8(text), "GenericDevice");
    rtl::ComPtr<gorvik::IJTagDeviceDescription> description;
    Must(unknown->GetDescription(description.put()));
    ASSERT_TRUE(description);
    Must(description->GetName(text));
    EXPECT_EQ(Utf8(text), "BSDL_PART_7123");
    // A device the catalogue knows has no bench-given description, so it answers null.
    Must(cpld->GetDescription(description.put()));
    EXPECT_EQ(description, nullptr);
}

TEST_F(JtagPorts, APortKeepsItsObjectUntilReleased) {
    Scan();
    auto first = Port(0);
    EXPECT_EQ(Port(0).get(), first.get());
    Scan();
    EXPECT_EQ(Port(0).get(), first.get()) << "a port that stays keeps its object across scans";

    // Releasing empties the port list, and index 0 then fails with an error. A released object
    // still answers, but as a port without hardware whose chains rescan to nothing.
    Must(Lib().ReleaseJTagPorts());
    EXPECT_EQ(PortCount(), 0);
    rtl::ComPtr<gorvik::IJtagPort> gone;
    EXPECT_NE(Lib().GetJTagPort(0, gone.put()), rtl::S_OK);
    EXPECT_EQ(LastError(), "There is no JTAG port 0");
    // The released object stays usable but answers as a port without hardware.
    EXPECT_FALSE(Connected(first.get()));
    EXPECT_FALSE(HardwareAnswers(first.get()));
    EXPECT_EQ(Rescanned(Chain(first.get(), TChain::Hard).get()), 0);

    Scan();
    // The next scan creates a new object for USB0. portScans counts the three Scan calls.
    auto renewed = Port(0);
    EXPECT_NE(renewed.get(), first.get());
    EXPECT_EQ(PortId(renewed.get()), "USB0");
    EXPECT_TRUE(Connected(renewed.get()));
    const auto report = Report();
    EXPECT_EQ(report["portScans"], 3);
    EXPECT_EQ(report["portReleases"], 1);
}

TEST_F(JtagPorts, AScriptedPortDisappearsOnItsScan) {
    Scan();
    Scan();
    auto usb = Port(0);
    auto lpt = Port(1);
    ASSERT_EQ(PortCount(), 2);
    // The bench script removes LPT1 at the third scan. USB0 keeps its object, and the LPT1 object
    // handed out earlier reports disconnected.
    Scan(); // the third scan: "LPT1" is gone
    ASSERT_EQ(PortCount(), 1);
    EXPECT_EQ(Port(0).get(), usb.get());
    EXPECT_FALSE(Connected(lpt.get()));
    EXPECT_EQ(Report()["ports"], nlohmann::json::array({"USB0"}));
}

TEST_F(JtagPorts, AnAddedPortAppearsAtTheNextScan) {
    Scan();
    // The added port exists on the bench at once, but it appears in the library only after the
    // next scan, at the end of the list.
    Apply(R"({"add": {"id": "USB1", "description": "Second adapter", "hardChain": ["KC2C64"]}})");
    EXPECT_EQ(PortCount(), 2) << "nothing changes before the library scans";
    Scan();
    ASSERT_EQ(PortCount(), 3);
    auto added = Port(2);
    EXPECT_EQ(PortId(added.get()), "USB1");
    EXPECT_EQ(Names(Chain(added.get(), TChain::Hard).get()), (std::vector<std::string>{"KC2C64"}));
}

TEST_F(JtagPorts, AScriptedRescanChangesTheChainAndUnchangedDevicesKeepTheirObjects) {
    Scan();
    auto hard = Chain(Port(0).get(), TChain::Hard);
    auto fpga = ChainDevice(hard.get(), 0);
    auto cpld = ChainDevice(hard.get(), 1);

    EXPECT_EQ(Rescanned(hard.get()), 2);
    EXPECT_EQ(ChainDevice(hard.get(), 0).get(), fpga.get());
    EXPECT_EQ(ChainDevice(hard.get(), 1).get(), cpld.get());

    // The script replaces position 1 at the chain's second rescan. Position 0 keeps its object,
    // and the old object for position 1 still answers its old name. The rescan counter is keyed by
    // port and chain.
    EXPECT_EQ(Rescanned(hard.get()), 2); // the second rescan: the CPLD became a "KL3S200"
    EXPECT_EQ(Names(hard.get()), (std::vector<std::string>{"KL3S400", "KL3S200"}));
    EXPECT_EQ(ChainDevice(hard.get(), 0).get(), fpga.get()) << "an unchanged device keeps its object";
    EXPECT_NE(ChainDevice(hard.get(), 1).get(), cpld.get());
    std::u16string name;
    Must(cpld->GetName(name));
    EXPECT_EQ(Utf8(name), "KC2C64") << "an object handed out earlier stays valid";
    EXPECT_EQ(Report()["rescans"]["USB0/hard"], 2);
}

TEST_F(JtagPorts, AChainChangedAtOnceIsSeenAtTheNextRescan) {
    Scan();
    auto soft = Chain(Port(0).get(), TChain::Soft);
    auto processor = ChainDevice(soft.get(), 0);
    // Apply changes the hardware at once, but the chain keeps its old two-device list until it is
    // rescanned.
    Apply(R"({"port": "USB0", "chain": "soft", "devices": ["VRX4100A", "LAX8", "LAX8"]})");
    EXPECT_EQ(Names(soft.get()).size(), 2u) << "the chain reads the hardware when it is rescanned";
    EXPECT_EQ(Rescanned(soft.get()), 3);
    EXPECT_EQ(ChainDevice(soft.get(), 0).get(), processor.get());
}

// A chain updates its list in place: each step keeps the objects of the positions that did not
// change and makes new ones for the rest, whether the chain shrinks, grows or changes at its head.
TEST_F(JtagPorts, AChainThatShrinksAndGrowsKeepsTheObjectsOfUnchangedPositions) {
    Scan();
    auto soft = Chain(Port(0).get(), TChain::Soft);
    struct Step {
        const char* devices;
        std::vector<std::string> names;
        std::vector<bool> kept; // per position: the object the position had before the step
    };
    // The chain starts as [VRX4100A, LAX8]. Step 1 keeps position 0. In step 2, positions 1 and 2
    // are new, even though position 1 is a LAX8 again, because step 1 had removed that position.
    // Step 3 changes the head, so only position 0 is new. Step 4 empties the chain.
    const Step steps[] = {
        {R"(["VRX4100A"])", {"VRX4100A"}, {true}},
        {R"(["VRX4100A", "LAX8", "LAX8"])", {"VRX4100A", "LAX8", "LAX8"}, {true, false, false}},
        {R"(["LAX8", "LAX8", "LAX8"])", {"LAX8", "LAX8", "LAX8"}, {false, true, true}},
        {R"([])", {}, {}},
    };
    // These are the two objects from the initial scan, the baseline for the first step.
    std::vector<rtl::ComPtr<gorvik::IJTagDevice>> before = {ChainDevice(soft.get(), 0),
                                                            ChainDevice(soft.get(), 1)};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.devices);
        Apply(std::string(R"({"port": "USB0", "chain": "soft", "devices": )") + step.devices + "}");
        ASSERT_EQ(Rescanned(soft.get()), static_cast<int32_t>(step.names.size()));
        EXPECT_EQ(Names(soft.get()), step.names);
        std::vector<rtl::ComPtr<gorvik::IJTagDevice>> after;
        for (size_t i = 0; i < step.names.size(); ++i) {
            after.push_back(ChainDevice(soft.get(), static_cast<int32_t>(i)));
            // A position beyond the previous list's length counts as not kept.
            const bool kept = i < before.size() && after[i].get() == before[i].get();
            EXPECT_EQ(kept, step.kept[i]) << "position " << i;
        }
        before = std::move(after);
    }
}

// The library writes its texts into the caller's string, whatever that held before.
TEST_F(JtagPorts, TextsReplaceWhatTheCallersStringHeld) {
    Scan();
    // The non-ASCII texts check that the bench's UTF-8 reaches the caller's UTF-16 string
    // unchanged.
    Apply(R"({"port": "USB0", "description": "Prüfadapter – Kanal 2", "status": "Bereit"})");
    auto usb = Port(0);
    // The preset text is longer than any answer, so leftover characters would show if the library
    // wrote over it in place.
    std::u16string text = u"a text longer than anything the port answers";
    Must(usb->GetDescription(text));
    EXPECT_EQ(text, u"Prüfadapter – Kanal 2");
    Must(usb->GetStatusText(text));
    EXPECT_EQ(text, u"Bereit");
    Must(usb->GetPortId(text));
    EXPECT_EQ(text, u"USB0");
}

TEST_F(JtagPorts, AnUnpluggedOrUnpoweredPortReadsNoDevices) {
    Scan();
    auto usb = Port(0);
    auto hard = Chain(usb.get(), TChain::Hard);
    // A disconnected port has no hardware, and its chain rescans to zero devices.
    Apply(R"({"port": "USB0", "connected": false})");
    EXPECT_FALSE(Connected(usb.get()));
    EXPECT_FALSE(HardwareAnswers(usb.get()));
    EXPECT_EQ(Rescanned(hard.get()), 0);

    // A connected port whose hardware is not powered reads no devices either.
    Apply(R"({"port": "USB0", "connected": true, "hardwarePresent": false})");
    EXPECT_TRUE(Connected(usb.get()));
    EXPECT_FALSE(HardwareAnswers(usb.get()));
    EXPECT_EQ(Rescanned(hard.get()), 0);

    Apply(R"({"port": "USB0", "hardwarePresent": true})");
    EXPECT_TRUE(HardwareAnswers(usb.get()));
    // Once the hardware is back, the chain stays empty until it is rescanned, which then finds
    // both devices.
    EXPECT_EQ(Names(hard.get()).size(), 0u);
    EXPECT_EQ(Rescanned(hard.get()), 2);
}

TEST_F(JtagPorts, TicksAreRecordedInOrder) {
    // Tick settings are recorded in call order and need no scanned port.
    Must(Lib().SetJTagTicks(3));
    Must(Lib().SetJTagTicks(7));
    EXPECT_EQ(Report()["jtagTicks"], nlohmann::json::array({3, 7}));
}

TEST_F(JtagPorts, OnlyAPortWithADebuggerOffersIt) {
    Scan();
    EXPECT_FALSE(rtl::Supports<gorvik::IJtagPortDebug>(Port(0)));
    rtl::ComPtr<gorvik::IJtagPortDebug> debug;
    // Only LPT1 offers the debug interface. Running its debugger is logged as a "PortDebugger"
    // action under that port.
    ASSERT_TRUE(rtl::Supports(Port(1), debug));
    rtl::ComPtr<gorvik::IJtagPortDebugger> debugger;
    Must(debug->GetDebugger(debugger.put()));
    ASSERT_TRUE(debugger);
    int32_t result = -1;
    Must(debugger->Execute(result));
    const auto actions = Report()["actions"];
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(actions[0]["action"], "PortDebugger");
    EXPECT_EQ(actions[0]["port"], "LPT1");
}

TEST_F(JtagPorts, AChainDeviceTakesOnlyNamesItsHardwareCanCarry) {
    Scan();
    auto fpga = ChainDevice(Chain(Port(0).get(), TChain::Hard).get(), 0);
    struct TCase {
        const char* Name;
        bool Accepted;
        const char* NameAfter;
    };
    // A name is accepted when it is the same JTAG device, including another version of the part or
    // another letter case. The accepted spelling is kept as given. A rejected name, including an
    // unknown one, leaves the previous name in place.
    const TCase cases[] = {
        {"KC2C64", false, "KL3S400"},        // another part
        {"KL3S400-ES", true, "KL3S400-ES"},  // the same device in another version
        {"kl3s400", true, "kl3s400"},         // its own part
        {"NO_SUCH_PART", false, "kl3s400"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        rtl::BOOL32 accepted = 0;
        Must(fpga->SetDeviceName(Wide(c.Name), accepted));
        EXPECT_EQ(rtl::FromBool32(accepted), c.Accepted);
        std::u16string name;
        Must(fpga->GetName(name));
        EXPECT_EQ(Utf8(name), c.NameAfter);
    }

    // A generic device carries the name the library's map gives its id at that position.
    auto generic = ChainDevice(Chain(Port(1).get(), TChain::Hard).get(), 0);
    rtl::BOOL32 accepted = 0;
    // A generic device rejects a name until the id map assigns that name to its id at its
    // position, here id 0x0A5B7123 at position 0.
    Must(generic->SetDeviceName(u"KL3S200", accepted));
    EXPECT_FALSE(rtl::FromBool32(accepted));
    rtl::ComPtr<gorvik::IGenericDeviceMap> map;
    Must(Manager()->GetIdNameMap(map.put()));
    Must(map->AssignDeviceName(0x0A5B7123, 0, u"KL3S200"));
    Must(generic->SetDeviceName(u"KL3S200", accepted));
    EXPECT_TRUE(rtl::FromBool32(accepted));
}

} // namespace
