// A host that captures both eyes through the exported class on the simulated
// camera and checks the paths it receives: the system's OEM conversion of its
// real folder, then \images\ and the file names. It writes the left path's
// bytes to the file named by its argument and prints its OEM code page.
// Exit code 0 when the capture succeeded with those paths.
#include "Oculant.h"
#include "SyUIrisSim.h"
#include "test_support.h"

#include <windows.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc < 2) {
        return 2;
    }
    std::printf("OEM code page %u\n", GetOEMCP());
    SySim_SetCompletion(SYSIM_COMPLETION_INLINE, 0);
    Oculant::COculant reader;
    Oculant::IrisDataInfo info;
    if (!reader.InitIris(0) || !reader.CollectIris(info, Oculant::EYE_BOTH, 10)) {
        std::printf("the capture failed with %d\n", reader.GetLastErrorCode());
        return 1;
    }
    const std::string folder = ImagesFolderText(); // the system's OEM conversion of the folder
    if (info.strLeftImagePath != folder + "enroll_left_irisimage_step0.bmp" ||
        info.strRightImagePath != folder + "enroll_right_irisimage_step0.bmp") {
        std::printf("the paths are not the OEM text of the folder\n");
        return 3;
    }
    std::FILE* out = std::fopen(argv[1], "wb");
    if (out == nullptr) {
        return 2;
    }
    std::fwrite(info.strLeftImagePath.data(), 1, info.strLeftImagePath.size(), out);
    std::fclose(out);
    std::printf("captured\n");
    return 0;
}
