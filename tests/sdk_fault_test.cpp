// A camera that breaks a promise of its contract, through the real DLL: an
// enrollment it refuses but completes all the same must not cost the next
// capture anything.
#include "Oculant.h"
#include "SyUIrisSim.h"
#include "error_codes.h"
#include "oculant_c.h"
#include "sim_calls.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr const char* kLeftName = "enroll_left_irisimage_step0.bmp";
constexpr const char* kRightName = "enroll_right_irisimage_step0.bmp";
// Short, so that a capture left waiting for a completion nobody owes fails
// quickly.
constexpr int kTimeoutSec = 2;

// One reader through either interface, with the paths of its latest capture
// as that interface gives them.
class PathReader {
  public:
    virtual ~PathReader() = default;
    virtual bool Init() = 0;
    virtual bool Collect(int eyeMode) = 0;
    virtual int Code() const = 0;
    virtual std::string LeftPath() const = 0;
    virtual std::string RightPath() const = 0;
    // Where the paths are expected: the host's text through the class, UTF-8
    // through the C interface.
    virtual std::string Expected(const char* name) const = 0;
};

class ClassReader final : public PathReader {
  public:
    bool Init() override { return m_reader.InitIris(0); }
    bool Collect(int eyeMode) override {
        m_info = Oculant::IrisDataInfo();
        return m_reader.CollectIris(m_info, eyeMode, kTimeoutSec);
    }
    int Code() const override { return m_reader.GetLastErrorCode(); }
    std::string LeftPath() const override { return m_info.strLeftImagePath; }
    std::string RightPath() const override { return m_info.strRightImagePath; }
    std::string Expected(const char* name) const override { return ImagesFolderText() + name; }

  private:
    Oculant::COculant m_reader;
    Oculant::IrisDataInfo m_info;
};

class CReader final : public PathReader {
  public:
    CReader() : m_reader(oculant_reader_create()) {}
    ~CReader() override { oculant_reader_destroy(m_reader); }
    CReader(const CReader&) = delete;
    CReader& operator=(const CReader&) = delete;
    bool Init() override { return oculant_init(m_reader, 0) == 1; }
    bool Collect(int eyeMode) override { return oculant_collect(m_reader, eyeMode, kTimeoutSec) == 1; }
    int Code() const override { return oculant_last_error(m_reader); }
    std::string LeftPath() const override { return Path(OCULANT_EYE_LEFT); }
    std::string RightPath() const override { return Path(OCULANT_EYE_RIGHT); }
    std::string Expected(const char* name) const override { return (ImagesFolder() / name).u8string(); }

  private:
    std::string Path(int eye) const {
        std::string text(oculant_image_path_utf8(m_reader, eye, nullptr, 0) + 1, '\0');
        text.resize(oculant_image_path_utf8(m_reader, eye, text.data(), text.size()));
        return text;
    }
    oculant_reader* m_reader;
};

struct RefusedCase {
    const char* name;
    bool viaC;
    int eyeMode;
    const char* enrollCall;
    SySimCompletion completion; // of the refused enrollment
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class RefusedEnrollmentTest : public ::testing::TestWithParam<RefusedCase> {
  protected:
    void SetUp() override {
        SySim_Reset();
        fs::remove_all(ImagesFolder());
        if (GetParam().viaC) {
            reader = std::make_unique<CReader>();
        } else {
            reader = std::make_unique<ClassReader>();
        }
    }
    void TearDown() override {
        reader.reset();
        EXPECT_EQ(SySim_WaitIdle(10000), 1);
        SySim_Reset();
    }

    std::unique_ptr<PathReader> reader;
};

TEST_P(RefusedEnrollmentTest, ThatCompletedLeavesTheNextCaptureNothingOwed) {
    const RefusedCase c = GetParam();
    ASSERT_TRUE(reader->Init());

    SySim_SetFault(SYSIM_FAULT_REFUSED_COMPLETES);
    SySim_SetCompletion(c.completion, c.completion == SYSIM_COMPLETION_ASYNC ? 100 : 0);
    SySim_SetNextResult(c.enrollCall, -7);
    EXPECT_FALSE(reader->Collect(c.eyeMode)) << "refused, whatever completed";
    EXPECT_EQ(reader->Code(), ExpectedFailureCode(-7));
    EXPECT_EQ(reader->LeftPath(), "");
    EXPECT_EQ(reader->RightPath(), "");
    // Its completion has been delivered, inside the call or after it.
    ASSERT_EQ(SySim_WaitIdle(10000), 1);

    SySim_SetFault(SYSIM_FAULT_NONE);
    SySim_SetCompletion(SYSIM_COMPLETION_ASYNC, 50);
    const int from = SySim_CallCount();
    ASSERT_TRUE(reader->Collect(Oculant::EYE_BOTH)) << "failed with " << reader->Code();
    EXPECT_EQ(reader->Code(), ExpectedFailureCode(-7)) << "a success resets nothing";
    EXPECT_EQ(reader->LeftPath(), reader->Expected(kLeftName));
    EXPECT_EQ(reader->RightPath(), reader->Expected(kRightName));

    // Nothing was owed: no stop for an earlier enrollment, only its own.
    ASSERT_EQ(SySim_WaitIdle(10000), 1);
    const std::vector<std::string> all = RecordedNames();
    const std::vector<std::string> names(all.begin() + from, all.end());
    const std::vector<std::string> expected = {"Sykean_SetCameraParams", "Sykean_SetIrisParams",
                                               "Sykean_EnrollBothIris", "completion"};
    EXPECT_EQ(names, expected);
}

INSTANTIATE_TEST_SUITE_P(Completions, RefusedEnrollmentTest,
                         ::testing::Values(RefusedCase{"class_left_inline", false, Oculant::EYE_LEFT,
                                                       "Sykean_EnrollLeftIris", SYSIM_COMPLETION_INLINE},
                                           RefusedCase{"class_right_inline", false, Oculant::EYE_RIGHT,
                                                       "Sykean_EnrollRightIris", SYSIM_COMPLETION_INLINE},
                                           RefusedCase{"class_both_inline", false, Oculant::EYE_BOTH,
                                                       "Sykean_EnrollBothIris", SYSIM_COMPLETION_INLINE},
                                           RefusedCase{"class_both_later", false, Oculant::EYE_BOTH,
                                                       "Sykean_EnrollBothIris", SYSIM_COMPLETION_ASYNC},
                                           RefusedCase{"c_left_inline", true, Oculant::EYE_LEFT,
                                                       "Sykean_EnrollLeftIris", SYSIM_COMPLETION_INLINE},
                                           RefusedCase{"c_both_inline", true, Oculant::EYE_BOTH,
                                                       "Sykean_EnrollBothIris", SYSIM_COMPLETION_INLINE},
                                           RefusedCase{"c_both_later", true, Oculant::EYE_BOTH,
                                                       "Sykean_EnrollBothIris", SYSIM_COMPLETION_ASYNC}),
                         [](const ::testing::TestParamInfo<RefusedCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
