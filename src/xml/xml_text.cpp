#include "xml/xml_text.h"

#include <ostream>

#include "xml/xml_arena.h"

namespace levrano {

namespace {

template <class TWord>
std::uint64_t Load(const char* bytes) {
    TWord word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

}  // namespace

std::size_t TXmlText::BlockLength() const {
    std::size_t length;
    std::memcpy(&length, reinterpret_cast<const char*>(word_), sizeof length);
    return length;
}

std::string_view TXmlText::View() const {
    if (word_ & kInPlace) return {reinterpret_cast<const char*>(&word_) + 1, (word_ >> 1) & 7u};
    if (word_ & kStatic) return *reinterpret_cast<const std::string_view*>(word_ & ~kStatic);
    return {reinterpret_cast<const char*>(word_) + sizeof(std::size_t), BlockLength()};
}

// The bytes are gathered in a register by whole loads (two overlapping ones cover every length):
// bytes copied one by one into memory and then read back as one word would wait for each other.
void TXmlText::SetInPlace(std::string_view text) {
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

void TXmlText::Assign(std::string_view text, TXmlArena& arena) {
    const std::uintptr_t former = word_;
    if (text.size() <= kInPlaceLimit) {
        SetInPlace(text);
    } else {
        char* block = static_cast<char*>(arena.Allocate(BlockSize(text.size())));
        const std::size_t length = text.size();
        std::memcpy(block, &length, sizeof length);
        std::memcpy(block + sizeof length, text.data(), length);
        word_ = reinterpret_cast<std::uintptr_t>(block);
    }
    // Freed only now: `text` may have been this text's own bytes.
    TXmlText old;
    old.word_ = former;
    old.Release(arena);
}

void TXmlText::AssignStatic(const std::string_view& text, TXmlArena& arena) {
    Release(arena);
    word_ = reinterpret_cast<std::uintptr_t>(&text) | kStatic;
}

void TXmlText::Release(TXmlArena& arena) noexcept {
    if ((word_ & (kInPlace | kStatic)) == 0) arena.Release(reinterpret_cast<void*>(word_), BlockSize(BlockLength()));
    word_ = kEmpty;
}

std::ostream& operator<<(std::ostream& out, const TXmlText& text) {
    return out << text.View();
}

}  // namespace levrano
