// The clipboard as the toolkit offers it: opened once for several formats put together, text in
// UTF-8, graphics in their clipboard format.
#pragma once

#include "vcl/Classes_Components.h"
#include "vcl/Forward.h"

#include "os/WinBase.h"

#include <cstdint>
#include <string>

namespace vcl {

VCL_EXCEPTION_CLASS(EClipboardException, rtl::Exception);

class TClipboard : public TPersistent {
public:
    TClipboard() = default;
    ~TClipboard() override;

    // Opens the clipboard; nested opens are counted and only the outermost Close closes it. The
    // first data put while open empties the clipboard, later data is added beside it.
    // EClipboardException "Cannot open clipboard" while another holds it open.
    void Open();
    void Close();
    // Drops whatever the clipboard holds.
    void Clear();
    bool HasFormat(uint16_t format) const;

    // The text (Unicode text, else the 8-bit text); empty when the clipboard holds none.
    std::string GetAsText();
    void SetAsText(const std::string& text);
    // The clipboard's data of a format (owned by the clipboard), and data handed to it.
    os::HANDLE GetAsHandle(uint16_t format);
    void SetAsHandle(uint16_t format, os::HANDLE data);
    // Puts a graphic (or a picture's graphic) on the clipboard in its format.
    void Assign(TPersistent* source) override;

protected:
    // Gives a bitmap or picture the clipboard's bitmap.
    void AssignTo(TPersistent* dest) override;

private:
    void Adding();
    int FOpenRefCount = 0;
    bool FEmptied = false;
};

// The module's clipboard object.
TClipboard& Clipboard();

} // namespace vcl
