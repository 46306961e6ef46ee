#include "SimImages.h"

#include "SimEye.h"
#include "SimPlatform.h"

#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <utility>

namespace sim {
namespace {

// The pictures of the last few eyes saved, so that an eye is drawn once
// however often it is saved: captures save the same two eyes thousands of
// times. Shared by every thread that saves.
class BmpCache {
  public:
    std::shared_ptr<const std::string> Get(const SySimEye& eye) {
        if (auto bmp = Find(eye)) {
            return bmp;
        }
        // Drawn outside the lock: another eye's save need not wait for it.
        // Two threads that draw the same eye at once keep the first picture.
        auto drawn = std::make_shared<const std::string>(EyeBmp(eye));
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (auto bmp = FindLocked(eye)) {
            return bmp;
        }
        if (m_entries.size() == kCapacity) {
            m_entries.pop_front();
        }
        m_entries.emplace_back(eye, drawn);
        return drawn;
    }

  private:
    std::shared_ptr<const std::string> Find(const SySimEye& eye) {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return FindLocked(eye);
    }
    std::shared_ptr<const std::string> FindLocked(const SySimEye& eye) const {
        for (const auto& [cached, bmp] : m_entries) {
            if (std::memcmp(&cached, &eye, sizeof eye) == 0) {
                return bmp;
            }
        }
        return nullptr;
    }

    static constexpr std::size_t kCapacity = 8;
    std::mutex m_mutex;
    std::deque<std::pair<SySimEye, std::shared_ptr<const std::string>>> m_entries; // m_mutex
};

std::shared_ptr<const std::string> Picture(const SySimEye& eye) {
    // Never destroyed: the camera's thread may save while the host exits.
    static BmpCache& cache = *std::make_unique<BmpCache>().release();
    return cache.Get(eye);
}

void SaveOne(bool leftEye, SySimImages kind, const SySimEye& eye) {
    const char* name = leftEye ? kLeftImageName : kRightImageName;
    switch (kind) {
    case SYSIM_IMAGES_BMP:
        platform::WriteImage(name, *Picture(eye));
        break;
    case SYSIM_IMAGES_EMPTY:
        platform::WriteImage(name, std::string());
        break;
    case SYSIM_IMAGES_NONE:
        platform::RemoveImage(name);
        break;
    case SYSIM_IMAGES_KEEP:
        break;
    }
}

} // namespace

void SaveEnrollImages(Eyes eyes, SySimImages left, SySimImages right, const SySimEye& leftEye,
                      const SySimEye& rightEye, const SaveOptions& options) {
    const bool withLeft = eyes != Eyes::Right && left != SYSIM_IMAGES_KEEP;
    const bool withRight = eyes != Eyes::Left && right != SYSIM_IMAGES_KEEP;
    // Keeping touches nothing, not even the folder.
    if ((!withLeft && !withRight) || !platform::PrepareImagesFolder(options.createImageDir) ||
        !options.saveEnrollImage) {
        return;
    }
    if (withLeft) {
        SaveOne(true, left, leftEye);
    }
    if (withRight) {
        SaveOne(false, right, rightEye);
    }
}

void SaveReplayedImages(const std::vector<ReplayImage>& images) {
    if (images.empty() || !platform::PrepareImagesFolder(true)) {
        return;
    }
    for (const ReplayImage& image : images) {
        if (!image.present) {
            platform::RemoveImage(image.file.c_str());
        } else if (image.copy) {
            platform::WriteImage(image.file.c_str(), *image.copy);
        } else {
            // Any picture will do where the recorder kept no copy; the size
            // is what a host may look at.
            std::string bytes = *Picture(DefaultEye(image.file != kRightImageName));
            bytes.resize(static_cast<std::size_t>(image.size), '\0');
            platform::WriteImage(image.file.c_str(), bytes);
        }
    }
}

} // namespace sim
