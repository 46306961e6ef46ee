// Which completion ends which enrollment. The camera finishes enrollments in
// the order they started, one completion each, and its handlers carry no
// context: counting is all that tells a completion's enrollment.
#ifndef OCULANT_OPERATOR_ENROLLMENTLEDGER_H
#define OCULANT_OPERATOR_ENROLLMENTLEDGER_H

#include <cstdint>

namespace Oculant {

// The enrollments one reader started and the completions it counted, and
// whether the latest enrollment is the running capture's own. Plain state:
// the caller keeps it under its lock.
class EnrollmentLedger {
  public:
    enum class Arrival {
        Own,     // ends the running capture's enrollment
        Earlier, // owed to an earlier enrollment: counted, ends no capture
        Unowed,  // owed to nobody (written off, or ended by a close)
    };

    // What the camera still owed a destroyed reader, counted as started.
    void TakeOver(std::uint64_t owed) { m_started = owed; }
    // What the camera still owes, to hand to the next reader.
    std::uint64_t HandOver() const { return m_started - m_counted; }

    // Before the enroll call: its completion may come before the call
    // returns.
    void BeginOwn();
    // The enroll call was refused: no enrollment, no completion.
    void Refused();
    // An enroll call that was given up returned refused after all; the
    // running capture no longer counted it as its own.
    void Withdraw();
    // The running capture stops waiting for its own completion: from now on
    // it is an earlier enrollment's.
    void EndOwn() { m_own = false; }

    Arrival Arrive();

    // Whether earlier enrollments still owe completions.
    bool Owes() const { return m_counted != m_started; }
    // Whether every completion still owed is one a close caused: no stop is
    // needed for them, only a short wait.
    bool OwesOnlyClosed() const { return Owes() && m_started <= m_closed; }
    // After a bounded wait: what has not come is lost.
    void WriteOffLost() { m_counted = m_started; }
    // A close ended every enrollment but the running capture's own, which
    // still ends by its completion. Their completions are still owed: they
    // come after the close returns, and would otherwise be taken for a later
    // enrollment's. True when the close ended one that was owed and not
    // already ended by an earlier close.
    bool EndedByClose();

  private:
    // Enrollments started (the one being started included) and completions
    // counted, lost ones included.
    std::uint64_t m_started = 0;
    std::uint64_t m_counted = 0;
    // The first m_closed enrollments started were ended by a close.
    std::uint64_t m_closed = 0;
    // The latest enrollment is the running capture's own.
    bool m_own = false;
};

} // namespace Oculant

#endif // OCULANT_OPERATOR_ENROLLMENTLEDGER_H
