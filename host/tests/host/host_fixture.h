#pragma once

// A host with scripted dialogs, a settable clock and a folder of documents.

#include "host/host.h"
#include "support/fake_app.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace kelvoran::testing {

class HostTest : public ::testing::Test {
public:
    // Public, because the case tables set the fixture up through a reference to it.
    TempDir dir;
    std::shared_ptr<ScriptedDialogs> dialogs = std::make_shared<ScriptedDialogs>();
    TestClock clock;
    Host host{dialogs, clock.clock()};

    std::filesystem::path file(std::string_view name, std::string_view contents = "document bytes")
    {
        return dir.write(name, contents);
    }

    // What the host shows the page for an existing file.
    static std::string display(const std::filesystem::path& path)
    {
        auto canonical = canonicalize(path);
        EXPECT_TRUE(canonical.has_value()) << path;
        return canonical ? strip_verbatim(*canonical) : std::string();
    }

    void answer_dialog(std::optional<std::filesystem::path> answer)
    {
        std::lock_guard lock(dialogs->mutex);
        dialogs->answers.push_back(std::move(answer));
    }

    // Routes `path` to `label` and expects it to be accepted.
    void grant(std::string_view label, const std::filesystem::path& path)
    {
        ASSERT_TRUE(host.queue_open(label, path).has_value()) << path;
    }
};

inline std::span<const std::uint8_t> as_bytes(std::string_view text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

} // namespace kelvoran::testing
