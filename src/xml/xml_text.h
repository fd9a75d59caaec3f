// A node's name or text. Up to seven bytes are kept in the field itself, longer texts in a block
// of the document's arena that begins with their length: eight bytes a field instead of a
// std::string's 32, and no allocation at all for the short names and values that most of a
// configuration file is made of.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iosfwd>
#include <string_view>

namespace levrano {

class TXmlArena;

class TXmlText {
public:
    TXmlText() = default;
    TXmlText(const TXmlText&) = delete;
    TXmlText& operator=(const TXmlText&) = delete;

    std::string_view View() const;
    operator std::string_view() const { return View(); }
    const char* data() const { return View().data(); }
    std::size_t size() const { return View().size(); }
    bool empty() const { return size() == 0; }

    friend bool operator==(const TXmlText& text, std::string_view other) { return text.View() == other; }
    friend bool operator==(const TXmlText& text, const TXmlText& other) { return text.View() == other.View(); }

    // Replaces the bytes (which may be this text's own); longer texts take their memory from
    // `arena` and give the former block back to it.
    void Assign(std::string_view text, TXmlArena& arena);
    // Bytes with static storage, shared by every node that names them.
    void AssignStatic(const std::string_view& text, TXmlArena& arena);
    void Release(TXmlArena& arena) noexcept;

private:
    // The word's low bits say what it holds: 1 = bytes in place (length in bits 1 to 3, bytes
    // from the second byte on), 2 = address of a static string_view, 0 = address of a block.
    static constexpr std::uintptr_t kInPlace = 1;
    static constexpr std::uintptr_t kStatic = 2;
    static constexpr std::uintptr_t kEmpty = kInPlace;
    static constexpr std::size_t kInPlaceLimit = sizeof(std::uintptr_t) - 1;
    static_assert(std::endian::native == std::endian::little && sizeof(std::uintptr_t) == 8,
                  "bytes in place follow the word's low byte");

    static std::size_t BlockSize(std::size_t length) { return sizeof(std::size_t) + length; }
    std::size_t BlockLength() const;
    void SetInPlace(std::string_view text);

    std::uintptr_t word_ = kEmpty;
};

std::ostream& operator<<(std::ostream& out, const TXmlText& text);

}  // namespace levrano
