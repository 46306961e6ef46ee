// Captures both eyes and prints the two image paths: the smallest host of an
// installed Oculant.
#include <Oculant.h>

#include <cstdio>

int main() {
    Oculant::COculant reader;
    if (!reader.InitIris(0)) {
        std::fprintf(stderr, "InitIris failed (error %d)\n", reader.GetLastErrorCode());
        return 1;
    }
    Oculant::IrisDataInfo info;
    if (!reader.CollectIris(info, Oculant::EYE_BOTH, 20)) {
        std::fprintf(stderr, "CollectIris failed (error %d)\n", reader.GetLastErrorCode());
        return 1;
    }
    std::printf("left: %s\nright: %s\n", info.strLeftImagePath.c_str(), info.strRightImagePath.c_str());
    return reader.CleanUp() ? 0 : 1;
}
