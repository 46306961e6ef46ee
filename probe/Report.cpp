/*
 * Turns the judged assumptions into a text report, a JSON document and an exit code. All three
 * rest on the same count by verdict, so for one list the totals and the exit code agree.
 * Assumptions keep the order of the list passed in; the observations add only the SDK path and, in
 * the JSON, the run's settings. Nothing is printed here: both reports are returned as strings
 * ending in a newline.
 */
#include "Report.h"

#include "oculant_version.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>

namespace probe {
namespace {

// Pads but never cuts: resize() alone would shorten a text longer than the column, hence the max.
// Five characters at width 10 gain five spaces; thirty at width 27 stay as they are, with no space
// before the next column.
std::string Padded(std::string text, std::size_t width) {
    text.resize(std::max(width, text.size()), ' ');
    return text;
}

int Count(const std::vector<Judged>& judged, Verdict verdict) {
    return static_cast<int>(std::count_if(judged.begin(), judged.end(),
                                          [verdict](const Judged& j) { return j.verdict == verdict; }));
}

} // namespace

std::string TextReport(const Observations& seen, const std::vector<Judged>& judged) {
    std::string text = "oculant-probe " OCULANT_VERSION_STRING ": " + seen.sdkPath + "\n";
    for (const Judged& j : judged) {
        text +=
            Padded(VerdictName(j.verdict), 10) + Padded(j.id, 27) + j.assumption + ": " + j.evidence + "\n";
    }
    text += std::to_string(Count(judged, Verdict::Holds)) + " hold, " +
            std::to_string(Count(judged, Verdict::Differs)) + " differ, " +
            std::to_string(Count(judged, Verdict::NotTried)) + " not tried\n";
    return text;
}

std::string JsonReport(const Observations& seen, const std::vector<Judged>& judged) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.StartObject();
    writer.Key("probe");
    writer.String("oculant-probe " OCULANT_VERSION_STRING);
    writer.Key("sdk");
    writer.String(seen.sdkPath.c_str(), static_cast<rapidjson::SizeType>(seen.sdkPath.size()));
    writer.Key("with_eyes");
    writer.Bool(seen.withEyes);
    writer.Key("wait_seconds");
    writer.Int(seen.waitSeconds);
    writer.Key("eye_wait_seconds");
    writer.Int(seen.eyeWaitSeconds);
    writer.Key("init_value");
    writer.Int64(seen.initValue);
    writer.Key("holds");
    // Also true when nothing could be tried, since only a Differs verdict makes the exit code 1;
    // the counts below tell the two cases apart.
    writer.Bool(ExitCodeOf(judged) == 0);
    writer.Key("counts");
    writer.StartObject();
    writer.Key("holds");
    writer.Int(Count(judged, Verdict::Holds));
    writer.Key("differs");
    writer.Int(Count(judged, Verdict::Differs));
    writer.Key("not_tried");
    writer.Int(Count(judged, Verdict::NotTried));
    writer.EndObject();
    writer.Key("assumptions");
    writer.StartArray();
    for (const Judged& j : judged) {
        writer.StartObject();
        writer.Key("id");
        writer.String(j.id.c_str());
        writer.Key("assumption");
        writer.String(j.assumption.c_str());
        writer.Key("verdict");
        writer.String(VerdictName(j.verdict));
        writer.Key("evidence");
        // Passing the length keeps the evidence whole even if it contains a null byte.
        writer.String(j.evidence.c_str(), static_cast<rapidjson::SizeType>(j.evidence.size()));
        writer.EndObject();
    }
    writer.EndArray();
    writer.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize()) + "\n";
}

int ExitCodeOf(const std::vector<Judged>& judged) { return Count(judged, Verdict::Differs) == 0 ? 0 : 1; }

} // namespace probe
