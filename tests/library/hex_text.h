// Text as the hex of its units, for a failure message that shows what an
// unprintable or mis-encoded path holds.
#ifndef OCULANT_TESTS_HEX_TEXT_H
#define OCULANT_TESTS_HEX_TEXT_H

#include <cstdio>
#include <string>
#include <type_traits>

// Each unit as hex, a space after each: two digits for a byte, four for a
// UTF-16 (or wide) unit.
template <class Char> std::string Hex(const std::basic_string<Char>& units) {
    using Unit = std::make_unsigned_t<Char>;
    const char* const format = sizeof(Char) == 1 ? "%02X " : "%04X ";
    std::string text;
    for (const Char unit : units) {
        char hex[16];
        std::snprintf(hex, sizeof hex, format, static_cast<unsigned>(static_cast<Unit>(unit)));
        text += hex;
    }
    return text;
}

#endif // OCULANT_TESTS_HEX_TEXT_H
