#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace kelvoran {

// The host's dialog provider. Both operations block the calling thread until the user decides and
// answer nothing when the user cancels. Never called on the event-loop thread or under the host lock.
class Dialogs {
public:
    virtual ~Dialogs() = default;
    virtual std::optional<std::filesystem::path> pick_open(const std::optional<std::filesystem::path>& start_folder,
                                                           std::string_view window_label) = 0;
    // `extension` is "hwp", "hwpx" or "pdf", lower case, without the dot.
    virtual std::optional<std::filesystem::path> pick_save(const std::optional<std::filesystem::path>& start_folder,
                                                           std::string_view suggested_name,
                                                           std::string_view extension,
                                                           std::string_view window_label) = 0;
};

} // namespace kelvoran
