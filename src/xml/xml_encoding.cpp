// Recognising UTF-8 input and carrying it over into Windows-1251.
#include "xml/xml_encoding.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "host/cp1251.h"

namespace levrano {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kBlanks = " \t\r\n";

// The encoding named by the declaration the input opens with; empty without one.
std::string_view DeclaredEncoding(std::string_view input) {
    const std::size_t open = input.find_first_not_of(kBlanks);
    if (open == std::string_view::npos || input.substr(open, 5) != "<?xml") return {};
    const std::string_view declaration = input.substr(open, input.find('>', open) - open);
    std::size_t at = declaration.find("encoding");
    if (at == std::string_view::npos) return {};
    at = declaration.find_first_not_of(kBlanks, at + 8);
    if (at == std::string_view::npos || declaration[at] != '=') return {};
    at = declaration.find_first_not_of(kBlanks, at + 1);
    if (at == std::string_view::npos || (declaration[at] != '"' && declaration[at] != '\'')) return {};
    const std::size_t end = declaration.find(declaration[at], at + 1);
    if (end == std::string_view::npos) return {};
    return declaration.substr(at + 1, end - at - 1);
}

bool HoldsUtf8BeyondAscii(std::string_view input) {
    bool beyondAscii = false;
    for (std::size_t i = 0; i < input.size();) {
        if (static_cast<unsigned char>(input[i]) < 0x80) {
            ++i;
            continue;
        }
        char32_t ignored = 0;
        if (!cp1251::ReadUtf8(input, i, ignored)) return false;
        beyondAscii = true;
    }
    return beyondAscii;
}

std::string Hex(const char* format, unsigned value) {
    char text[16];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// Every character carried over so far is one byte of `text`, so its length gives the place.
bool Refuse(TUtf8Fault& fault, std::string_view text, bool notUtf8, std::string what) {
    const std::size_t lastFeed = text.rfind('\n');
    fault.NotUtf8 = notUtf8;
    fault.Line = static_cast<std::int32_t>(1 + std::count(text.begin(), text.end(), '\n'));
    fault.Column = static_cast<std::int32_t>(text.size() - (lastFeed == std::string_view::npos ? 0 : lastFeed + 1) + 1);
    fault.What = std::move(what);
    return false;
}

}  // namespace

bool IsUtf8Input(std::string_view input) {
    if (input.starts_with(kByteOrderMark)) return true;
    const std::string_view declared = DeclaredEncoding(input);
    if (!declared.empty()) return cp1251::EqualNoCase(declared, "utf-8") || cp1251::EqualNoCase(declared, "utf8");
    return HoldsUtf8BeyondAscii(input);
}

bool Utf8ToWindows1251(std::string_view input, std::string& text, TUtf8Fault& fault) {
    if (input.starts_with(kByteOrderMark)) input.remove_prefix(kByteOrderMark.size());
    text.clear();
    text.reserve(input.size());
    for (std::size_t i = 0; i < input.size();) {
        char32_t character = 0;
        unsigned char byte = 0;
        if (!cp1251::ReadUtf8(input, i, character))
            return Refuse(fault, text, true, Hex("0x%02X", static_cast<unsigned char>(input[i])));
        if (!cp1251::FromUnicode(character, byte)) return Refuse(fault, text, false, Hex("U+%04X", static_cast<unsigned>(character)));
        text.push_back(static_cast<char>(byte));
    }
    return true;
}

}  // namespace levrano
