#include "ParamDocuments.h"

#include "platform/platform.h"

#include <rapidjson/writer.h>

#include <map>

namespace Oculant {
namespace {

// std::string orders names byte by byte as unsigned values, a prefix first:
// the order the documents hold their members in.
using Document = std::map<std::string, std::string>;

// A RapidJSON output stream that appends to a std::string.
class TextOutput {
  public:
    using Ch = char;
    explicit TextOutput(std::string& text) : m_text(text) {}
    void Put(char c) { m_text.push_back(c); }
    void Flush() {}

  private:
    std::string& m_text;
};

rapidjson::SizeType Length(const std::string& text) { return static_cast<rapidjson::SizeType>(text.size()); }

// Where a member's value lies in a written document: from just after the
// ':' to the end of its closing quote.
struct ValuePlace {
    std::size_t start = 0;
    std::size_t end = 0;
};

std::string Serialise(const Document& document, const std::string& variable = std::string(),
                      ValuePlace* place = nullptr) {
    std::string text;
    TextOutput output(text);
    rapidjson::Writer<TextOutput> writer(output);
    writer.StartObject();
    for (const auto& member : document) {
        writer.Key(member.first.data(), Length(member.first));
        // The writer puts the ':' before the value it writes next.
        const std::size_t beforeValue = text.size();
        writer.String(member.second.data(), Length(member.second));
        if (place != nullptr && member.first == variable) {
            *place = {beforeValue + 1, text.size()};
        }
    }
    writer.EndObject();
    return text;
}

// A document written once but for the value of one member, which each build
// writes in its place: the members, their order and their escaping stay
// RapidJSON's, and a build costs one text.
class DocumentTemplate {
  public:
    DocumentTemplate(const Document& document, const std::string& variable) {
        ValuePlace place;
        const std::string text = Serialise(document, variable, &place);
        m_head = text.substr(0, place.start);
        m_tail = text.substr(place.end);
    }

    // The whole text with `value` as the variable member's value.
    std::string Build(const std::string& value) const {
        std::string text;
        // At most six bytes for each byte of the value (\u00XX), two quotes.
        text.reserve(m_head.size() + 6 * value.size() + 2 + m_tail.size());
        text += m_head;
        TextOutput output(text);
        rapidjson::Writer<TextOutput> writer(output);
        writer.String(value.data(), Length(value));
        text += m_tail;
        return text;
    }

  private:
    std::string m_head;
    std::string m_tail;
};

// The members sorted by name.
template <std::size_t N> Document Members(const std::array<ParamMember, N>& members) {
    Document document;
    for (const ParamMember& member : members) {
        document.emplace(member.name, member.value);
    }
    return document;
}

} // namespace

const std::array<ParamMember, 11> kCameraMembers = {{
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

const std::array<ParamMember, 28> kIrisMembers = {{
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

std::string BuildCameraParams() {
    // Every member is fixed: written once, copied for each push.
    static const std::string text = Serialise(Members(kCameraMembers));
    return text;
}

std::string BuildIrisParams() {
    return BuildIrisParams(platform::EnvironmentVariable(kClientKeyVariable).value_or(kDefaultClientKey));
}

std::string BuildIrisParams(const std::string& clientKey) {
    static const DocumentTemplate iris(Members(kIrisMembers), "client_key");
    return iris.Build(clientKey);
}

} // namespace Oculant
