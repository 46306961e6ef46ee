// The simulated camera's eye: what it draws is what it says it drew, and
// the control API takes only the eyes it can draw.
#include "SimEye.h"
#include "SyUIrisSim.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using sim::EyePart;
using sim::kImageHeight;
using sim::kImageWidth;

// An open eye with nothing over its iris, neither blurred nor noisy.
SySimEye Bare(int irisX = 320, int irisY = 240, int irisRadius = 100, int pupilRadius = 35) {
    SySimEye eye{};
    eye.kind = SYSIM_EYE_OPEN;
    eye.irisX = eye.pupilX = irisX;
    eye.irisY = eye.pupilY = irisY;
    eye.irisRadius = irisRadius;
    eye.pupilRadius = pupilRadius;
    eye.seed = 7;
    return eye;
}

template <class Change> SySimEye With(SySimEye eye, Change change) {
    change(eye);
    return eye;
}

bool InFrame(int x, int y) { return x >= 0 && x < kImageWidth && y >= 0 && y < kImageHeight; }

std::size_t At(int x, int y) { return static_cast<std::size_t>(y) * kImageWidth + x; }

struct EyeCase {
    const char* name;
    SySimEye eye;
};

void PrintTo(const EyeCase& c, std::ostream* os) { *os << c.name; }

class EyeTruthTest : public ::testing::TestWithParam<EyeCase> {};

// The picture against the parts it says it shows: the pupil dark at its
// centre, the iris mid grey around it, the sclera brighter beside it, and
// each lid covering just its share of the iris's centre column.
TEST_P(EyeTruthTest, ThePictureShowsThePartsItSays) {
    const SySimEye& eye = GetParam().eye;
    const std::vector<std::uint8_t> pixels = sim::DrawEye(eye);
    const std::vector<EyePart> parts = sim::EyeParts(eye);
    ASSERT_EQ(pixels.size(), static_cast<std::size_t>(kImageWidth) * kImageHeight);
    ASSERT_EQ(parts.size(), pixels.size());

    if (InFrame(eye.pupilX, eye.pupilY)) {
        EXPECT_EQ(parts[At(eye.pupilX, eye.pupilY)], EyePart::Pupil);
        EXPECT_LE(pixels[At(eye.pupilX, eye.pupilY)], 40) << "a dark pupil";
    }
    // Half way between the pupil's edge and the limbus, all round.
    double irisSum = 0, scleraSum = 0;
    int irisCount = 0, scleraCount = 0;
    for (int step = 0; step < 16; ++step) {
        const double angle = step * 3.14159265358979 / 8;
        const double cx = std::cos(angle), cy = std::sin(angle);
        // The limbus along this ray from the pupil's centre.
        const double ox = eye.pupilX - eye.irisX, oy = eye.pupilY - eye.irisY;
        const double b = ox * cx + oy * cy;
        const double limbus = -b + std::sqrt(b * b - (ox * ox + oy * oy - eye.irisRadius * eye.irisRadius));
        const double middle = (eye.pupilRadius + limbus) / 2;
        const int x = static_cast<int>(std::lround(eye.pupilX + middle * cx));
        const int y = static_cast<int>(std::lround(eye.pupilY + middle * cy));
        if (InFrame(x, y) && parts[At(x, y)] == EyePart::Iris) {
            irisSum += pixels[At(x, y)];
            ++irisCount;
        }
        const int sx = static_cast<int>(std::lround(eye.irisX + (eye.irisRadius + 10) * cx));
        const int sy = static_cast<int>(std::lround(eye.irisY + (eye.irisRadius + 10) * cy));
        if (InFrame(sx, sy) && parts[At(sx, sy)] == EyePart::Sclera) {
            scleraSum += pixels[At(sx, sy)];
            ++scleraCount;
        }
    }
    ASSERT_GT(irisCount, 0);
    const double iris = irisSum / irisCount;
    EXPECT_GT(iris, 70);
    EXPECT_LT(iris, 150);
    if (scleraCount > 0) {
        EXPECT_GT(scleraSum / scleraCount, iris + 40) << "a brighter sclera";
    }

    // Each lid's edge at the iris's centre column: a pixel is lid when its
    // centre lies above the upper edge or below the lower one. Seen without
    // the lashes, which may hang anywhere.
    const std::vector<EyePart> lids = sim::EyeParts(With(eye, [](SySimEye& e) { e.lashes = 0; }));
    const double top = eye.irisY - eye.irisRadius;
    const double upperEdge = top + 2.0 * eye.irisRadius * eye.upperLid / 100.0;
    const double lowerEdge = eye.irisY + eye.irisRadius - 2.0 * eye.irisRadius * eye.lowerLid / 100.0;
    const int x = eye.irisX;
    const int lastUnderUpper = static_cast<int>(std::ceil(upperEdge)) - 1;
    const int lastOverLower = static_cast<int>(std::floor(lowerEdge)) + 1;
    if (eye.upperLid > 0 && InFrame(x, lastUnderUpper)) {
        EXPECT_EQ(lids[At(x, lastUnderUpper)], EyePart::Skin) << "the upper lid's last row";
        EXPECT_EQ(lids[At(x, lastUnderUpper + 1)], EyePart::Iris) << "the iris just below it";
        EXPECT_GT(pixels[At(x, lastUnderUpper - 6)], iris + 30) << "the lid's skin, brighter than the iris";
    }
    if (eye.lowerLid > 0 && InFrame(x, lastOverLower)) {
        EXPECT_EQ(lids[At(x, lastOverLower)], EyePart::Skin) << "the lower lid's first row";
        EXPECT_EQ(lids[At(x, lastOverLower - 1)], EyePart::Iris) << "the iris just above it";
        EXPECT_GT(pixels[At(x, lastOverLower + 6)], iris + 30) << "the lid's skin, brighter than the iris";
    }
    // The lids cover their share of the column, to the pixel.
    int coveredAbove = 0, coveredBelow = 0;
    for (int y = static_cast<int>(std::ceil(top)); y < eye.irisY + eye.irisRadius; ++y) {
        if (InFrame(x, y) && lids[At(x, y)] == EyePart::Skin) {
            (y < eye.irisY ? coveredAbove : coveredBelow) += 1;
        }
    }
    if (InFrame(x, eye.irisY - eye.irisRadius) && InFrame(x, eye.irisY + eye.irisRadius)) {
        EXPECT_NEAR(coveredAbove, 2.0 * eye.irisRadius * eye.upperLid / 100.0, 1.0);
        EXPECT_NEAR(coveredBelow, 2.0 * eye.irisRadius * eye.lowerLid / 100.0, 1.0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Eyes, EyeTruthTest,
    ::testing::Values(EyeCase{"default_left", sim::DefaultEye(true)},
                      EyeCase{"default_right", sim::DefaultEye(false)}, EyeCase{"bare", Bare()},
                      EyeCase{"lids_a_third_and_a_quarter",
                              With(Bare(), [](SySimEye& e) { e.upperLid = 30, e.lowerLid = 25; })},
                      EyeCase{"pupil_off_centre", With(Bare(300, 250, 110, 30),
                                                       [](SySimEye& e) { e.pupilX = 330, e.pupilY = 238; })},
                      EyeCase{"small_and_blurred", With(Bare(200, 300, 40, 12),
                                                        [](SySimEye& e) { e.blur = 12, e.upperLid = 20; })},
                      EyeCase{"noisy", With(Bare(), [](SySimEye& e) { e.noise = 6, e.lowerLid = 10; })},
                      EyeCase{"partly_outside",
                              With(Bare(600, 60, 90, 30), [](SySimEye& e) { e.upperLid = 5; })}));

// Drawn again, an eye is the same picture; its seed makes the texture.
TEST(EyeDrawingTest, TheSameEyeTheSamePictureAnotherSeedAnotherTexture) {
    const SySimEye eye = sim::DefaultEye(true);
    EXPECT_EQ(sim::DrawEye(eye), sim::DrawEye(eye));
    EXPECT_NE(sim::DrawEye(eye), sim::DrawEye(With(eye, [](SySimEye& e) { e.seed += 1; })));
    const std::string bmp = sim::EyeBmp(eye);
    ASSERT_EQ(bmp.size(), 1078u + 640u * 480u);
    const std::vector<std::uint8_t> pixels = sim::DrawEye(eye);
    // Stored bottom-up.
    EXPECT_EQ(static_cast<std::uint8_t>(bmp[1078]), pixels[At(0, kImageHeight - 1)]);
    EXPECT_EQ(static_cast<std::uint8_t>(bmp[1078 + 640 * 479 + 5]), pixels[At(5, 0)]);
}

// A picture with a step between pupil and iris: its sharpest step across
// the pupil's edge, along the row through the pupil's centre.
int SharpestStep(const SySimEye& eye) {
    const std::vector<std::uint8_t> pixels = sim::DrawEye(eye);
    int sharpest = 0;
    for (int x = eye.pupilX + eye.pupilRadius - 6; x < eye.pupilX + eye.pupilRadius + 6; ++x) {
        sharpest = std::max(sharpest, std::abs(pixels[At(x + 1, eye.pupilY)] - pixels[At(x, eye.pupilY)]));
    }
    return sharpest;
}

// The pixels' spread about a picture drawn without noise.
double NoiseDeviation(const SySimEye& eye) {
    const std::vector<std::uint8_t> noisy = sim::DrawEye(eye);
    const std::vector<std::uint8_t> clean = sim::DrawEye(With(eye, [](SySimEye& e) { e.noise = 0; }));
    double sum = 0, squares = 0;
    for (std::size_t i = 0; i < noisy.size(); ++i) {
        const double d = noisy[i] - clean[i];
        sum += d;
        squares += d * d;
    }
    const double n = static_cast<double>(noisy.size());
    return std::sqrt(squares / n - (sum / n) * (sum / n));
}

TEST(EyeDrawingTest, BlurSoftensEdgesAndNoiseHasItsDeviation) {
    EXPECT_GT(SharpestStep(Bare()), 50) << "unblurred, the pupil's edge is a step";
    EXPECT_LT(SharpestStep(With(Bare(), [](SySimEye& e) { e.blur = 30; })), 25) << "3 pixels' blur";
    EXPECT_LT(SharpestStep(With(Bare(), [](SySimEye& e) { e.blur = 100; })), 8) << "10 pixels' blur";
    for (const int deviation : {4, 12, 30}) {
        EXPECT_NEAR(NoiseDeviation(With(Bare(), [&](SySimEye& e) { e.noise = deviation; })), deviation,
                    deviation * 0.1 + 0.5);
    }
}

// The kinds that show no eye: no pixel as dark as a pupil, nothing of an
// iris in the parts.
TEST(EyeDrawingTest, KindsWithoutAnOpenEye) {
    const SySimEye base = sim::DefaultEye(true);
    const auto kind = [&](int k) { return With(base, [&](SySimEye& e) { e.kind = k; }); };

    const std::vector<std::uint8_t> blank = sim::DrawEye(kind(SYSIM_EYE_BLANK));
    EXPECT_TRUE(std::all_of(blank.begin(), blank.end(), [&](std::uint8_t v) { return v == blank[0]; }));

    const std::vector<std::uint8_t> noise = sim::DrawEye(kind(SYSIM_EYE_NOISE));
    std::vector<int> histogram(256);
    for (const std::uint8_t v : noise) {
        ++histogram[v];
    }
    for (int level = 0; level < 256; ++level) {
        EXPECT_NEAR(histogram[level], 1200, 200) << "every grey about as often, level " << level;
    }

    const std::vector<std::uint8_t> skin = sim::DrawEye(kind(SYSIM_EYE_NONE));
    EXPECT_GT(*std::min_element(skin.begin(), skin.end()), 120) << "skin only";
    EXPECT_LT(*std::max_element(skin.begin(), skin.end()), 215);

    const std::vector<std::uint8_t> closed = sim::DrawEye(kind(SYSIM_EYE_CLOSED));
    const auto darkest = *std::min_element(closed.begin(), closed.end());
    EXPECT_LT(darkest, 90) << "a line of lashes";
    // Nothing pupil-dark: no 9 x 9 patch as dark as a pupil.
    for (int y = 4; y < kImageHeight - 4; y += 3) {
        for (int x = 4; x < kImageWidth - 4; x += 3) {
            int sum = 0;
            for (int dy = -4; dy <= 4; ++dy) {
                for (int dx = -4; dx <= 4; ++dx) {
                    sum += closed[At(x + dx, y + dy)];
                }
            }
            ASSERT_GT(sum / 81, 60) << "at " << x << ", " << y;
        }
    }
    for (const int k : {SYSIM_EYE_CLOSED, SYSIM_EYE_NONE, SYSIM_EYE_BLANK, SYSIM_EYE_NOISE}) {
        const std::vector<EyePart> parts = sim::EyeParts(kind(k));
        EXPECT_TRUE(std::all_of(parts.begin(), parts.end(), [](EyePart p) { return p == EyePart::Skin; }));
    }
}

struct AreaCase {
    const char* name;
    SySimEye eye;
    double low, high; // the usable area's bounds, both included
};

void PrintTo(const AreaCase& c, std::ostream* os) { *os << c.name; }

class UsableAreaTest : public ::testing::TestWithParam<AreaCase> {};

// The library's sim::UsableIrisArea and the camera's exported one alike.
TEST_P(UsableAreaTest, AsTheEyeIsDrawn) {
    const double area = sim::UsableIrisArea(GetParam().eye);
    EXPECT_GE(area, GetParam().low);
    EXPECT_LE(area, GetParam().high);
    EXPECT_EQ(SySim_UsableIrisArea(&GetParam().eye), area);
}

INSTANTIATE_TEST_SUITE_P(
    Eyes, UsableAreaTest,
    ::testing::Values(
        AreaCase{"nothing_over_it", Bare(), 100, 100},
        AreaCase{"reflections_inside_the_pupil", With(Bare(), [](SySimEye& e) { e.reflections = 3; }), 100,
                 100},
        AreaCase{"reflections_on_its_edge", With(Bare(), [](SySimEye& e) { e.reflections = 5; }), 97, 99.9},
        AreaCase{"pupil_off_centre", With(Bare(), [](SySimEye& e) { e.pupilX += 40, e.pupilY -= 10; }), 100,
                 100},
        // Only the half within the frame counts: all of it usable.
        AreaCase{"half_outside_the_frame", Bare(0, 240), 100, 100},
        AreaCase{"a_corner_in_the_frame", Bare(639, 479), 100, 100},
        AreaCase{"wholly_outside_the_frame", Bare(-200, 240), 0, 0},
        AreaCase{"lids_shut_at_the_middle",
                 With(Bare(), [](SySimEye& e) { e.upperLid = 60, e.lowerLid = 45; }), 0, 0},
        AreaCase{"lashes", With(Bare(), [](SySimEye& e) { e.lashes = 60; }), 90, 99.9},
        AreaCase{"defaults", sim::DefaultEye(true), 70, 90},
        AreaCase{"defaults", sim::DefaultEye(false), 70, 90},
        AreaCase{"closed", With(Bare(), [](SySimEye& e) { e.kind = SYSIM_EYE_CLOSED; }), -1, -1},
        AreaCase{"no_eye", With(Bare(), [](SySimEye& e) { e.kind = SYSIM_EYE_NONE; }), -1, -1},
        AreaCase{"blank", With(Bare(), [](SySimEye& e) { e.kind = SYSIM_EYE_BLANK; }), -1, -1},
        AreaCase{"noise", With(Bare(), [](SySimEye& e) { e.kind = SYSIM_EYE_NOISE; }), -1, -1},
        AreaCase{"refused", With(Bare(), [](SySimEye& e) { e.pupilRadius = e.irisRadius; }), -1, -1}));

// The more a lid covers, the less of the iris is usable, down to none.
TEST(UsableAreaByLidTest, ShrinksAsEitherLidCoversMore) {
    for (const bool upper : {true, false}) {
        double previous = 100.0;
        for (int lid = 0; lid <= 100; lid += 10) {
            const SySimEye eye = With(Bare(), [&](SySimEye& e) { (upper ? e.upperLid : e.lowerLid) = lid; });
            const double area = sim::UsableIrisArea(eye);
            if (lid == 0) {
                EXPECT_EQ(area, 100.0) << "a lid at the iris's edge covers none of it";
            } else {
                EXPECT_LT(area, previous) << (upper ? "upper" : "lower") << " lid at " << lid << "%";
            }
            previous = area;
        }
        EXPECT_EQ(previous, 0.0) << "a lid over the whole iris";
    }
    EXPECT_EQ(SySim_UsableIrisArea(nullptr), -1.0);
}

struct RefusedCase {
    const char* name;
    SySimEye eye;
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class SetEyeTest : public ::testing::TestWithParam<RefusedCase> {
  protected:
    void TearDown() override { SySim_Reset(); }
};

TEST_P(SetEyeTest, RefusesAnEyeItCannotDraw) {
    EXPECT_FALSE(sim::EyeValid(GetParam().eye));
    EXPECT_EQ(SySim_SetEye(1, &GetParam().eye), 0);
    EXPECT_EQ(SySim_SetEye(0, &GetParam().eye), 0);
    EXPECT_EQ(sim::DrawEye(GetParam().eye), std::vector<std::uint8_t>());
    EXPECT_EQ(sim::EyeBmp(GetParam().eye), std::string());
    EXPECT_EQ(SySim_UsableIrisArea(&GetParam().eye), -1.0);
}

template <class Change> RefusedCase Refused(const char* name, Change change) {
    return RefusedCase{name, With(sim::DefaultEye(true), change)};
}

INSTANTIATE_TEST_SUITE_P(
    Eyes, SetEyeTest,
    ::testing::Values(
        Refused("kind_below", [](SySimEye& e) { e.kind = -1; }),
        Refused("kind_above", [](SySimEye& e) { e.kind = SYSIM_EYE_NOISE + 1; }),
        Refused("pupil_x_below", [](SySimEye& e) { e.pupilX = e.irisX = -641; }),
        Refused("pupil_x_above", [](SySimEye& e) { e.pupilX = e.irisX = 1281; }),
        Refused("iris_y_below", [](SySimEye& e) { e.pupilY = e.irisY = -481; }),
        Refused("iris_y_above", [](SySimEye& e) { e.pupilY = e.irisY = 961; }),
        Refused("pupil_as_large_as_the_iris", [](SySimEye& e) { e.pupilRadius = e.irisRadius; }),
        Refused("pupil_larger_than_the_iris", [](SySimEye& e) { e.pupilRadius = e.irisRadius + 1; }),
        Refused("pupil_touching_the_limbus", [](SySimEye& e) { e.pupilX = e.irisX + 68; }),
        Refused("pupil_outside_the_iris", [](SySimEye& e) { e.pupilY = e.irisY + 200; }),
        Refused("pupil_too_small", [](SySimEye& e) { e.pupilRadius = 1; }),
        Refused("iris_too_large", [](SySimEye& e) { e.irisRadius = 401; }),
        Refused("upper_lid_below", [](SySimEye& e) { e.upperLid = -1; }),
        Refused("lower_lid_above", [](SySimEye& e) { e.lowerLid = 101; }),
        Refused("lashes_above", [](SySimEye& e) { e.lashes = 201; }),
        Refused("lashes_below", [](SySimEye& e) { e.lashes = -1; }),
        Refused("reflections_above", [](SySimEye& e) { e.reflections = 9; }),
        Refused("blur_above", [](SySimEye& e) { e.blur = 101; }),
        Refused("blur_below", [](SySimEye& e) { e.blur = -1; }),
        Refused("noise_above", [](SySimEye& e) { e.noise = 65; })));

// The ranges' ends are eyes too, and NULL is a side's default again.
TEST(SetEyeRangeTest, TakesEveryEyeWithinTheRanges) {
    const SySimEye accepted[] = {
        With(sim::DefaultEye(true), [](SySimEye& e) { e.pupilX = e.irisX = -640, e.pupilY = e.irisY = 960; }),
        With(sim::DefaultEye(true),
             [](SySimEye& e) { e.pupilX = e.irisX = 1280, e.pupilY = e.irisY = -480; }),
        With(sim::DefaultEye(true), [](SySimEye& e) { e.pupilX = e.irisX + 67; }),
        With(Bare(320, 240, 3, 2), [](SySimEye& e) { e.lashes = 200, e.reflections = 8; }),
        With(Bare(320, 240, 400, 399), [](SySimEye& e) { e.upperLid = e.lowerLid = 100; }),
        With(Bare(), [](SySimEye& e) { e.blur = 100, e.noise = 64, e.seed = 4294967295u; }),
        With(Bare(), [](SySimEye& e) { e.kind = SYSIM_EYE_NOISE; }),
    };
    for (const SySimEye& eye : accepted) {
        EXPECT_TRUE(sim::EyeValid(eye));
        EXPECT_EQ(SySim_SetEye(1, &eye), 1);
        EXPECT_EQ(SySim_SetEye(0, &eye), 1);
        EXPECT_EQ(sim::DrawEye(eye).size(), static_cast<std::size_t>(kImageWidth) * kImageHeight);
    }
    EXPECT_EQ(SySim_SetEye(1, nullptr), 1);
    EXPECT_EQ(SySim_SetEye(0, nullptr), 1);
    SySim_Reset();
}

TEST(DefaultEyeTest, EachSideAsDeclared) {
    for (const int left : {1, 0}) {
        SySimEye eye{};
        SySim_DefaultEye(left, &eye);
        const SySimEye expected = sim::DefaultEye(left != 0);
        EXPECT_EQ(std::memcmp(&eye, &expected, sizeof eye), 0);
        EXPECT_EQ(eye.kind, SYSIM_EYE_OPEN);
        EXPECT_EQ(eye.irisRadius, left ? 102 : 96);
        EXPECT_EQ(eye.pupilRadius, left ? 34 : 40);
        EXPECT_NEAR(eye.irisX, 320, 14);
        EXPECT_EQ(eye.irisY, 236);
        EXPECT_TRUE(sim::EyeValid(eye));
    }
    SySim_DefaultEye(1, nullptr);
}

} // namespace
