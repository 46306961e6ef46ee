// The fields of oculant_quality, for tests that fill or compare reports.
#ifndef OCULANT_TESTS_QUALITY_FIELDS_H
#define OCULANT_TESTS_QUALITY_FIELDS_H

#include "oculant_c.h"

// Every field after `size`, in their order in the struct.
constexpr double oculant_quality::*kQualityFields[] = {
    &oculant_quality::overall,
    &oculant_quality::usable_iris_area,
    &oculant_quality::iris_sclera_contrast,
    &oculant_quality::iris_pupil_contrast,
    &oculant_quality::pupil_boundary_circularity,
    &oculant_quality::grey_scale_utilisation,
    &oculant_quality::iris_diameter,
    &oculant_quality::pupil_iris_ratio,
    &oculant_quality::iris_pupil_concentricity,
    &oculant_quality::margin_adequacy,
    &oculant_quality::sharpness,
    &oculant_quality::pupil_x,
    &oculant_quality::pupil_y,
    &oculant_quality::pupil_radius,
    &oculant_quality::iris_x,
    &oculant_quality::iris_y,
    &oculant_quality::iris_radius,
};

// With 8-byte size_t and double, the 17 entries give 8 + 17 * 8 = 144 bytes. A field added to the
// struct but not to the list makes the struct larger than that and stops the build, so the loops
// over the list cannot silently skip it.
static_assert(sizeof(oculant_quality) ==
                  sizeof(size_t) + sizeof kQualityFields / sizeof kQualityFields[0] * sizeof(double),
              "every field is listed");

// Equality is exact, with no tolerance: two reports match only when `size` and each listed double
// compare equal.
inline bool SameReport(const oculant_quality& a, const oculant_quality& b) {
    if (a.size != b.size) {
        return false;
    }
    for (const auto field : kQualityFields) {
        // Compared as numbers, not bytes: 0.0 matches -0.0, while a NaN matches nothing, so a
        // report holding one differs even from itself.
        if (!(a.*field == b.*field)) {
            return false;
        }
    }
    return true;
}

#endif
