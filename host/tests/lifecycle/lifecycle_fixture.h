#pragma once

// A real Host behind a FakeApp, with documents written into a fresh folder.

#include "host/host.h"
#include "lifecycle/commands.h"
#include "support/fake_app.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace kelvoran::testing {

// What one dispatched command did.
struct Dispatched {
    bool handled = false;
    std::vector<Reply> replies;

    // The one reply; fails the test when there was not exactly one.
    const Reply& reply() const
    {
        static const Reply none = Reply::error("<no reply>");
        EXPECT_EQ(replies.size(), 1u) << "each request is answered exactly once";
        return replies.empty() ? none : replies.front();
    }
};

inline std::string json_text(const std::string& text)
{
    return nlohmann::json(text).dump();
}

inline std::string error_json(std::string_view message)
{
    return Reply::error(message).json;
}

class LifecycleTest : public ::testing::Test {
protected:
    LifecycleTest()
    {
        host->set_recent_path(recent_file());
        app.open_window("main");
    }

    std::filesystem::path recent_file() const { return dir / "data" / "recent-documents.json"; }

    // A document file below the folder; its contents name it.
    std::filesystem::path document(const std::string& name) const { return dir.write(name, "contents of " + name); }

    // What the page and the recent list see for an existing file.
    static std::string display(const std::filesystem::path& path) { return std::filesystem::canonical(path).string(); }

    static ByteBuffer bytes(std::string_view text) { return ByteBuffer::copy_of(text); }

    using Body = decltype(CommandRequest::body);

    static CommandRequest make_request(std::string command, std::string label, Body body = nlohmann::json::object(),
                                       std::vector<Header> headers = {})
    {
        CommandRequest request;
        request.command = std::move(command);
        request.window_label = std::move(label);
        request.body = std::move(body);
        request.headers = std::move(headers);
        return request;
    }

    // Dispatches the request and runs its task, if it made one, to its end.
    Dispatched dispatch(CommandRequest request)
    {
        auto replies = std::make_shared<std::vector<Reply>>();
        request.responder = Responder([replies](Reply reply) { replies->push_back(std::move(reply)); });
        Dispatched result;
        result.handled = dispatch_command(app, request);
        app.join_tasks();
        result.replies = std::move(*replies);
        return result;
    }

    Dispatched call(std::string command, std::string label = "main", Body body = nlohmann::json::object(),
                    std::vector<Header> headers = {})
    {
        return dispatch(make_request(std::move(command), std::move(label), std::move(body), std::move(headers)));
    }

    std::vector<std::string> recent_keys()
    {
        std::vector<std::string> keys;
        for (const auto& entry : host->recent_list())
            keys.push_back(entry.key);
        return keys;
    }

    TempDir dir;
    TestClock clock;
    std::shared_ptr<ScriptedDialogs> dialogs = std::make_shared<ScriptedDialogs>();
    std::shared_ptr<Host> host = std::make_shared<Host>(dialogs, clock.clock());
    FakeApp app{host};
};

} // namespace kelvoran::testing
