// The demo's lines about an image's quality.
#ifndef OCULANT_DEMO_IMAGE_QUALITY_H
#define OCULANT_DEMO_IMAGE_QUALITY_H

#include <string>

// Prints, indented under the image's path, the quality report of the image
// at `hostPath` (the path as the library gives it to the host, in the OEM
// code page on Windows), or why there is none.
void PrintImageQuality(const std::string& hostPath);

#endif
