/*
 * Reads and writes the file that stores window geometry per window label as one JSON object.
 * load_window_states reads a size-bounded file and passes its text to parse_window_states, which
 * keeps each entry whose five fields are present, well typed and in range, and skips any other
 * entry on its own. save_window_states creates the parent folder first, then writes the output of
 * serialize_window_states through write_atomic. The functions share no state.
 */
#include "shell/window_state.h"

#include "host/file_rules.h"
#include "host/small_file.h"
#include "shell/json_text.h"

#include <nlohmann/json.hpp>

#include <system_error>

namespace kelvoran {

namespace {

// Accepts only JSON integers within ±1,000,000, so the cast to int below cannot overflow. For
// example, 3000000000 is rejected rather than wrapped, and 800.0 is rejected because it is not an
// integer. On any failure `out` is left as it was.
bool read_int(const nlohmann::json& object, const char* key, int& out)
{
    auto found = object.find(key);
    if (found == object.end() || !found->is_number_integer())
        return false;
    auto value = found->get<long long>();
    if (value < -1'000'000 || value > 1'000'000)
        return false;
    out = static_cast<int>(value);
    return true;
}

} // namespace

WindowStates parse_window_states(std::string_view text)
{
    WindowStates states;
    auto root = parse_json_text(text);
    if (!root.is_object())
        return states;
    for (const auto& [label, entry] : root.items()) {
        if (!entry.is_object())
            continue;
        WindowGeometry geometry;
        auto maximized = entry.find("maximized");
        // The first failing check skips the entry, so a partly filled geometry is thrown away.
        // Only the size must be positive, so an x or y of -1,000,000 is kept.
        if (!read_int(entry, "width", geometry.width) || !read_int(entry, "height", geometry.height) ||
            !read_int(entry, "x", geometry.x) || !read_int(entry, "y", geometry.y) || maximized == entry.end() ||
            !maximized->is_boolean())
            continue;
        if (geometry.width <= 0 || geometry.height <= 0)
            continue;
        geometry.maximized = maximized->get<bool>();
        states.emplace(label, geometry);
    }
    return states;
}

std::string serialize_window_states(const WindowStates& states)
{
    auto root = nlohmann::json::object();
    for (const auto& [label, geometry] : states) {
        root[label] = {{"width", geometry.width},
                       {"height", geometry.height},
                       {"x", geometry.x},
                       {"y", geometry.y},
                       {"maximized", geometry.maximized}};
    }
    // Gives compact output with no indentation, and keeps non-ASCII labels as UTF-8 rather than
    // escaping them. With `replace`, invalid UTF-8 in a label becomes U+FFFD instead of making
    // dump throw.
    return root.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

WindowStates load_window_states(const std::filesystem::path& file)
{
    auto text = read_small_file(file, kWindowStateFileSizeLimit);
    if (!text)
        return {};
    return parse_window_states(*text);
}

std::expected<void, std::string> save_window_states(const std::filesystem::path& file, const WindowStates& states)
{
    std::error_code error;
    if (file.has_parent_path()) {
        // Reports no error when the folder already exists.
        std::filesystem::create_directories(file.parent_path(), error);
        if (error)
            return std::unexpected("cannot create " + file.parent_path().string() + ": " + error.message());
    }
    const std::string text = serialize_window_states(states);
    // Views the text's bytes as a uint8_t span without copying them.
    return write_atomic(file, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

} // namespace kelvoran
