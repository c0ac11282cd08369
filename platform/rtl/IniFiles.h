// Settings files of sections and key=value lines: the common reading and writing of typed values,
// the file that writes every change through at once and the one kept in memory until UpdateFile.
#pragma once

#include "rtl/Classes.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace rtl {

// A settings file that cannot be written, or a key or value it cannot hold.
RTL_EXCEPTION_CLASS(EIniFileException, Exception);

// Raises EIniFileException naming the file when a settings file could not give the value back
// as written (a line break anywhere, a key that is empty, holds "=" or starts a comment or header).
void CheckIniStorable(const std::string& fileName, std::string_view section, std::string_view ident,
                      std::string_view value);

// Storage of sections holding key=value pairs. Sections and keys are found regardless of ASCII
// letter case. The typed readers give the default when the key is missing or its text does not
// convert; the typed writers store texts ("1"/"0" for Booleans, locale-free numbers).
class TCustomIniFile : public TObject {
public:
    explicit TCustomIniFile(std::string fileName) : FFileName(std::move(fileName)) {}
    TCustomIniFile(const TCustomIniFile&) = delete;
    TCustomIniFile& operator=(const TCustomIniFile&) = delete;

    const std::string& GetFileName() const { return FFileName; }

    virtual std::string ReadString(std::string_view section, std::string_view ident,
                                   std::string_view defaultValue) const = 0;
    virtual void WriteString(std::string_view section, std::string_view ident, std::string_view value) = 0;
    // Decimal, or hexadecimal after "$" or "0x".
    virtual int32_t ReadInteger(std::string_view section, std::string_view ident, int32_t defaultValue) const;
    virtual void WriteInteger(std::string_view section, std::string_view ident, int32_t value);
    // An integer: 0 false, anything else true.
    virtual bool ReadBool(std::string_view section, std::string_view ident, bool defaultValue) const;
    virtual void WriteBool(std::string_view section, std::string_view ident, bool value);
    virtual double ReadFloat(std::string_view section, std::string_view ident, double defaultValue) const;
    virtual void WriteFloat(std::string_view section, std::string_view ident, double value);

    // Replaces the content of strings with the key names of the section, in file order.
    virtual void ReadSection(std::string_view section, TStrings& strings) const = 0;
    // Replaces the content of strings with the section names, in file order.
    virtual void ReadSections(TStrings& strings) const = 0;
    // Replaces the content of strings with the section's key=value lines.
    virtual void ReadSectionValues(std::string_view section, TStrings& strings) const = 0;
    // True when the section holds at least one key.
    virtual bool SectionExists(std::string_view section) const;
    virtual bool ValueExists(std::string_view section, std::string_view ident) const;
    virtual void EraseSection(std::string_view section) = 0;
    virtual void DeleteKey(std::string_view section, std::string_view ident) = 0;
    // Writes what is still pending to the file.
    virtual void UpdateFile() = 0;

private:
    std::string FFileName;
};

namespace detail {
class TIniDocument;
}

// A settings file on disk that is read at every call and written at every change, so that it
// always holds what was last written (a missing file reads as empty and is created by the
// first change). Lines are written ending with CR LF and read ending with CR LF, LF or CR; keys
// and values are read without surrounding blanks; comment lines (";") and blank lines are kept.
// A change that cannot be written, or a key or value the file could not give back (a line
// break anywhere, "=" in a key), raises EIniFileException and leaves the file as it was.
class TIniFile : public TCustomIniFile {
public:
    explicit TIniFile(std::string fileName);

    std::string ReadString(std::string_view section, std::string_view ident,
                           std::string_view defaultValue) const override;
    void WriteString(std::string_view section, std::string_view ident, std::string_view value) override;
    void ReadSection(std::string_view section, TStrings& strings) const override;
    void ReadSections(TStrings& strings) const override;
    void ReadSectionValues(std::string_view section, TStrings& strings) const override;
    bool ValueExists(std::string_view section, std::string_view ident) const override;
    void EraseSection(std::string_view section) override;
    void DeleteKey(std::string_view section, std::string_view ident) override;
    // Nothing is pending: every change is already in the file.
    void UpdateFile() override;
    // Many changes as one: under the file's lock, the file is read once, `change` works on its
    // content in memory and the result replaces the file at once. When `change` raises, or the
    // file cannot be read or written (EIniFileException), the file stays as it was.
    void Update(const std::function<void(TCustomIniFile&)>& change);

private:
    detail::TIniDocument LoadForReading() const;
    detail::TIniDocument LoadForChange() const;
    void Store(const detail::TIniDocument& document);
};

// A settings file read once into memory when created (a missing file gives an empty one); changes
// stay in memory until UpdateFile writes the whole file, replacing it at once. Reading and
// writing rules as for TIniFile.
class TMemIniFile : public TCustomIniFile {
public:
    explicit TMemIniFile(std::string fileName);
    ~TMemIniFile() override;

    std::string ReadString(std::string_view section, std::string_view ident,
                           std::string_view defaultValue) const override;
    void WriteString(std::string_view section, std::string_view ident, std::string_view value) override;
    void ReadSection(std::string_view section, TStrings& strings) const override;
    void ReadSections(TStrings& strings) const override;
    void ReadSectionValues(std::string_view section, TStrings& strings) const override;
    bool ValueExists(std::string_view section, std::string_view ident) const override;
    void EraseSection(std::string_view section) override;
    void DeleteKey(std::string_view section, std::string_view ident) override;
    // Writes the whole content to the file; the error of the file routines when it cannot.
    void UpdateFile() override;

private:
    std::unique_ptr<detail::TIniDocument> FDocument;
};

} // namespace rtl
