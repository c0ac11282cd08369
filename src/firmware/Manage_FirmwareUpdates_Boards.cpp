// Who a board is: its type from the board controller's JTAG id, its unique id and catalogue class
// from the controller's "TreskelConfiguration" parameter, and the board of an id among the
// workspace's boards.
#include "firmware/Manage_FirmwareUpdates.h"

#include "RTL/RT_Parameters.h"
#include "devices/Manage_Interfaces.h"
#include "devices/RTL/Rt_CompanionLibraries.h"
#include "rtl/SysUtils.h"

#include <algorithm>
#include <array>

namespace gorvik {

namespace {

// Indices from GetBoardTypeIndex; every updatable and every update-mode type is also in the
// identity set, so boards of both kinds can carry a unique id.
constexpr std::array<int32_t, 10> kIdentityBoardTypes = {2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
constexpr std::array<int32_t, 3> kUpdatableBoardTypes = {3, 6, 9};
constexpr std::array<int32_t, 3> kUpdateModeBoardTypes = {4, 7, 10};

// A null board belongs to no set; otherwise the JTAG id is read through CheckResult and mapped to
// a type index before the look-up.
template <size_t N> bool BoardTypeIn(INexusDevice* board, const std::array<int32_t, N>& types) {
    if (!board)
        return false;
    uint32_t id = 0;
    rtl::CheckResult(board->GetJTagId(id));
    const int32_t type = GetBoardTypeIndex(id);
    return std::find(types.begin(), types.end(), type) != types.end();
}

bool IsOnChain(INexusDevice* board) {
    rtl::ComPtr<IJTagChannel> chain;
    rtl::CheckResult(board->GetChain(chain.put()));
    return chain != nullptr;
}

// A value of the board's identity parameter; empty for boards without identity or off any chain.
std::string BoardIdentityValue(INexusDevice* board, std::string_view name) {
    // The identity test comes first, so the chain is asked only of boards with identity.
    if (!IsBoardWithIdentity(board) || !IsOnChain(board))
        return {};
    std::u16string configuration;
    rtl::CheckResult(board->GetParameter(u"TreskelConfiguration", configuration));
    std::string value;
    // A configuration without the named key gives the empty value, as a board without identity
    // does.
    if (!FindParameterValueStr(rtl::Utf16ToUtf8(configuration), name, value))
        return {};
    return value;
}

} // namespace

bool IsBoardWithIdentity(INexusDevice* board) { return BoardTypeIn(board, kIdentityBoardTypes); }
bool IsUpdatableBoardType(INexusDevice* board) { return BoardTypeIn(board, kUpdatableBoardTypes); }
bool IsBoardInUpdateMode(INexusDevice* board) { return BoardTypeIn(board, kUpdateModeBoardTypes); }

int32_t GetBoardFirmwareVersion(INexusDevice* board) {
    // -1 stays when GetUserCode writes nothing.
    int32_t version = -1;
    rtl::CheckResult(board->GetUserCode(version));
    return version;
}

void GetBoardUniqueId(INexusDevice* board, std::string& uniqueId) { uniqueId = BoardIdentityValue(board, "UniqueId_TR"); }

void GetBoardClassId(INexusDevice* board, std::string& classId) { classId = BoardIdentityValue(board, "ClassId_TR"); }

rtl::ComPtr<INexusDevice> FindBoardByUniqueId(const std::string& uniqueId) {
    const auto workspace = NexusWorkspace;
    // The early return keeps an empty id from matching the first board without identity, whose id
    // is empty as well.
    if (uniqueId.empty() || !workspace)
        return nullptr;
    const int32_t count = workspace->GetBoardCount();
    for (int32_t i = 0; i < count; ++i) {
        const auto link = workspace->GetBoard(i);
        rtl::ComPtr<INexusDevice> board;
        if (link)
            rtl::CheckResult(link->GetDevice(board.put()));
        if (!board || !IsBoardController(board.get()) || !IsOnChain(board.get()))
            continue;
        std::string id;
        GetBoardUniqueId(board.get(), id);
        // Letter case is ignored; the first match in workspace order wins.
        if (rtl::SameText(id, uniqueId))
            return board;
    }
    return nullptr;
}

} // namespace gorvik
