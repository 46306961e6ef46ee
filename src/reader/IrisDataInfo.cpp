#include "Oculant.h"

#include <utility>

namespace Oculant {

IrisDataInfo::IrisDataInfo() = default;

IrisDataInfo::IrisDataInfo(IrisDataInfo&& other) noexcept
    : pBuffer1(std::exchange(other.pBuffer1, nullptr)), nBuffer1Len(std::exchange(other.nBuffer1Len, 0)),
      pBuffer2(std::exchange(other.pBuffer2, nullptr)), nBuffer2Len(std::exchange(other.nBuffer2Len, 0)),
      strLeftImagePath(std::move(other.strLeftImagePath)),
      strRightImagePath(std::move(other.strRightImagePath)) {}

IrisDataInfo& IrisDataInfo::operator=(IrisDataInfo&& other) noexcept {
    if (this != &other) {
        ReleaseBuffers();
        pBuffer1 = std::exchange(other.pBuffer1, nullptr);
        nBuffer1Len = std::exchange(other.nBuffer1Len, 0);
        pBuffer2 = std::exchange(other.pBuffer2, nullptr);
        nBuffer2Len = std::exchange(other.nBuffer2Len, 0);
        strLeftImagePath = std::move(other.strLeftImagePath);
        strRightImagePath = std::move(other.strRightImagePath);
    }
    return *this;
}

IrisDataInfo::~IrisDataInfo() { ReleaseBuffers(); }

void IrisDataInfo::ReleaseBuffers() noexcept {
    delete[] pBuffer1;
    pBuffer1 = nullptr;
    delete[] pBuffer2;
    pBuffer2 = nullptr;
}

} // namespace Oculant
