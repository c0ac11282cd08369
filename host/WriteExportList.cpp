// Writes the host's dynamic export list for the linker from the export list: every export that
// has a signature, so that a program linking the host offers exactly those by name.
#include "contracts/RTL/RT_HostExportList.h"

#include <fstream>
#include <iostream>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: " << (argc > 0 ? argv[0] : "WriteExportList") << " OUTPUT\n";
        return 2;
    }
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out << "{\n";
#define GORVIK_LIST_LINE(Name, Signature) out << "  " #Name ";\n";
    GORVIK_HOST_EXPORTS(GORVIK_EXPORT_IGNORE, GORVIK_LIST_LINE)
#undef GORVIK_LIST_LINE
    out << "};\n";
    out.close();
    if (!out) {
        std::cerr << "cannot write the export list " << argv[1] << '\n';
        return 1;
    }
    return 0;
}
