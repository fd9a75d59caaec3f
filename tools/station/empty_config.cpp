#include "station/empty_config.h"

#include <fstream>
#include <iterator>

namespace levrano::station {

namespace {

// Markup that is not an element, by how it starts and ends.
struct Markup {
    std::string_view start, end;
};
constexpr Markup kNotElements[] = {{"<!--", "-->"}, {"<?", "?>"}, {"<!", ">"}};

}  // namespace

bool HoldsNoElement(std::string_view text) {
    std::size_t at = text.find('<');
    while (at != std::string_view::npos) {
        const std::string_view rest = text.substr(at);
        const Markup* skipped = nullptr;
        for (const Markup& markup : kNotElements)
            if (rest.starts_with(markup.start)) {
                skipped = &markup;
                break;
            }
        if (!skipped) return false;
        const std::size_t end = text.find(skipped->end, at + skipped->start.size());
        if (end == std::string_view::npos) return true;
        at = text.find('<', end + skipped->end.size());
    }
    return true;
}

std::string EmptyConfigurationWarning(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return {};
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (file.bad() || !HoldsNoElement(text)) return {};
    return "warning: " + path +
           " holds no configuration (no element): the module uses its defaults and serves the tanks by "
           "position, the tank at position k (from 0) on probe address k + 1, each measuring everything";
}

}  // namespace levrano::station
