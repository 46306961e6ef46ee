// Which capture a stop belongs to, and what it does to it, by the phase the
// capture was in when the stop came. A stop the SDK accepted ends the capture
// it was meant for: before the capture's enroll call no enrollment exists to
// stop, so the capture makes none; during the call the SDK may not have
// begun it yet, so the capture stops it again once the call has returned.
#ifndef OCULANT_OPERATOR_CAPTURESTOPS_H
#define OCULANT_OPERATOR_CAPTURESTOPS_H

#include <cstdint>

namespace Oculant {

// Plain state: the caller keeps it under its lock.
class CaptureStops {
  public:
    // What a stop saw of the running capture as it began.
    struct Made {
        std::uint64_t capture = 0; // 0: no capture ran
        bool beforeEnrollReturned = false;
    };
    // What the stopping thread does once the SDK accepted its stop.
    enum class Then {
        Nothing,
        Wake,      // the capture may be waiting before its enroll call
        StopAgain, // the capture's enrollment began after the stop reached the SDK
    };

    // A capture starts, before any of its SDK calls, and ends.
    void Begin();
    void End();

    // A stop begins: until it is answered, the capture does not make its
    // enroll call, so that a stop made before the call stops it whenever
    // the SDK's answer comes.
    Made StopMade();
    // The SDK answered that stop (`accepted` false also when it was given
    // up or failed).
    Then Answered(const Made& made, bool accepted);
    // The reader is being destroyed: the running capture ends at once, and
    // so does any that starts later. True when one was running.
    bool Abort();

    // The running capture was stopped before its enroll call: it makes none.
    bool Stopped() const { return m_stopped; }
    bool Aborted() const { return m_aborted; }

    // Whether the capture may decide on its enroll call: no stop made for
    // it, or for a capture before it, is still unanswered (an earlier
    // capture's stop that reaches the SDK late would stop this capture's
    // enrollment).
    bool MayEnroll() const { return (m_unanswered == 0 && m_earlierUnanswered == 0) || m_stopped; }
    // Before the enroll call: false when the capture's stop came first.
    bool EnterEnroll();
    // After it: true when the SDK must be asked to stop again, the stop
    // having been accepted while the call ran.
    bool EnrollReturned(bool accepted);

  private:
    enum class Phase { Idle, BeforeEnroll, InEnroll, AfterEnroll };
    Phase m_phase = Phase::Idle;
    std::uint64_t m_capture = 0; // the running or latest capture's number
    bool m_stopped = false;
    bool m_aborted = false;
    bool m_closing = false;      // aborted for good
    int m_unanswered = 0;        // stops made for the running capture, not yet answered
    int m_earlierUnanswered = 0; // stops made for captures that have ended, not yet answered
};

} // namespace Oculant

#endif // OCULANT_OPERATOR_CAPTURESTOPS_H
