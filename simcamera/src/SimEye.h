// The simulated camera's eye: a near-infrared picture drawn from a SySimEye,
// and the truth about what each of its pixels shows.
//
// Coordinates: the pixel in column x and row y (rows from the top of the
// picture as shown) sits at the point (x, y); its centre is that integer
// point. A pixel belongs to a circle of centre (cx, cy) and radius r when
// (x - cx)^2 + (y - cy)^2 < r^2: the pupil's centre pixel is the one at
// (pupilX, pupilY), and a circle found in the picture is within a pixel of
// the eye's when its centre is given in the same terms.
#ifndef SYUIRIS_SIM_EYE_H
#define SYUIRIS_SIM_EYE_H

#include "SyUIrisSim.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace sim {

constexpr int kImageWidth = 640;
constexpr int kImageHeight = 480;

// What a pixel shows, before the blur and the noise. Skin includes the lids'
// rims.
enum class EyePart : std::uint8_t { Skin, Sclera, Iris, Pupil, Reflection, Lash };

// An integer field of SySimEye, by the name SYUIRIS_SIM_EYE gives it, and
// the range it must keep. Besides, the pupil's radius must stay below the
// iris's and its circle inside the iris's.
struct EyeField {
    const char* name;
    int SySimEye::*member;
    int low, high;
};
// A function, not an array: the tests link this library beside the camera's
// shared library, which holds it too, and one global twice in a process is
// an ODR violation that AddressSanitizer stops at.
const std::array<EyeField, 12>& EyeFields();

// Each side's default eye, as SySim_DefaultEye gives it.
SySimEye DefaultEye(bool leftEye);
// Whether every field is within its range and the pupil's circle lies
// inside the iris's.
bool EyeValid(const SySimEye& eye);

// kImageWidth * kImageHeight grey levels, row by row from the top; empty for
// an eye that is not valid.
std::vector<std::uint8_t> DrawEye(const SySimEye& eye);
// The part each pixel of DrawEye's picture shows, in the same order; empty
// for an eye that is not valid. Every pixel is Skin for a closed eye or no
// eye, and Skin too for a blank or noise picture.
std::vector<EyePart> EyeParts(const SySimEye& eye);
// DrawEye's picture as a complete 8-bit greyscale BMP file (rows bottom-up,
// a grey palette); empty for an eye that is not valid.
std::string EyeBmp(const SySimEye& eye);
// The percentage of the iris annulus's pixels within the frame (inside the
// iris's circle, outside the pupil's) that show the iris, not a lid, a lash
// or a reflection; 0 when no pixel of the annulus is in the frame, -1 for an
// eye that is not valid or not SYSIM_EYE_OPEN.
double UsableIrisArea(const SySimEye& eye);

} // namespace sim

#endif
