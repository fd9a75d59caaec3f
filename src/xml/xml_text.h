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
    // A new node's text; Assign on the empty word is the short path, with no former block.
    TXmlText(std::string_view text, TXmlArena& arena) { Assign(text, arena); }
    TXmlText(const TXmlText&) = delete;
    TXmlText& operator=(const TXmlText&) = delete;

    std::string_view View() const {
        if (word_ & kInPlace) return {reinterpret_cast<const char*>(&word_) + 1, (word_ >> 1) & 7u};
        if (word_ & kStatic) return *reinterpret_cast<const std::string_view*>(word_ & ~kStatic);
        return {reinterpret_cast<const char*>(word_) + sizeof(std::size_t), BlockLength()};
    }
    operator std::string_view() const { return View(); }
    const char* data() const { return View().data(); }
    std::size_t size() const { return View().size(); }
    bool empty() const { return size() == 0; }

    friend bool operator==(const TXmlText& text, std::string_view other) { return text.View() == other; }
    friend bool operator==(const TXmlText& text, const TXmlText& other) { return text.View() == other.View(); }

    // Replaces the bytes (which may be this text's own); longer texts take their memory from
    // `arena` and give the former block back to it.
    void Assign(std::string_view text, TXmlArena& arena) {
        if (text.size() <= kInPlaceLimit && (word_ & kInPlace)) {
            SetInPlace(text);  // the common case: nothing to take or give back
            return;
        }
        AssignElsewhere(text, arena);
    }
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
    std::size_t BlockLength() const {
        std::size_t length;
        std::memcpy(&length, reinterpret_cast<const char*>(word_), sizeof length);
        return length;
    }
    void AssignElsewhere(std::string_view text, TXmlArena& arena);
    template <class TWord>
    static std::uint64_t Load(const char* bytes) {
        TWord word;
        std::memcpy(&word, bytes, sizeof word);
        return word;
    }

    // The bytes are gathered in a register by whole loads (two overlapping ones cover every
    // length): bytes copied one by one into memory and read back as one word would wait.
    void SetInPlace(std::string_view text) {
        const char* bytes = text.data();
        const std::size_t size = text.size();
        std::uint64_t packed = 0;
        if (size >= 4) {
            packed = Load<std::uint32_t>(bytes) | Load<std::uint32_t>(bytes + size - 4) << (8 * (size - 4));
        } else if (size >= 2) {
            packed = Load<std::uint16_t>(bytes) | Load<std::uint16_t>(bytes + size - 2) << (8 * (size - 2));
        } else if (size == 1) {
            packed = static_cast<unsigned char>(bytes[0]);
        }
        word_ = kInPlace | size << 1 | packed << 8;
    }

    std::uintptr_t word_ = kEmpty;
};

std::ostream& operator<<(std::ostream& out, const TXmlText& text);

}  // namespace levrano
