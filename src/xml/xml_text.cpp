#include "xml/xml_text.h"

#include <ostream>

#include "xml/xml_arena.h"

namespace levrano {

void TXmlText::AssignElsewhere(std::string_view text, TXmlArena& arena) {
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
