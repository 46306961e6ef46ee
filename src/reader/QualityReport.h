// The quality report of an image file, as the C interface gives it.
#ifndef OCULANT_READER_QUALITYREPORT_H
#define OCULANT_READER_QUALITYREPORT_H

#include "oculant_c.h"
#include "platform/platform.h"

namespace Oculant {

// OCULANT_OK with `report` filled as far as its size says, or the code of
// the failure, `report` then untouched. The caller has checked `report`.
int QualityOfFile(const platform::NativePath& path, oculant_quality& report) noexcept;

// Whether `report` is one the library can fill: not NULL, its size at
// least up to the overall score.
bool QualityReportUsable(const oculant_quality* report);

} // namespace Oculant

#endif
