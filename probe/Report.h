// The probe's report: one line per assumption on standard output, and the
// same as a JSON document.
#ifndef OCULANT_PROBE_REPORT_H
#define OCULANT_PROBE_REPORT_H

#include "Judge.h"

#include <string>
#include <vector>

namespace probe {

// The header line, a line per assumption and a closing count.
std::string TextReport(const Observations& seen, const std::vector<Judged>& judged);
std::string JsonReport(const Observations& seen, const std::vector<Judged>& judged);

// 0 when every assumption tried holds, 1 when one differs.
int ExitCodeOf(const std::vector<Judged>& judged);

} // namespace probe

#endif
