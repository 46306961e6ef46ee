// The error one public call recorded, kept apart from every other call's:
// the C interface gives each host thread the codes of its own calls.
#ifndef OCULANT_OPERATOR_CALLERROR_H
#define OCULANT_OPERATOR_CALLERROR_H

#include <atomic>

namespace Oculant {

// A recorded code and whether it is the SDK's own number (a failed result
// or status made positive), which may fall in the library's range.
struct RecordedError {
    int code = 0;
    bool fromSdk = false;
};

// Written by whichever of the call's threads records (the host's, the
// call's SDK thread, the SDK's for a capture's completion); read by the
// host's once the call has returned. Atomic: those threads do not share a
// lock.
class CallError {
  public:
    void Store(RecordedError error) { m_error.store(error); }
    RecordedError Load() const { return m_error.load(); }

  private:
    std::atomic<RecordedError> m_error{RecordedError{}};
    static_assert(std::atomic<RecordedError>::is_always_lock_free,
                  "a code is read at any time, without a lock");
};

} // namespace Oculant

#endif // OCULANT_OPERATOR_CALLERROR_H
