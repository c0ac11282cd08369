// Firmware index files from outside: the XML document either refuses the text or gives a tree
// that is walked to its end; every release read from a "firmware" element has a version whose
// parts lie in 0..255 and either no digest or one of 64 lower-case hexadecimal digits.
#include "FuzzSupport.h"

#include "firmware/Manage_FirmwareVersions.h"
#include "vcl/XMLDoc.h"

#include <string>

using namespace gorvik;

namespace {

void Walk(const vcl::TXMLNode& node, int depth) {
    const int count = node.GetChildCount();
    for (int i = 0; i < count; ++i) {
        const vcl::TXMLNode child = node.GetChild(i);
        fuzz::Expect(!child.IsEmpty(), "a child within the count is missing");
        static_cast<void>(child.GetText());
        static_cast<void>(child.GetAttribute("id"));
        if (child.GetNodeType() == vcl::TNodeType::ntElement && child.GetNodeName() == "firmware") {
            if (const std::optional<TFirmwareVersion> release = TFirmwareVersion::FromElement(child)) {
                fuzz::Expect(release->Version >= 0 && release->Version <= 0xFFFFFF, "a version part beyond 255");
                fuzz::Expect(release->Sha256.empty() || release->Sha256.size() == 64, "a digest of the wrong length");
                for (char c : release->Sha256)
                    fuzz::Expect((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'), "a digest not in lower-case hex");
            }
        }
        if (depth < 64)
            Walk(child, depth + 1);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    vcl::TXMLDocument document;
    document.SetMaxSize(64 * 1024);
    try {
        document.LoadFromXML(text);
    } catch (const vcl::EDOMParseError&) {
        fuzz::Expect(!document.GetActive(), "a refused document kept content");
        return 0;
    }
    fuzz::Expect(size <= 64 * 1024, "a document beyond the cap was read");
    // "<!DOCTYPE" may stand inside a comment, a processing instruction or a section of character
    // data; what must never be kept is a declaration, which would be a node of another kind at the
    // document's top.
    const vcl::TXMLNode top = document.GetDocumentNode();
    for (int i = 0; i < top.GetChildCount(); ++i)
        fuzz::Expect(top.GetChild(i).GetNodeType() != vcl::TNodeType::ntOther, "a document type declaration was accepted");
    Walk(top, 0);
    // Version texts on their own: a packed version never spills one part into the next.
    if (const std::optional<int32_t> packed = TFirmwareVersion::ParseVersion(text))
        fuzz::Expect(*packed >= 0 && *packed <= 0xFFFFFF, "a version text packed beyond its parts");
    return 0;
}
