// Writes the images folder that the operator derives for this executable
// into the file named by the first argument, byte for byte.
#include "operator_access.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 2) {
        return 2;
    }
    Oculant::C308Operator op;
    Oculant::C308OperatorAccess::InitImageDir(op);
    const std::string dir = Oculant::C308OperatorAccess::ImageDir(op);
    std::FILE* out = std::fopen(argv[1], "wb");
    if (out == nullptr) {
        return 2;
    }
    std::fwrite(dir.data(), 1, dir.size(), out);
    std::fclose(out);
    return 0;
}
