// A host that captures both eyes through the C interface on the simulated
// camera, from whatever folder it was copied to, and writes the image paths
// it receives into that folder: paths.utf8 (the UTF-8 paths, left and right,
// each followed by a NUL) and paths.utf16 (the UTF-16 ones, likewise, as
// little-endian units), and quality.txt: for each eye, the codes of
// oculant_capture_quality and of oculant_image_quality_utf8 and _utf16 on
// those paths, whether the reports that came back are the same, and the
// overall score of the first. Exit code 0 once the files are written, 1
// when the capture failed, 2 when a file could not be written.
#include "SyUIrisSim.h"
#include "oculant_c.h"
#include "quality_fields.h"
#include "test_support.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

namespace {

std::string Utf8Path(const oculant_reader* reader, int eye) {
    std::string text(oculant_image_path_utf8(reader, eye, nullptr, 0) + 1, '\0');
    text.resize(oculant_image_path_utf8(reader, eye, text.data(), text.size()));
    return text;
}

std::u16string Utf16Path(const oculant_reader* reader, int eye) {
    std::u16string text(oculant_image_path_utf16(reader, eye, nullptr, 0) + 1, u'\0');
    text.resize(
        oculant_image_path_utf16(reader, eye, reinterpret_cast<std::uint16_t*>(text.data()), text.size()));
    return text;
}

bool Write(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

void AppendUnits(std::string& bytes, const std::u16string& units) {
    for (const char16_t unit : units) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    bytes.append(2, '\0');
}

// One line of quality.txt for `eye`.
std::string QualityLine(oculant_reader* reader, int eye, const std::string& utf8,
                        const std::u16string& utf16) {
    oculant_quality reports[3] = {};
    for (oculant_quality& report : reports) {
        report.size = sizeof report;
    }
    const int codes[3] = {
        oculant_capture_quality(reader, eye, &reports[0]),
        oculant_image_quality_utf8(utf8.c_str(), &reports[1]),
        oculant_image_quality_utf16(reinterpret_cast<const std::uint16_t*>(utf16.c_str()), &reports[2])};
    const bool same = SameReport(reports[0], reports[1]) && SameReport(reports[0], reports[2]);
    char line[160];
    std::snprintf(line, sizeof line, "%s %d %d %d %s %.1f\n", eye == OCULANT_EYE_LEFT ? "left" : "right",
                  codes[0], codes[1], codes[2], same ? "same" : "differ", reports[0].overall);
    return line;
}

} // namespace

int main() {
    SySim_SetCompletion(SYSIM_COMPLETION_INLINE, 0);
    oculant_reader* reader = oculant_reader_create();
    if (oculant_init(reader, 0) != 1 || oculant_collect(reader, OCULANT_EYE_BOTH, 10) != 1) {
        std::printf("the capture failed with %d\n", oculant_last_error(reader));
        oculant_reader_destroy(reader);
        return 1;
    }
    std::string utf8;
    std::string utf16;
    std::string quality;
    for (const int eye : {OCULANT_EYE_LEFT, OCULANT_EYE_RIGHT}) {
        const std::string path8 = Utf8Path(reader, eye);
        const std::u16string path16 = Utf16Path(reader, eye);
        utf8 += path8;
        utf8.push_back('\0');
        AppendUnits(utf16, path16);
        quality += QualityLine(reader, eye, path8, path16);
    }
    oculant_reader_destroy(reader);
    const std::filesystem::path folder = ExecutableFolder();
    return Write(folder / "paths.utf8", utf8) && Write(folder / "paths.utf16", utf16) &&
                   Write(folder / "quality.txt", quality)
               ? 0
               : 2;
}
