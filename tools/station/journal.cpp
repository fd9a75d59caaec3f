#include "station/journal.h"

#include <sys/stat.h>

#include <charconv>
#include <optional>
#include <string_view>

namespace levrano::station {

namespace {

std::optional<unsigned long long> WholeNumber(std::string_view text) {
    unsigned long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

bool IsJournalStream(int fd, const char* journalStream) {
    if (!journalStream) return false;
    const std::string_view text(journalStream);
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) return false;
    const auto device = WholeNumber(text.substr(0, colon));
    const auto inode = WholeNumber(text.substr(colon + 1));
    struct stat st {};
    if (!device || !inode || fstat(fd, &st) != 0) return false;
    return st.st_dev == *device && st.st_ino == *inode;
}

std::string LinePrefix(int fd, const char* journalStream, Priority priority) {
    if (!IsJournalStream(fd, journalStream)) return "";
    return "<" + std::to_string(static_cast<int>(priority)) + ">";
}

}  // namespace levrano::station
