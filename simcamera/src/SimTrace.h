// The optional call trace, SYUIRIS_SIM_TRACE=<file>: one tab-separated line
// per call or completion, appended.
#ifndef SYUIRIS_SIM_TRACE_H
#define SYUIRIS_SIM_TRACE_H

#include <string>

namespace sim {

// Lower-case hexadecimal of the bytes; "null" for a null pointer.
std::string HexText(const char* text);

// Appends `line` and a line feed to the trace file, if one is set.
void TraceLine(const std::string& line);

} // namespace sim

#endif
