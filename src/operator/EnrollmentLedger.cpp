#include "EnrollmentLedger.h"

#include <algorithm>

namespace Oculant {

void EnrollmentLedger::BeginOwn() {
    ++m_started;
    m_own = true;
}

void EnrollmentLedger::Refused() {
    m_own = false;
    Withdraw();
}

void EnrollmentLedger::Withdraw() {
    --m_started;
    // A refused enrollment that completed all the same was counted.
    m_counted = std::min(m_counted, m_started);
    m_closed = std::min(m_closed, m_started);
}

EnrollmentLedger::Arrival EnrollmentLedger::Arrive() {
    if (!Owes()) {
        return Arrival::Unowed;
    }
    ++m_counted;
    // The own enrollment is the latest: its completion is the last owed.
    return m_own && m_counted == m_started ? Arrival::Own : Arrival::Earlier;
}

bool EnrollmentLedger::EndedByClose() {
    const std::uint64_t earlier = m_own ? m_started - 1 : m_started;
    if (earlier <= std::max(m_counted, m_closed)) {
        return false;
    }
    m_closed = earlier;
    return true;
}

} // namespace Oculant
