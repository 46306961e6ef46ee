#include "image_quality.h"

#include "oculant_c.h"

#include <cstdint>
#include <cstdio>
#include <string>

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

namespace {

#if defined(_WIN32)
std::wstring FromOem(const std::string& text) {
    const int length = static_cast<int>(text.size());
    const int size = MultiByteToWideChar(CP_OEMCP, 0, text.data(), length, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size > 0 ? size : 0), L'\0');
    MultiByteToWideChar(CP_OEMCP, 0, text.data(), length, wide.data(), size);
    return wide;
}

// The image of that name in the images folder beside this executable, where
// the camera saves it: the OEM path cannot name a folder whose name holds a
// character the code page lacks, but the file's own name is ASCII.
std::wstring BesideThisExecutable(const std::string& hostPath) {
    std::wstring exe(32768, L'\0');
    const DWORD length = GetModuleFileNameW(nullptr, exe.data(), static_cast<DWORD>(exe.size()));
    exe.resize(length < exe.size() ? length : 0);
    const std::size_t folderEnd = exe.find_last_of(L'\\');
    const std::size_t nameStart = hostPath.find_last_of('\\');
    if (folderEnd == std::wstring::npos || nameStart == std::string::npos) {
        return std::wstring();
    }
    return exe.substr(0, folderEnd + 1) + L"images\\" + FromOem(hostPath.substr(nameStart + 1));
}

int QualityOfWide(const std::wstring& path, oculant_quality& report) {
    return oculant_image_quality_utf16(reinterpret_cast<const std::uint16_t*>(path.c_str()), &report);
}
#endif

int QualityOf(const std::string& hostPath, oculant_quality& report) {
#if defined(_WIN32)
    // The path is in the OEM code page: as wide text it names the same file,
    // unless the code page lost a character of it.
    const int code = QualityOfWide(FromOem(hostPath), report);
    const std::wstring beside =
        code == OCULANT_ERR_IMAGE_FILE ? BesideThisExecutable(hostPath) : std::wstring();
    return beside.empty() ? code : QualityOfWide(beside, report);
#else
    return oculant_image_quality_utf8(hostPath.c_str(), &report);
#endif
}

} // namespace

void PrintImageQuality(const std::string& hostPath) {
    oculant_quality q{};
    q.size = sizeof q;
    const int code = QualityOf(hostPath, q);
    if (code != OCULANT_OK) {
        std::printf("  quality: none, %s (error %d)\n", oculant_error_message(code), code);
        return;
    }
    std::printf("  quality: %.0f of 100\n", q.overall);
    std::printf("  pupil: centre (%.1f, %.1f), radius %.1f px; iris: centre (%.1f, %.1f), radius %.1f px\n",
                q.pupil_x, q.pupil_y, q.pupil_radius, q.iris_x, q.iris_y, q.iris_radius);
    std::printf("  usable iris area %.1f %%, iris-sclera contrast %.1f %%, iris-pupil contrast %.1f %%\n",
                q.usable_iris_area, q.iris_sclera_contrast, q.iris_pupil_contrast);
    std::printf("  pupil boundary circularity %.1f, grey-scale utilisation %.2f bits, sharpness %.1f\n",
                q.pupil_boundary_circularity, q.grey_scale_utilisation, q.sharpness);
    std::printf("  iris diameter %.1f px, pupil-iris ratio %.1f %%, iris-pupil concentricity %.1f, "
                "margin adequacy %.1f %%\n",
                q.iris_diameter, q.pupil_iris_ratio, q.iris_pupil_concentricity, q.margin_adequacy);
}
