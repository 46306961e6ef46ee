// The assumptions the library makes of the SDK, each judged from what the
// probe saw: holds, differs (and what was seen instead), or not tried.
#ifndef OCULANT_PROBE_JUDGE_H
#define OCULANT_PROBE_JUDGE_H

#include "Observations.h"

#include <string>
#include <vector>

namespace probe {

enum class Verdict { Holds, Differs, NotTried };

struct Judged {
    std::string id;
    std::string assumption;
    Verdict verdict;
    std::string evidence;
};

// Every assumption, in a fixed order, whatever was reached.
std::vector<Judged> Judge(const Observations& seen);

const char* VerdictName(Verdict verdict);

} // namespace probe

#endif
