// A reader on a simulated camera that costs as little as a camera can: no
// call record, no image written (the files it reports were made once,
// beforehand), completions as each benchmark asks.
#ifndef OCULANT_BENCH_LEAN_CAMERA_H
#define OCULANT_BENCH_LEAN_CAMERA_H

#include "Oculant.h"
#include "SyUIrisSim.h"

#include <benchmark/benchmark.h>

#include <string>

namespace bench {

// The floor of a capture in this design: one std::async worker that takes a
// mutex, finds the flag already set and returns.
bool BareWorker();

// The path of an image file the library checks, as the library writes it;
// and the library's own check of one.
const std::string& ImageFile(bool left);
bool CheckImage(const std::string& path);

// Makes the two image files the library will check, once per process.
void MakeImageFiles();

// Sets the simulated camera up as lean as it goes, completing as asked.
void PrepareLeanCamera(SySimCompletion how, int delayMs);

class LeanCamera {
  public:
    LeanCamera(SySimCompletion how, int delayMs);
    ~LeanCamera();
    LeanCamera(const LeanCamera&) = delete;
    LeanCamera& operator=(const LeanCamera&) = delete;

    // False, with the benchmark marked as failed, when the camera did not come up.
    bool Ready(benchmark::State& state);
    Oculant::COculant& Reader() { return m_reader; }

  private:
    Oculant::COculant m_reader;
    bool m_initialised = false;
};

} // namespace bench

#endif
