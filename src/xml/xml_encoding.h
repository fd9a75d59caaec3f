// Files saved by a UTF-8 editor: how the reader recognises them and turns them into the
// Windows-1251 text it parses. The writer only ever writes Windows-1251.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace levrano {

// The first place where UTF-8 input cannot become Windows-1251.
struct TUtf8Fault {
    bool NotUtf8 = false;  // a byte that begins no well-formed sequence; otherwise a character Windows-1251 lacks
    std::int32_t Line = 1;  // counted in characters, as an editor shows them
    std::int32_t Column = 0;
    std::string What;  // "0xD1" for a byte, "U+20BD" for a character
};

// True when the input is UTF-8: it begins with a byte-order mark, its declaration names UTF-8, or
// it declares no encoding and its bytes are well-formed UTF-8 with characters beyond ASCII (a
// Windows-1251 text of Cyrillic letters is practically never that).
bool IsUtf8Input(std::string_view input);

// The Windows-1251 text of UTF-8 input, without its byte-order mark; false at the first byte or
// character that cannot be carried over.
bool Utf8ToWindows1251(std::string_view input, std::string& text, TUtf8Fault& fault);

}  // namespace levrano
