/*
 * Loads and saves sheet files, one parameter text per line, and serves their objects to plug-ins
 * through the sheet, its iterators and component handles. LoadDocument parses every non-blank line
 * into a THostSheetObject whose kind comes from its Record value, and WriteDocument joins the
 * objects back in the same form. Many calls first go into the host's call log under "SCH".
 * Iterators keep a plain pointer to their sheet, while the sheet keeps a counted reference to each
 * iterator and detaches it when it takes it back or is destroyed. Component handles do the
 * reverse: they hold a counted reference to the sheet and an index into its object list.
 */
#include "host/Schematics.h"

#include "host/Host.h"
#include "rtl/Classes.h"
#include "rtl/SysUtils.h"

#include <algorithm>
#include <array>

namespace host {

namespace {

using rtl::Utf16ToUtf8;
using rtl::Utf8ToUtf16;

// Maps a Record value to the number stored in THostSheetObject::Kind, which the iterator's filter
// tests as a bit position.
struct TObjectKind {
    const char* Record;
    int32_t Kind;
};
// The objects a sheet may hold, by the value of their "Record" parameter.
constexpr std::array<TObjectKind, 4> kObjectKinds{{
    {"Component", kSchematicComponentKind},
    {"Wire", 27},
    {"NetLabel", 25},
    {"Port", 18},
}};

// The result LoadDocument and WriteDocument report on success; both report 0 otherwise.
constexpr int32_t kSaved = -1;

// Splits "Name=Value|Name=Value"; false when a part has no '='.
bool SplitParameters(std::string_view line, THostSheetObject& object) {
    // The bound is <= so that the part after the last '|' is read too. "A=1|" yields A and then an
    // empty part, which is skipped; an empty line yields no parameters and true.
    size_t start = 0;
    while (start <= line.size()) {
        const size_t end = std::min(line.find('|', start), line.size());
        const std::string_view part = line.substr(start, end - start);
        start = end + 1;
        if (rtl::Trim(part).empty())
            continue;
        const size_t equals = part.find('=');
        if (equals == std::string_view::npos)
            return false;
        // Names are trimmed but values are kept as written: " Id = 3" gives the name "Id" and the
        // value " 3". A repeated name is appended again, and Value finds the first one.
        object.Parameters.emplace_back(rtl::Trim(part.substr(0, equals)), std::string(part.substr(equals + 1)));
    }
    return true;
}

// The object of one sheet line; throws naming the line when it is no object of a sheet.
THostSheetObject ParseObject(std::string_view line, int lineNumber, const std::string& fileName) {
    THostSheetObject object;
    // The line number is 1-based over all lines of the file, blank ones included, as LoadDocument
    // passes it.
    const std::string where = "\"" + fileName + "\" line " + rtl::IntToStr(lineNumber);
    if (!SplitParameters(line, object))
        throw rtl::Exception("The sheet " + where + " is not a parameter text");
    // A line without Record gives an empty value, which matches no kind and so ends in the
    // unknown-record exception.
    const std::string record = object.Value("Record");
    for (const TObjectKind& kind : kObjectKinds)
        if (rtl::SameText(kind.Record, record)) {
            object.Kind = kind.Kind;
            return object;
        }
    throw rtl::Exception("The sheet " + where + " holds the unknown record \"" + record + "\"");
}

// Rebuilds the line in parameter order, with names as trimmed on load. An object with no
// parameters gives an empty line, which the next load skips.
std::string JoinParameters(const THostSheetObject& object) {
    std::string line;
    for (const auto& [name, value] : object.Parameters)
        line += (line.empty() ? "" : "|") + name + "=" + value;
    return line;
}

// A component of a sheet as the editor hands it out: a handle onto the sheet's object.
class THostSheetComponent : public rtl::Implements<rtl::TInterfacedObject, gorvik::ISchematicComponent> {
public:
    // The counted sheet reference keeps the sheet alive for as long as the plug-in holds this
    // handle.
    THostSheetComponent(rtl::ComPtr<THostSheet> sheet, size_t index) : FSheet(std::move(sheet)), FIndex(index) {}

    rtl::HRESULT GetUniqueId(std::u16string& id) override {
        id.clear();
        // The id is emptied first, so a failing lookup leaves it empty; a component without
        // UniqueId also yields an empty id.
        return rtl::SafeCall([&] { id = Utf8ToUtf16(Object().Value("UniqueId")); });
    }
    rtl::HRESULT SetSubProjectPath(const std::u16string& path) override {
        return rtl::SafeCall([&] {
            THostSheetObject& object = Object();
            std::u16string fileName;
            rtl::CheckResult(FSheet->GetFileName(fileName));
            // The sheet's file, the component's id and the new path are logged before the value
            // changes. SetValue appends SubProjectPath when the component had none.
            FSheet->Link().Host().Log().Record(kSchematicServerName, "SetSubProjectPath",
                                               {Quote(fileName), Quote(object.Value("UniqueId")), Quote(path)});
            object.SetValue("SubProjectPath", Utf16ToUtf8(path));
        });
    }

private:
    // The index is checked on each use because LoadDocument replaces the whole object list. A
    // reload with fewer objects makes this throw; one with as many leaves the index on whatever
    // object now stands there.
    THostSheetObject& Object() {
        if (FIndex >= FSheet->Objects().size())
            throw rtl::Exception("The component is no longer on its sheet");
        return FSheet->Objects()[FIndex];
    }

    rtl::ComPtr<THostSheet> FSheet;
    size_t FIndex;
};

} // namespace

// Walks a sheet's objects of the kinds in its filter (every kind until a filter is set).
class THostSheetIterator : public rtl::Implements<rtl::TInterfacedObject, gorvik::ISchematicIterator> {
public:
    // Starts with every kind passing the filter and with the walk at the first object.
    explicit THostSheetIterator(THostSheet* sheet) : FSheet(sheet) {}

    // The sheet took the iterator back; every later call fails.
    void Detach() { FSheet = nullptr; }

    rtl::HRESULT SetScope(int32_t scope) override {
        // The scope is only logged; nothing of it is kept.
        return Call("SetScope", {Number(scope)}, [] {});
    }
    rtl::HRESULT SetFilter(uint64_t kinds) override {
        // Bit n of kinds lets objects of kind n through. The value is logged before it replaces
        // the filter.
        return Call("SetFilter", {std::to_string(kinds)}, [&] { FFilter = kinds; });
    }
    rtl::HRESULT First(rtl::IInterface** object) override {
        // Rewinds the walk and then behaves as Next.
        FNext = 0;
        return Next(object);
    }
    rtl::HRESULT Next(rtl::IInterface** object) override {
        // The out value is nulled first, so when no later object passes the filter the call ends
        // with it still null, which marks the end of the walk.
        if (object)
            *object = nullptr;
        return rtl::SafeCall([&] {
            // Called only for its check: a detached iterator throws here before the object list is
            // touched.
            Sheet();
            auto& objects = FSheet->Objects();
            while (FNext < objects.size()) {
                // FNext moves past this object before anything is returned, so the following call
                // resumes after it.
                const size_t index = FNext++;
                // A component (kind 24) passes when bit 24 of the filter is set, so
                // SetFilter(uint64_t(1) << kSchematicComponentKind) walks only components.
                if (!(FFilter & (uint64_t(1) << objects[index].Kind)))
                    continue;
                // Only components answer anything here; the other objects are bare.
                if (objects[index].Kind == kSchematicComponentKind)
                    *object = rtl::ComPtr<gorvik::ISchematicComponent>(
                                  new THostSheetComponent(rtl::ComPtr<THostSheet>(FSheet), index))
                                  .detach();
                else
                    *object = rtl::ComPtr<rtl::IInterface>(rtl::MakeCounted<TBareObject>()).detach();
                return;
            }
        });
    }

private:
    class TBareObject : public rtl::Implements<rtl::TInterfacedObject, rtl::IInterface> {};

    THostSheet& Sheet() const {
        if (!FSheet)
            throw rtl::Exception("The sheet's iterator was already destroyed");
        return *FSheet;
    }
    template <class F>
    rtl::HRESULT Call(const char* operation, std::vector<std::string> arguments, F&& body) {
        return rtl::SafeCall([&] {
            Sheet().Link().Host().Log().Record(kSchematicServerName, operation, std::move(arguments));
            body();
        });
    }

    THostSheet* FSheet; // not counted: the sheet detaches its iterators when it takes them back
    // All bits set, so every kind passes until SetFilter narrows it.
    uint64_t FFilter = ~uint64_t(0);
    size_t FNext = 0;
};

// ---- THostSheetObject -----------------------------------------------------------------------------

std::string THostSheetObject::Value(std::string_view name) const {
    for (const auto& [known, value] : Parameters)
        if (rtl::SameText(known, name))
            return value;
    return {};
}

void THostSheetObject::SetValue(std::string_view name, const std::string& value) {
    for (auto& [known, existing] : Parameters)
        if (rtl::SameText(known, name)) {
            existing = value;
            return;
        }
    // A new parameter goes after the existing ones and is therefore written last on save.
    Parameters.emplace_back(std::string(name), value);
}

// ---- THostSheet ------------------------------------------------------------------------------------

THostSheet::THostSheet(THostLink link, std::string fileName)
    : Implements(link, kSchematicServerName, std::move(fileName)), FSheetLink(std::move(link)) {}

THostSheet::~THostSheet() {
    // Iterators the plug-in still holds then throw on their next call instead of reaching this
    // destroyed sheet.
    for (const auto& iterator : FIterators)
        iterator->Detach();
}

rtl::HRESULT THostSheet::LoadDocument(int32_t& result) {
    result = 0;
    return rtl::SafeCall([&] {
        std::u16string wide;
        rtl::CheckResult(GetFileName(wide));
        const std::string fileName = Utf16ToUtf8(wide);
        THost& host = FSheetLink.Host();
        try {
            if (!rtl::FileExists(fileName))
                throw rtl::Exception("The sheet \"" + fileName + "\" does not exist");
            rtl::TStringList lines;
            lines.LoadFromFile(fileName);
            std::vector<THostSheetObject> objects;
            for (int i = 0; i < lines.GetCount(); ++i)
                if (!rtl::Trim(lines[i]).empty())
                    objects.push_back(ParseObject(lines[i], i + 1, fileName));
            // The list is replaced only after every line has parsed, so a failed load leaves the
            // previous objects in place.
            FObjects = std::move(objects);
        } catch (const rtl::Exception& error) {
            // Only rtl::Exception becomes a logged failure with result 0. Other exceptions, and
            // failures of RefreshFileSize, leave through SafeCall.
            host.Log().Record(kSchematicServerName, "LoadFailed", {Quote(error.Message)});
            return;
        }
        rtl::CheckResult(RefreshFileSize());
        result = kSaved;
    });
}

// The save option is ignored; every save writes all objects.
rtl::HRESULT THostSheet::WriteDocument(int32_t, int32_t& result) {
    result = 0;
    return rtl::SafeCall([&] {
        std::u16string fileName;
        rtl::CheckResult(GetFileName(fileName));
        rtl::TStringList lines;
        for (const THostSheetObject& object : FObjects)
            lines.Add(JoinParameters(object));
        lines.SaveToFile(Utf16ToUtf8(fileName));
        // Calls the base SetModified directly, so a save clears the flag without the "SetModified"
        // log entry that the override writes.
        rtl::CheckResult(THostDocument::SetModified(rtl::kFalse32));
        result = kSaved;
    });
}

rtl::HRESULT THostSheet::SetModified(rtl::BOOL32 modified) {
    return rtl::SafeCall([&] {
        std::u16string fileName;
        rtl::CheckResult(GetFileName(fileName));
        FSheetLink.Host().Log().Record(kSchematicServerName, "SetModified", {Quote(fileName), Flag(modified)});
        rtl::CheckResult(THostDocument::SetModified(modified));
    });
}

rtl::HRESULT THostSheet::CreateIterator(gorvik::ISchematicIterator** iterator) {
    if (iterator)
        *iterator = nullptr;
    return rtl::SafeCall([&] {
        std::u16string fileName;
        rtl::CheckResult(GetFileName(fileName));
        FSheetLink.Host().Log().Record(kSchematicServerName, "CreateIterator", {Quote(fileName)});
        // The iterator gets a plain this. The counted reference kept in FIterators holds the
        // iterator alive until DestroyIterator or this sheet's destructor.
        rtl::ComPtr<THostSheetIterator> made(rtl::MakeCounted<THostSheetIterator>(this));
        FIterators.push_back(made);
        *iterator = rtl::ComPtr<gorvik::ISchematicIterator>(made).detach();
    });
}

rtl::HRESULT THostSheet::DestroyIterator(gorvik::ISchematicIterator* iterator) {
    return rtl::SafeCall([&] {
        std::u16string fileName;
        rtl::CheckResult(GetFileName(fileName));
        FSheetLink.Host().Log().Record(kSchematicServerName, "DestroyIterator", {Quote(fileName)});
        // Each kept iterator is compared through its ISchematicIterator with the pointer the
        // plug-in passes back.
        const auto it = std::find_if(FIterators.begin(), FIterators.end(), [&](const auto& known) {
            return rtl::SameObject(static_cast<gorvik::ISchematicIterator*>(known.get()), iterator);
        });
        if (it == FIterators.end())
            throw rtl::Exception("The sheet \"" + Utf16ToUtf8(fileName) + "\" did not make that iterator");
        (*it)->Detach();
        // Detached before erasing, so the plug-in's remaining references fail from now on; a
        // second destroy of the same iterator throws the exception above.
        FIterators.erase(it);
    });
}

// Records other than components are passed over even when they carry a UniqueId.
const THostSheetObject* THostSheet::FindComponent(std::string_view uniqueId) const {
    for (const THostSheetObject& object : FObjects)
        if (object.Kind == kSchematicComponentKind && rtl::SameText(object.Value("UniqueId"), uniqueId))
            return &object;
    return nullptr;
}

// ---- THostSchematicServer ------------------------------------------------------------------------

THostSchematicServer::THostSchematicServer(THostLink link) : THostDocumentServer(std::move(link), kSchematicServerName) {}

rtl::ComPtr<THostSheet> THostSchematicServer::MakeDocument(const std::string& kind, const std::string& fileName) {
    // The kind is compared ignoring case, so "sch" is accepted too.
    if (!rtl::SameText(kind, kSchematicServerName))
        throw rtl::Exception("The schematic editor opens no documents of kind \"" + kind + "\"");
    return rtl::MakeCounted<THostSheet>(Link(), fileName);
}

rtl::HRESULT THostSchematicServer::GetSchematicDocument(const std::u16string& path,
                                                        gorvik::ISchematicDocument** document) {
    if (document)
        *document = nullptr;
    return rtl::SafeCall([&] {
        Link().Host().Log().Record(kSchematicServerName, "GetSchematicDocument", {Quote(path)});
        // A path that is not open leaves document null and the call still succeeds.
        if (THostSheet* sheet = FindDocument(Utf16ToUtf8(path)))
            *document = rtl::ComPtr<gorvik::ISchematicDocument>(sheet).detach();
    });
}

rtl::HRESULT THostSchematicServer::GetCommandLauncher(gorvik::ICommandLauncher** launcher) {
    if (!launcher)
        return rtl::E_POINTER;
    *launcher = rtl::ComPtr<gorvik::ICommandLauncher>(this).detach();
    return rtl::S_OK;
}

rtl::HRESULT THostSchematicServer::RunCommand(const char* commandName, const char* parameters, int32_t,
                                              gorvik::IServerView*) {
    return rtl::SafeCall([&] {
        // A null command name becomes empty and so fails with an empty name in the message.
        const std::string command = commandName ? commandName : "";
        if (!rtl::SameText(command, "CrossProbeNotify"))
            throw rtl::Exception("The schematic editor has no process \"" + command + "\"");
        THostSheetObject request;
        // Null parameters become an empty text, which splits into no parameters, so Id and Kind
        // are logged empty.
        const std::string text = parameters ? parameters : "";
        if (!SplitParameters(text, request))
            throw rtl::Exception("The cross-probe parameters \"" + text + "\" are not a parameter text");
        Link().Host().Log().Record(kSchematicServerName, "CrossProbeNotify",
                                   {Quote(request.Value("Id")), Quote(request.Value("Kind"))});
    });
}

rtl::HRESULT THostSchematicServer::GetCommandState(const char*, char*, int32_t, gorvik::IServerView*,
                                                   rtl::BOOL32& enabled, rtl::BOOL32& flag2, rtl::BOOL32& flag3,
                                                   char* caption, int32_t captionSize, uint8_t& flag5) {
    // The same state is answered for every command name and view: enabled, with an empty caption.
    enabled = rtl::kTrue32;
    flag2 = rtl::kFalse32;
    flag3 = rtl::kTrue32;
    flag5 = 0;
    if (caption && captionSize > 0)
        caption[0] = '\0';
    return rtl::S_OK;
}

} // namespace host
