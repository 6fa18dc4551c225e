#include "shell/window_state.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <system_error>

namespace kelvoran {

namespace {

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
    auto root = nlohmann::json::parse(text, nullptr, false);
    if (!root.is_object())
        return states;
    for (const auto& [label, entry] : root.items()) {
        if (!entry.is_object())
            continue;
        WindowGeometry geometry;
        auto maximized = entry.find("maximized");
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
    return root.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

WindowStates load_window_states(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return {};
    std::ostringstream text;
    text << in.rdbuf();
    return parse_window_states(text.str());
}

std::expected<void, std::string> save_window_states(const std::filesystem::path& file, const WindowStates& states)
{
    std::error_code error;
    if (file.has_parent_path()) {
        std::filesystem::create_directories(file.parent_path(), error);
        if (error)
            return std::unexpected("cannot create " + file.parent_path().string() + ": " + error.message());
    }
    auto temporary = file;
    temporary += ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out)
            return std::unexpected("cannot write " + temporary.string());
        out << serialize_window_states(states);
        out.flush();
        if (!out) {
            out.close();
            std::filesystem::remove(temporary, error);
            return std::unexpected("cannot write " + temporary.string());
        }
    }
    std::filesystem::rename(temporary, file, error);
    if (error) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        return std::unexpected("cannot replace " + file.string() + ": " + error.message());
    }
    return {};
}

} // namespace kelvoran
