#include "ParamDocuments.h"

#include "platform/platform.h"

#include <rapidjson/allocators.h>
#include <rapidjson/writer.h>

#include <cstddef>
#include <limits>
#include <stdexcept>
#include <string>

namespace Oculant {
namespace {

// A RapidJSON output stream that appends to a text reserved beforehand at
// the most that can be written: one allocation a text.
class TextOutput {
  public:
    using Ch = char;
    TextOutput(std::string& text, std::size_t bound) : m_text(text) { m_text.reserve(bound); }
    void Put(char c) { m_text.push_back(c); }
    void Flush() {}

  private:
    std::string& m_text;
};

// The writer keeps one level per open object, and a flat object opens one:
// a buffer on the stack holds it, so the text is the only allocation.
using LevelAllocator = rapidjson::MemoryPoolAllocator<>;
using TextWriter = rapidjson::Writer<TextOutput, rapidjson::UTF8<>, rapidjson::UTF8<>, LevelAllocator>;
constexpr std::size_t kLevelBuffer = 64; // the pool's header and one level

// The writer escapes a byte as at most six (\u00XX).
constexpr std::size_t kMostPerByte = 6;

// Two quotes around each name and each value, a ':' and a ','.
constexpr std::size_t kPunctuationPerMember = 6;

// The most bytes a document of these members can be written in: its values
// escaped at worst, its names as themselves (plain names, which the tests
// hold the tables to).
template <std::size_t N> constexpr std::size_t WrittenBound(const std::array<ParamMember, N>& members) {
    std::size_t bound = 2; // the braces
    for (const ParamMember& member : members) {
        bound += std::char_traits<char>::length(member.name) +
                 kMostPerByte * std::char_traits<char>::length(member.value) + kPunctuationPerMember;
    }
    return bound;
}

rapidjson::SizeType Length(const char* text) {
    return static_cast<rapidjson::SizeType>(std::char_traits<char>::length(text));
}

// The members in the order the table lists them, which is byte order of
// their names, into a text of `bound` bytes at most; the member at
// `replacedAt` (none when past the end) with `value` for its value.
template <std::size_t N>
std::string Write(const std::array<ParamMember, N>& members, std::size_t bound, std::size_t replacedAt = N,
                  const std::string& value = std::string()) {
    std::string text;
    TextOutput output(text, bound);
    alignas(std::max_align_t) char levels[kLevelBuffer];
    LevelAllocator allocator(levels, sizeof levels);
    TextWriter writer(output, &allocator, 1);
    writer.StartObject();
    for (std::size_t i = 0; i < N; ++i) {
        writer.Key(members[i].name, Length(members[i].name));
        if (i == replacedAt) {
            writer.String(value.data(), static_cast<rapidjson::SizeType>(value.size()));
        } else {
            writer.String(members[i].value, Length(members[i].value));
        }
    }
    writer.EndObject();
    return text;
}

template <std::size_t N>
constexpr std::size_t IndexOf(const std::array<ParamMember, N>& members, const char* name) {
    const std::size_t length = std::char_traits<char>::length(name);
    for (std::size_t i = 0; i < N; ++i) {
        if (std::char_traits<char>::length(members[i].name) == length &&
            std::char_traits<char>::compare(members[i].name, name, length) == 0) {
            return i;
        }
    }
    return N;
}

} // namespace

constexpr std::array<ParamMember, 11> kCameraMembers = {{
    {"camera_backlight", "200"},
    {"camera_brightness", ""},
    {"camera_contrast", ""},
    {"camera_exposure_auto", ""},
    {"camera_exposure_manual_val", ""},
    {"camera_gain", ""},
    {"camera_gamma", ""},
    {"camera_hue", ""},
    {"camera_id", "sy308"},
    {"camera_saturation", ""},
    {"camera_sharpness", ""},
}};

constexpr std::array<ParamMember, 28> kIrisMembers = {{
    {"blur_set", "60"},
    {"client_id", "*"},
    {"client_key", ""},
    {"create_image_dir", "1"},
    {"disable_enroll_result_voice", "0"},
    {"disable_match_distance_voice", "0"},
    {"disable_match_failed_voice", "0"},
    {"enable_beauty", "0"},
    {"enroll_iris_count_1step", "2"},
    {"enroll_steps", "1"},
    {"image_qac_type", "1"},
    {"iris_enroll_timeout", "20"},
    {"iris_match_timeout", "15"},
    {"iris_supple_strength", "50"},
    {"log", "1"},
    {"match_steps", "1"},
    {"max_select_frame", "6"},
    {"play_voice", "1"},
    {"save_cacheraw", "1"},
    {"save_enroll_img", "1"},
    {"save_match_img", "1"},
    {"save_raw", "0"},
    {"step0_white_gain", "1"},
    {"white_strength", "240"},
    {"with_big_iris", "1"},
    {"with_i8_iris", "0"},
    {"with_iris_header", "0"},
    {"with_small_iris", "0"},
}};

namespace {

constexpr std::size_t kClientKeyAt = IndexOf(kIrisMembers, "client_key");
static_assert(kClientKeyAt < kIrisMembers.size(), "the iris document holds the client key");

constexpr std::size_t kCameraBound = WrittenBound(kCameraMembers);
constexpr std::size_t kIrisBoundWithoutKey = WrittenBound(kIrisMembers);

} // namespace

std::string BuildCameraParams() { return Write(kCameraMembers, kCameraBound); }

std::string BuildIrisParams() {
    return BuildIrisParams(platform::EnvironmentVariable(kClientKeyVariable).value_or(kDefaultClientKey));
}

std::string BuildIrisParams(const std::string& clientKey) {
    // The writer takes a 32-bit length.
    if (clientKey.size() > std::numeric_limits<rapidjson::SizeType>::max()) {
        throw std::length_error("the client key is too long for the iris document");
    }
    return Write(kIrisMembers, kIrisBoundWithoutKey + kMostPerByte * clientKey.size(), kClientKeyAt,
                 clientKey);
}

} // namespace Oculant
