// The shared image list and its images found by name or by document kind.
#include "RTL/RT_WorkspaceAccess.h"

#include "RTL/RT_ClientServerInterface.h"
#include "RTL/RT_OsServices.h"
#include "RTL/RT_ProductFolders.h"
#include "RTL/RT_WorkspaceAccess_Internal.h"
#include "rtl/SysUtils.h"
#include "vcl/Graphics.h"

#include <memory>
#include <utility>
#include <vector>

namespace gorvik {

namespace {

constexpr uint32_t kMagenta = 0xFFFF00FFu;

struct TImageCache {
    std::unique_ptr<TImageListForm> Form;
    // (name, image index); names compare ignoring case.
    std::unique_ptr<std::vector<std::pair<std::string, int32_t>>> Names;
};

// Made on first use, which may come after the library's unloading was registered: kept until the
// process ends, so that the unloading still finds it.
TImageCache& Images() {
    static auto* cache = new TImageCache();
    return *cache;
}

int32_t CachedIndex(std::string_view name) {
    const TImageCache& cache = Images();
    if (cache.Names)
        for (const auto& [cachedName, index] : *cache.Names)
            if (rtl::SameText(cachedName, name))
                return index;
    return -1;
}

int32_t Remember(std::string_view name, int32_t index) {
    TImageCache& cache = Images();
    if (!cache.Names)
        cache.Names = std::make_unique<std::vector<std::pair<std::string, int32_t>>>();
    cache.Names->emplace_back(std::string(name), index);
    return index;
}

// The name without any folder part, whichever delimiter it uses.
std::string BaseName(std::string_view name) {
    const size_t slash = name.find_last_of("/\\");
    return std::string(slash == std::string_view::npos ? name : name.substr(slash + 1));
}

// Deletes the file when the scope ends, whatever happened in it.
class TFileRemover {
public:
    explicit TFileRemover(std::string fileName) : FFileName(std::move(fileName)) {}
    ~TFileRemover() {
        if (!FFileName.empty())
            rtl::DeleteFile(FFileName);
    }
    TFileRemover(const TFileRemover&) = delete;
    TFileRemover& operator=(const TFileRemover&) = delete;
    void Set(std::string fileName) { FFileName = std::move(fileName); }

private:
    std::string FFileName;
};

// The shell's small icon for a file with the name's extension, drawn on a magenta bitmap of the
// list's size; false when the shell gives none.
bool ShellIconBitmap(std::string_view name, TBitmapImage& bitmap) {
    const std::string temporary = CreateTempFileName();
    if (temporary.empty())
        return false;
    TFileRemover remover(temporary);
    const std::string named = rtl::ExtractFilePath(temporary) + BaseName(name);
    if (!rtl::RenameFile(temporary, named))
        return false;
    remover.Set(named);
    TBitmapImage icon;
    if (!GetShellSmallIcon(named, icon))
        return false;
    const vcl::TImageList& list = GetMainImageList();
    bitmap = TBitmapImage::Filled(list.GetWidth(), list.GetHeight(), kMagenta);
    bitmap.Draw(icon, 0, 0);
    return true;
}

// Adds the bitmap's cells to the shared list, its bottom-left colour transparent.
int32_t AddToMainList(const TBitmapImage& bitmap) {
    const std::unique_ptr<vcl::TBitmap> picture = ToToolkitBitmap(bitmap);
    const int32_t index = GetMainImageList().AddMasked(picture.get(), ToToolkitColor(bitmap.TransparentColor()));
    if (index < 0)
        throw rtl::Exception("The image list cannot take an image of " + std::to_string(bitmap.Width) + " x " +
                             std::to_string(bitmap.Height) + " pixels");
    return index;
}

} // namespace

TImageListForm::TImageListForm() : Main_ImageList(nullptr, 16, 16) {
    vcl::TBitmap stored;
    stored.LoadFromResourceName(vcl::HInstance(), "MAIN_IMAGELIST");
    Main_ImageList.AddMasked(&stored, vcl::clFuchsia);
}

vcl::TImageList& GetMainImageList() {
    TImageCache& cache = Images();
    if (!cache.Form)
        cache.Form = std::make_unique<TImageListForm>();
    return cache.Form->Main_ImageList;
}

int32_t ImageIndexByName(std::string_view name) {
    const int32_t cached = CachedIndex(name);
    if (cached >= 0)
        return cached;
    if (rtl::StartsText("UNKNOWN", name)) {
        TBitmapImage bitmap;
        if (!ShellIconBitmap(name, bitmap))
            return -1;
        return Remember(name, AddToMainList(bitmap));
    }
    for (const std::string& folder : {GetDocumentImagesFolder(), GetButtonsFolder()}) {
        const std::string fileName = folder + std::string(name) + ".bmp";
        if (!rtl::FileExists(fileName))
            continue;
        const TBitmapImage bitmap = LoadBitmapFile(fileName);
        return Remember(name, AddToMainList(bitmap));
    }
    return -1;
}

int32_t ImageIndexForDocumentKind(std::string_view documentKind) {
    const rtl::ComPtr<IClient> client = GetClient();
    if (!client)
        return -1;
    std::u16string imageName;
    rtl::CheckResult(client->GetDocumentKindImageName(rtl::Utf8ToUtf16(documentKind), 1, imageName));
    return ImageIndexByName(rtl::Utf16ToUtf8(imageName));
}

namespace detail {

void FinalizeImages() {
    TImageCache& cache = Images();
    cache.Names.reset();
    cache.Form.reset();
}

} // namespace detail

} // namespace gorvik
