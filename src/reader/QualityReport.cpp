#include "QualityReport.h"

#include "quality/BmpReader.h"
#include "quality/IrisQuality.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <system_error>
#include <vector>

namespace Oculant {
namespace {

// The largest image read plus room for any header and palette; a longer
// file is not one of the camera's images.
constexpr std::uint64_t kMaxFileBytes =
    static_cast<std::uint64_t>(quality::kMaxImageSide) * quality::kMaxImageSide + std::uint64_t{64} * 1024;

enum class FileRead { Ok, Unreadable, TooLarge };

FileRead ReadWholeFile(const platform::NativePath& path, std::vector<std::uint8_t>& bytes) {
    // Only a file: a folder reads as nothing, and opening a pipe or a device
    // could wait for a writer for good.
    std::error_code error;
    if (!std::filesystem::is_regular_file(std::filesystem::path(path), error)) {
        return FileRead::Unreadable;
    }
    std::ifstream file;
    platform::OpenFile(file, path, std::ios::binary | std::ios::ate);
    if (!file) {
        return FileRead::Unreadable;
    }
    const std::streamoff size = file.tellg();
    if (size < 0) {
        return FileRead::Unreadable;
    }
    if (static_cast<std::uint64_t>(size) > kMaxFileBytes) {
        return FileRead::TooLarge;
    }
    bytes.resize(static_cast<std::size_t>(size));
    file.seekg(0);
    file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
    return file ? FileRead::Ok : FileRead::Unreadable;
}

oculant_quality Translated(const quality::Report& from) {
    oculant_quality to{};
    to.size = sizeof(oculant_quality);
    to.overall = from.overall;
    to.usable_iris_area = from.usableIrisArea;
    to.iris_sclera_contrast = from.irisScleraContrast;
    to.iris_pupil_contrast = from.irisPupilContrast;
    to.pupil_boundary_circularity = from.pupilBoundaryCircularity;
    to.grey_scale_utilisation = from.greyScaleUtilisation;
    to.iris_diameter = from.irisDiameter;
    to.pupil_iris_ratio = from.pupilIrisRatio;
    to.iris_pupil_concentricity = from.irisPupilConcentricity;
    to.margin_adequacy = from.marginAdequacy;
    to.sharpness = from.sharpness;
    to.pupil_x = from.pupil.x;
    to.pupil_y = from.pupil.y;
    to.pupil_radius = from.pupil.radius;
    to.iris_x = from.iris.x;
    to.iris_y = from.iris.y;
    to.iris_radius = from.iris.radius;
    return to;
}

// The fields after `size` that fit whole in the caller's report; `size`
// stays the caller's, and a field the size cuts through is not written.
void CopyFitting(const oculant_quality& full, oculant_quality& report) {
    const std::size_t start = offsetof(oculant_quality, overall);
    const std::size_t room =
        (report.size < sizeof(oculant_quality) ? report.size : sizeof(oculant_quality)) - start;
    std::memcpy(reinterpret_cast<unsigned char*>(&report) + start,
                reinterpret_cast<const unsigned char*>(&full) + start,
                room / sizeof(double) * sizeof(double));
}

} // namespace

bool QualityReportUsable(const oculant_quality* report) {
    return report != nullptr && report->size >= offsetof(oculant_quality, overall) + sizeof(double);
}

int QualityOfFile(const platform::NativePath& path, oculant_quality& report) noexcept {
    try {
        std::vector<std::uint8_t> bytes;
        switch (ReadWholeFile(path, bytes)) {
        case FileRead::Unreadable:
            return OCULANT_ERR_IMAGE_FILE;
        case FileRead::TooLarge:
            return OCULANT_ERR_IMAGE_FORMAT;
        case FileRead::Ok:
            break;
        }
        quality::GreyImage image;
        if (quality::ReadBmp(bytes.data(), bytes.size(), image) != quality::Outcome::Ok) {
            return OCULANT_ERR_IMAGE_FORMAT;
        }
        bytes = std::vector<std::uint8_t>(); // the file's bytes are not needed beside the image
        quality::Report found;
        if (quality::Assess(image, found) != quality::Outcome::Ok) {
            return OCULANT_ERR_NO_EYE;
        }
        CopyFitting(Translated(found), report);
        return OCULANT_OK;
    } catch (const std::bad_alloc&) {
        return OCULANT_ERR_NO_MEMORY;
    } catch (...) {
        // A stream that throws on a failure it was not asked to report.
        return OCULANT_ERR_IMAGE_FILE;
    }
}

} // namespace Oculant
