// A synthetic eye, as the camera would save it.
#ifndef SYUIRIS_SIM_EYEBITMAP_H
#define SYUIRIS_SIM_EYEBITMAP_H

#include <string>

namespace sim {

constexpr int kImageWidth = 640;
constexpr int kImageHeight = 480;

// A complete 8-bit greyscale BMP file of kImageWidth x kImageHeight pixels:
// skin, sclera, a textured iris and the pupil. Left and right eyes differ.
std::string EyeBitmap(bool leftEye);

} // namespace sim

#endif
