/*
 * Makes each record the sole owner of two heap buffers, which a move hands over, leaving null and
 * length 0 behind, and which destruction or being assigned to frees.
 */
#include "Oculant.h"

#include <utility>

namespace Oculant {
namespace {

// Not a member: the record's members are all exported, and this is no part
// of its interface.
void ReleaseBuffers(IrisDataInfo& record) noexcept {
    // The buffers must come from new[]; a null one is fine, as delete[] then does nothing.
    delete[] record.pBuffer1;
    record.pBuffer1 = nullptr;
    delete[] record.pBuffer2;
    record.pBuffer2 = nullptr;
}

} // namespace

IrisDataInfo::IrisDataInfo() = default;

IrisDataInfo::IrisDataInfo(IrisDataInfo&& other) noexcept
    : pBuffer1(std::exchange(other.pBuffer1, nullptr)), nBuffer1Len(std::exchange(other.nBuffer1Len, 0)),
      pBuffer2(std::exchange(other.pBuffer2, nullptr)), nBuffer2Len(std::exchange(other.nBuffer2Len, 0)),
      strLeftImagePath(std::move(other.strLeftImagePath)),
      strRightImagePath(std::move(other.strRightImagePath)) {}

IrisDataInfo& IrisDataInfo::operator=(IrisDataInfo&& other) noexcept {
    // Moving a record onto itself would otherwise free both buffers and leave null pointers beside
    // the old lengths, say 100.
    if (this != &other) {
        // Before the pointers are overwritten, or the old buffers would leak.
        ReleaseBuffers(*this);
        pBuffer1 = std::exchange(other.pBuffer1, nullptr);
        nBuffer1Len = std::exchange(other.nBuffer1Len, 0);
        pBuffer2 = std::exchange(other.pBuffer2, nullptr);
        nBuffer2Len = std::exchange(other.nBuffer2Len, 0);
        strLeftImagePath = std::move(other.strLeftImagePath);
        strRightImagePath = std::move(other.strRightImagePath);
    }
    return *this;
}

IrisDataInfo::~IrisDataInfo() { ReleaseBuffers(*this); }

} // namespace Oculant
