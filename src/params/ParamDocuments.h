// The camera and iris parameter documents: compact JSON objects of string
// values, members in byte order of their names. Each build writes its text
// afresh from the table, in one allocation; nothing of it is kept.
#ifndef OCULANT_PARAMS_PARAMDOCUMENTS_H
#define OCULANT_PARAMS_PARAMDOCUMENTS_H

#include <array>
#include <string>

namespace Oculant {

// The environment variable that holds the iris document's client key.
constexpr const char* kClientKeyVariable = "OCULANT_CLIENT_KEY";
// The key when the variable is not set.
constexpr const char* kDefaultClientKey = "opal";

// One member of a parameter document.
struct ParamMember {
    const char* name;
    const char* value;
};

// The members of the two documents, listed in byte order of their names
// (unsigned bytes, a prefix first), the order the texts are written in. The
// iris document's client_key gets the setting's value, not the empty one
// listed.
extern const std::array<ParamMember, 11> kCameraMembers;
extern const std::array<ParamMember, 28> kIrisMembers;

std::string BuildCameraParams();

// With the client key as the setting holds it now.
std::string BuildIrisParams();
std::string BuildIrisParams(const std::string& clientKey);

} // namespace Oculant

#endif // OCULANT_PARAMS_PARAMDOCUMENTS_H
