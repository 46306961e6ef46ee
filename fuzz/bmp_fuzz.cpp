// Fuzzes the BMP reader with arbitrary bytes, and the assessment with every
// image the reader accepts. The reader must never read outside the input
// (AddressSanitizer), and an accepted image must be as large as its header
// says; a report, when there is one, must hold its measures in their
// ranges.
#include "quality/BmpReader.h"
#include "quality/IrisQuality.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "image check failed: %s\n", what);
    std::abort();
}

bool Within(double value, double lo, double hi) { return std::isfinite(value) && value >= lo && value <= hi; }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace Oculant::quality;
    // A copy of exactly the input's size: a read past its end is a read
    // outside the allocation.
    const std::vector<std::uint8_t> bytes(data, data + size);
    GreyImage image;
    if (ReadBmp(bytes.data(), bytes.size(), image) != Outcome::Ok) {
        return 0;
    }
    if (image.width < 1 || image.height < 1 || image.width > kMaxImageSide || image.height > kMaxImageSide ||
        image.pixels.size() !=
            static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height)) {
        Fail("the image's size");
    }
    Report report;
    if (Assess(image, report) == Outcome::Ok) {
        const double percentages[] = {report.overall,
                                      report.usableIrisArea,
                                      report.irisScleraContrast,
                                      report.irisPupilContrast,
                                      report.pupilBoundaryCircularity,
                                      report.irisPupilConcentricity,
                                      report.marginAdequacy,
                                      report.sharpness};
        for (const double p : percentages) {
            if (!Within(p, 0, 100)) {
                Fail("a measure out of 0 to 100");
            }
        }
        if (!Within(report.greyScaleUtilisation, 0, 8) || !Within(report.pupil.radius, 1, 1e6) ||
            !Within(report.iris.radius, report.pupil.radius, 1e6)) {
            Fail("the entropy or the circles");
        }
    }
    return 0;
}
