/*
 * Prepares the simulated camera for the benchmarks and supplies pieces of a capture that they time
 * alone. A LeanCamera sets up the simulator before it initialises its reader, and resets it on
 * destruction. The simulator calls take no handle, so its settings are shared by whatever uses it
 * in the process.
 */
#include "lean_camera.h"

#include "common/ImageDir.h"
#include "platform/platform.h"

#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>

namespace bench {

bool BareWorker() {
    std::mutex mutex;
    bool done = true;
    // The launch policy forces a real thread. Capturing locals by reference works because get()
    // waits for the worker before they go out of scope.
    std::future<bool> run = std::async(std::launch::async, [&] {
        std::lock_guard<std::mutex> lock(mutex);
        return done;
    });
    return run.get();
}

const std::string& ImageFile(bool left) {
    // Resolved on the first call only; later calls return references to the same strings.
    static const std::string folder = Oculant::ImageDirForExecutable(
        std::filesystem::read_symlink("/proc/self/exe").string(), Oculant::platform::kPathSeparator);
    static const std::string leftPath = folder + Oculant::kLeftImageName;
    static const std::string rightPath = folder + Oculant::kRightImageName;
    return left ? leftPath : rightPath;
}

bool CheckImage(const std::string& path) { return Oculant::ImageFileSaved(path); }

void MakeImageFiles() {
    // A static initialiser runs once even if several threads arrive together.
    static const bool made = [] {
        std::filesystem::create_directories(std::filesystem::path(ImageFile(true)).parent_path());
        for (const bool left : {true, false}) {
            std::ofstream(ImageFile(left), std::ios::binary) << "BM";
        }
        return true;
    }();
    (void)made;
}

void PrepareLeanCamera(SySimCompletion how, int delayMs) {
    MakeImageFiles();
    SySim_Reset();
    SySim_SetRecording(0);
    SySim_SetImages(SYSIM_IMAGES_KEEP);
    SySim_SetCompletion(how, delayMs);
}

LeanCamera::LeanCamera(SySimCompletion how, int delayMs) {
    PrepareLeanCamera(how, delayMs);
    m_initialised = m_reader.InitIris(0);
}

LeanCamera::~LeanCamera() {
    // The destructor body runs before m_reader is destroyed, so the wait for pending work happens
    // while the reader still exists.
    SySim_WaitIdle(10000);
    SySim_Reset();
}

bool LeanCamera::Ready(benchmark::State& state) {
    if (!m_initialised) {
        state.SkipWithError("InitIris failed on the simulated camera");
    }
    return m_initialised;
}

} // namespace bench
