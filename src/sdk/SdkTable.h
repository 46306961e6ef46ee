// The SDK's ten operations as a table of function pointers, for the
// programs that find them at run time (the probe, the recorder) rather than
// import them as the library does.
#ifndef OCULANT_SDK_SDKTABLE_H
#define OCULANT_SDK_SDKTABLE_H

#include "SdkOperations.h"
#include "SyUIris.h"

#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

namespace Oculant::sdk {

struct SdkTable {
// NOLINTNEXTLINE(bugprone-macro-parentheses): a member's name, which no parentheses may enclose
#define OCULANT_SDK_TABLE_FIELD(Name, Parameters, Arguments, Kinds) decltype(&Sykean_##Name) Name = nullptr;
    OCULANT_SDK_OPERATIONS(OCULANT_SDK_TABLE_FIELD)
#undef OCULANT_SDK_TABLE_FIELD
};

// Each entry of the list has the signature SyUIris.h declares.
// NOLINTBEGIN(bugprone-macro-parentheses): a parameter list, which is its own parentheses
#define OCULANT_SDK_TABLE_CHECK(Name, Parameters, Arguments, Kinds)                                          \
    static_assert(std::is_same_v<decltype(&Sykean_##Name), int(*) Parameters>,                               \
                  "Sykean_" #Name ": the list's parameters are not SyUIris.h's");
// NOLINTEND(bugprone-macro-parentheses)
OCULANT_SDK_OPERATIONS(OCULANT_SDK_TABLE_CHECK)
#undef OCULANT_SDK_TABLE_CHECK

// Fills `table` with each operation's address as `find(name)` gives it (null
// when the library lacks it); the exported names of those it lacks, in the
// list's order.
template <class Find> std::vector<std::string> FillTable(SdkTable& table, Find find) {
    std::vector<std::string> missing;
    const auto fill = [&missing, &find](const char* name, auto& function) {
        void* address = find(name);
        if (address == nullptr) {
            missing.emplace_back(name);
            return;
        }
        // The usual way from a symbol's address to its function: both are
        // the same size on every system these programs run on.
        static_assert(sizeof(function) == sizeof(address), "a function pointer is an address");
        std::memcpy(&function, &address, sizeof function);
    };
#define OCULANT_SDK_TABLE_FILL(Name, Parameters, Arguments, Kinds)                                           \
    fill(OCULANT_SDK_EXPORTED_NAME(Name), table.Name);
    OCULANT_SDK_OPERATIONS(OCULANT_SDK_TABLE_FILL)
#undef OCULANT_SDK_TABLE_FILL
    return missing;
}

} // namespace Oculant::sdk

#endif // OCULANT_SDK_SDKTABLE_H
