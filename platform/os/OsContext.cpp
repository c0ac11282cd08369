// The context: its settings from the environment, the facts of the machine, and which context the
// operating-system calls use.
#include "os/OsContext.h"

#include "os/Context_Internal.h"
#include "os/Files.h"
#include "os/Sync.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace os {

namespace {

// Returns an empty string both when the variable is unset and when it is set to an empty value, so
// callers cannot tell the two apart; EnvOr and FirstOf treat both as missing.
std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

// HOME wins when it is non-empty; otherwise the password entry of the real user id is asked, and
// "/tmp" is the last resort when that lookup fails or has no folder.
std::string HomeFolder() {
    std::string home = Env("HOME");
    if (!home.empty())
        return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir)
        return pw->pw_dir;
    return "/tmp";
}

// The fallback is used for an unset and for an empty variable alike, so setting a variable to ""
// cannot clear a default.
std::string EnvOr(const char* name, const std::string& fallback) {
    std::string value = Env(name);
    return value.empty() ? fallback : value;
}

// The first folder of a ':'-separated XDG list.
std::string FirstOf(const std::string& list, const std::string& fallback) {
    // find returns npos when there is no ':', and substr(0, npos) keeps the whole string: "/a:/b"
    // gives "/a", "/a" gives "/a", and ":/b" gives an empty first part and so the fallback.
    const std::string first = list.substr(0, list.find(':'));
    return first.empty() ? fallback : first;
}

std::vector<std::string> SplitFolders(const std::string& list) {
    std::vector<std::string> folders;
    size_t start = 0;
    // The loop runs while start <= size so that the part after the last ':' is taken, and parts
    // where end == start are skipped. Tracing "a::b": "a" is pushed, the empty part is skipped,
    // then "b" is pushed, and start 5 ends the loop. An empty list gives no folders.
    while (start <= list.size()) {
        const size_t end = std::min(list.find(':', start), list.size());
        if (end > start)
            folders.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    return folders;
}

// An empty folder becomes "/", and a folder that already ends in '/' is left as it is, so calling
// this twice adds nothing.
std::string WithTrailingDelimiter(std::string folder) {
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

// This asks about the effective user id, while HomeFolder uses the real one. When the lookup
// fails, USER is used, and then "user".
std::string UserNameOfProcess() {
    if (const passwd* pw = getpwuid(geteuid()); pw && pw->pw_name)
        return pw->pw_name;
    return EnvOr("USER", "user");
}

std::string HostName() {
    // The buffer has one byte more than HOST_NAME_MAX and starts zero-filled. gethostname is given
    // one byte less than the buffer, so the last byte stays zero even for a truncated name. A
    // failure or an empty name gives "localhost".
    char name[HOST_NAME_MAX + 1] = {};
    if (gethostname(name, sizeof name - 1) != 0 || name[0] == '\0')
        return "localhost";
    return name;
}

// The locale number of a POSIX locale name such as "de_DE.UTF-8".
LCID LocaleIdOf(const std::string& locale) {
    static const struct {
        const char* Name;
        LCID Id;
    } kLocales[] = {
        {"en_US", 0x0409}, {"en_GB", 0x0809}, {"de_DE", 0x0407}, {"fr_FR", 0x040C}, {"it_IT", 0x0410},
        {"es_ES", 0x0C0A}, {"pt_BR", 0x0416}, {"ru_RU", 0x0419}, {"ja_JP", 0x0411}, {"zh_CN", 0x0804},
        {"zh_TW", 0x0404}, {"ko_KR", 0x0412},
    };
    // Only the part before the first '.' or '@' is compared, so "de_DE.UTF-8" and "de_DE@euro"
    // both match "de_DE". Names such as "C" or any unlisted name get the fallback, which equals
    // the first entry's number.
    const std::string name = locale.substr(0, locale.find_first_of(".@"));
    for (const auto& entry : kLocales)
        if (name == entry.Name)
            return entry.Id;
    return 0x0409;
}

// Null means the process context is current. The pointer is atomic so that CurrentContext and
// SetCurrentContext can be called from any thread without a lock.
std::atomic<TOsContext*> gCurrent{nullptr};

TOsContext& ProcessContext() {
    // Never destroyed: modules may still call in while the process exits.
    static TOsContext* context = new TOsContext();
    // The function-local static makes the first call build the context from the environment
    // exactly once, even when several threads race to it.
    return *context;
}

} // namespace

TOsSettings SettingsFromEnvironment() {
    const std::string home = HomeFolder();
    const std::string config = EnvOr("XDG_CONFIG_HOME", home + "/.config");
    const std::string data = EnvOr("XDG_DATA_HOME", home + "/.local/share");
    // Only the first folder of XDG_DATA_DIRS is used; the others are ignored.
    const std::string commonData = FirstOf(Env("XDG_DATA_DIRS"), "/usr/local/share");
    const std::string runtime = Env("XDG_RUNTIME_DIR");

    TOsSettings settings;
    settings.RegistryRoot = EnvOr("GORVIK_REGISTRY_ROOT", config + "/gorvik/registry");
    // Without XDG_RUNTIME_DIR, the folder is made per user id under /tmp, so different users do
    // not share lock files.
    settings.RuntimeFolder = EnvOr("GORVIK_RUNTIME_DIR", runtime.empty()
                                                             ? "/tmp/gorvik-" + std::to_string(getuid())
                                                             : runtime + "/gorvik");
    // The order of precedence is GORVIK_TEMP_DIR, then TMPDIR, then "/tmp", and the result always
    // ends in '/'.
    settings.TempFolder = WithTrailingDelimiter(EnvOr("GORVIK_TEMP_DIR", EnvOr("TMPDIR", "/tmp")));
    settings.SpecialFolders = {
        {CSIDL_APPDATA, config},
        {CSIDL_LOCAL_APPDATA, data},
        {CSIDL_COMMON_APPDATA, commonData},
        {CSIDL_COMMON_TEMPLATES, commonData + "/templates"},
    };
    // Overrides are applied after all the defaults are built. So overriding the common data folder
    // does not move the templates folder, which was already derived from the default.
    for (auto& [number, folder] : settings.SpecialFolders)
        folder = EnvOr(("GORVIK_SPECIAL_FOLDER_" + std::to_string(number)).c_str(), folder);
    // An unset variable gives an empty list, not a list with one empty folder.
    settings.ModuleFolders = SplitFolders(Env("GORVIK_MODULE_PATH"));
    return settings;
}

TSystemFacts FactsOfThisMachine() {
    TSystemFacts facts;
    facts.ComputerName = HostName();
    facts.UserName = UserNameOfProcess();
    facts.ProcessId = static_cast<DWORD>(getpid());
    // LC_ALL takes precedence over LANG. An empty LC_ALL counts as unset and falls through to
    // LANG.
    facts.LocaleId = LocaleIdOf(EnvOr("LC_ALL", EnvOr("LANG", "en_US")));
    return facts;
}

TOsContext::TOsContext(TOsSettings settings, TSystemFacts facts) : FState(std::make_unique<TState>()) {
    // Settings built by a caller may lack the trailing '/', so the TempFolder rule is enforced
    // here as well as in SetTempFolder.
    settings.TempFolder = WithTrailingDelimiter(settings.TempFolder);
    FState->Settings = std::move(settings);
    FState->Facts = std::move(facts);
}

TOsContext::~TOsContext() {
    // Extensions may still use the state while they go.
    std::lock_guard lock(FExtensionLock);
    FExtensions.clear();
}

TOsSettings TOsContext::GetSettings() const { return FState->SettingsCopy(); }

void TOsContext::SetRegistryRoot(const std::string& folder) {
    std::lock_guard lock(FState->SettingsLock);
    FState->Settings.RegistryRoot = folder;
}

void TOsContext::SetRuntimeFolder(const std::string& folder) {
    std::lock_guard lock(FState->SettingsLock);
    FState->Settings.RuntimeFolder = folder;
}

void TOsContext::SetTempFolder(const std::string& folder) {
    std::lock_guard lock(FState->SettingsLock);
    // The folder is normalised as in the constructor, so TempFolder keeps its trailing '/' after
    // every change.
    FState->Settings.TempFolder = WithTrailingDelimiter(folder);
}

void TOsContext::SetSpecialFolder(int folderNumber, const std::string& folder) {
    std::lock_guard lock(FState->SettingsLock);
    // operator[] adds a folder number that is not yet listed and replaces one that is.
    FState->Settings.SpecialFolders[folderNumber] = folder;
}

void TOsContext::SetModuleFolders(const std::vector<std::string>& folders) {
    std::lock_guard lock(FState->SettingsLock);
    FState->Settings.ModuleFolders = folders;
}

TSystemFacts TOsContext::GetFacts() const { return FState->FactsCopy(); }

void TOsContext::SetFacts(const TSystemFacts& facts) {
    // The facts share SettingsLock with the settings; there is no separate lock for them.
    std::lock_guard lock(FState->SettingsLock);
    FState->Facts = facts;
}

void TOsContext::SetKeyDown(int virtualKey, bool down) {
    // Codes outside 0..255 are ignored without any error, matching the range IsKeyDown accepts.
    if (virtualKey < 0 || virtualKey >= 256)
        return;
    FState->KeysDown[static_cast<size_t>(virtualKey)] = down;
    // Set directly, the state is at once what the queue's reader sees too.
    std::lock_guard lock(FState->Windows.Lock);
    BYTE& state = FState->Windows.Input.Keys[static_cast<size_t>(virtualKey)];
    // Only bit 0x01 of the previous value survives and 0x80 follows `down`; for example, 0x81 with
    // down = false becomes 0x01, and 0x00 with down = true becomes 0x80.
    state = static_cast<BYTE>((state & 0x01) | (down ? 0x80 : 0));
    FState->Windows.Input.Device[static_cast<size_t>(virtualKey)] = down;
}

bool TOsContext::IsKeyDown(int virtualKey) const {
    // This reads KeysDown, not the queue's Input.Keys, although SetKeyDown writes both.
    return virtualKey >= 0 && virtualKey < 256 && FState->KeysDown[static_cast<size_t>(virtualKey)];
}

void TOsContext::UseTestClock(ULONGLONG tickCount, LONGLONG localUnixMilliseconds) {
    FState->Clock.UseTest(tickCount, localUnixMilliseconds);
    // Waking every waiter makes sleeps and timed waits on the test clock re-check the time against
    // the new value.
    NotifyClockChanged(*FState);
}

void TOsContext::UseRealClock() {
    FState->Clock.UseReal();
    NotifyClockChanged(*FState);
}

void TOsContext::AdvanceTestClock(ULONGLONG milliseconds) {
    FState->Clock.Advance(milliseconds);
    NotifyClockChanged(*FState);
}

bool TOsContext::IsTestClock() const { return FState->Clock.IsTest(); }

bool TOsContext::WaitForClockWaiters(int count, DWORD realTimeout) {
    // A local shared_ptr copy keeps the sync core referenced for the whole wait.
    std::shared_ptr<TSyncCore> sync = FState->Sync;
    std::unique_lock lock(sync->Lock);
    // The predicate is re-checked on each wake-up. The result is false when fewer than `count`
    // waiters are present when the real timeout ends.
    return sync->Changed.wait_for(lock, std::chrono::milliseconds(realTimeout),
                                  [&] { return sync->ClockWaiters >= count; });
}

void TOsContext::SetGuiThread() {
    std::lock_guard lock(FState->Windows.Lock);
    FState->Windows.GuiThread = std::this_thread::get_id();
    // Both the standard thread id and the numeric thread id are stored, and HasGuiThread marks
    // them as valid.
    FState->Windows.GuiThreadId = GetCurrentThreadId();
    FState->Windows.HasGuiThread = true;
}

TOsContext& CurrentContext() {
    TOsContext* context = gCurrent.load();
    return context ? *context : ProcessContext();
}

// Returning the previous pointer lets TScopedOsContext restore it; passing nullptr makes
// CurrentContext fall back to the process context.
TOsContext* SetCurrentContext(TOsContext* context) { return gCurrent.exchange(context); }

void NotifyClockChanged(TOsContext::TState& state) {
    {
        // Taking and releasing the lock before notifying means a waiter that checked its predicate
        // under the lock, but has not yet started waiting, cannot miss this notification.
        std::lock_guard lock(state.Sync->Lock);
    }
    state.Sync->Changed.notify_all();
    {
        std::lock_guard lock(state.Windows.Lock);
        // The sequence is bumped under the lock so that a thread waiting on Arrived sees a change
        // and re-checks, not only a spurious wake-up.
        ++state.Windows.Sequence;
    }
    state.Windows.Arrived.notify_all();
}

DWORD ErrorFromErrno(int error) {
    // Several errno values share one error code, for example EACCES, EPERM, EROFS, EISDIR and
    // ETXTBSY all map to ERROR_ACCESS_DENIED. Any errno not listed becomes ERROR_GEN_FAILURE.
    switch (error) {
    case 0:
        return ERROR_SUCCESS;
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
        return ERROR_ACCESS_DENIED;
    case EEXIST:
        return ERROR_FILE_EXISTS;
    case EMFILE:
    case ENFILE:
        return ERROR_TOO_MANY_OPEN_FILES;
    case ENOSPC:
        return ERROR_DISK_FULL;
    case ENAMETOOLONG:
        return ERROR_FILENAME_EXCED_RANGE;
    case EXDEV:
        return ERROR_NOT_SAME_DEVICE;
    case ENOTEMPTY:
        return ERROR_DIR_NOT_EMPTY;
    case EINVAL:
        return ERROR_INVALID_PARAMETER;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    case EBADF:
        return ERROR_INVALID_HANDLE;
    default:
        return ERROR_GEN_FAILURE;
    }
}

} // namespace os
