#include "ParamDocuments.h"

#include "platform/platform.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <map>

namespace Oculant {
namespace {

// std::string orders names byte by byte as unsigned values, a prefix first:
// the order the documents hold their members in.
using Document = std::map<std::string, std::string>;

rapidjson::SizeType Length(const std::string& text) { return static_cast<rapidjson::SizeType>(text.size()); }

std::string Serialise(const Document& document) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.StartObject();
    for (const auto& member : document) {
        writer.Key(member.first.data(), Length(member.first));
        writer.String(member.second.data(), Length(member.second));
    }
    writer.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize());
}

} // namespace

std::string BuildCameraParams() {
    return Serialise({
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
    });
}

std::string BuildIrisParams() {
    return BuildIrisParams(platform::EnvironmentVariable(kClientKeyVariable).value_or(kDefaultClientKey));
}

std::string BuildIrisParams(const std::string& clientKey) {
    return Serialise({
        {"blur_set", "60"},
        {"client_id", "*"},
        {"client_key", clientKey},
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
    });
}

} // namespace Oculant
