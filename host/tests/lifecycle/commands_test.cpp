/*
 * Tests how named commands from a window are dispatched and answered. The Commands fixture builds
 * on LifecycleTest: `granted` routes a document to a window so that window may read and overwrite
 * it, and `expect_error`/`expect_json` check that a result was handled and what single reply it
 * carries. The tests cover the exact set of twelve names, which commands answer inline and which
 * only in their task, and argument errors that must match the shell's own argument readers. They
 * also check the order of the save refusals, bodies still held by the page (taken for save_as,
 * filled into the file for save_over), window making, and the recent list.
 */
#include "lifecycle/commands.h"

#include "lifecycle/routing.h"
#include "lifecycle_fixture.h"

#include <gmock/gmock.h>

#include <cerrno>
#include <fstream>
#include <functional>
#include <system_error>
#ifndef _WIN32
#include <unistd.h>
#endif

namespace kelvoran::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using json = nlohmann::json;

// Fixture shared by every command test here; `dispatch`, `call`, `document`, `dialogs`, `host` and
// `app` come from LifecycleTest.
class Commands : public LifecycleTest {
protected:
    // A document routed to `label` as start-up or routing would, so that window may read and
    // overwrite it.
    std::filesystem::path granted(const std::string& name, const std::string& label = "main")
    {
        // The file `document` makes holds "contents of <name>", as the later reads of granted
        // files show.
        auto path = document(name);
        // Routing is what grants the file; read_file and save_over refuse any path that was never
        // routed to the calling window.
        EXPECT_TRUE(deliver_or_queue(app, label, path));
        return path;
    }

    static void expect_error(const Dispatched& result, std::string_view message)
    {
        // The reply must be an error whose JSON text is `error_json(message)`, the same encoding
        // `command_reply` gives a failure.
        EXPECT_TRUE(result.handled);
        EXPECT_EQ(result.reply().kind, Reply::Kind::Error);
        EXPECT_EQ(result.reply().json, error_json(message));
    }

    static void expect_json(const Dispatched& result, const std::string& text)
    {
        EXPECT_TRUE(result.handled);
        EXPECT_EQ(result.reply().kind, Reply::Kind::Json);
        EXPECT_EQ(result.reply().json, text);
    }

    // The labels the next `count` document windows will get (one number is spent to look).
    static std::vector<std::string> upcoming_labels(std::uint32_t count)
    {
        // Asking for the number uses it up, so the labels begin one past it. For example, if
        // `seen` is 7, a count of 2 gives the labels for 8 and 9. This holds only if nothing else
        // takes a number before the window-making command runs.
        const auto seen = next_document_window_number();
        std::vector<std::string> labels;
        for (std::uint32_t i = 1; i <= count; ++i)
            labels.push_back(document_window_label(seen + i));
        return labels;
    }

    static std::string upcoming_label() { return upcoming_labels(1).front(); }
};

TEST(CommandReply, DoneIsNullAndAMessageIsAStringErrorValue)
{
    // A success with no value is answered as the JSON text "null".
    auto done = command_reply({});
    EXPECT_EQ(done.kind, Reply::Kind::Json);
    EXPECT_EQ(done.json, "null");

    // A failure message is sent as a JSON string, quotes included, with the error kind.
    auto failed = command_reply(std::unexpected(std::string("빈 내용은 저장하지 않아요.")));
    EXPECT_EQ(failed.kind, Reply::Kind::Error);
    EXPECT_EQ(failed.json, "\"빈 내용은 저장하지 않아요.\"");
}

TEST_F(Commands, AllTwelveNamesAreHandledAndAnsweredOnce)
{
    auto a = granted("a.hwp");
    // One factory per command, so each request is built fresh when it is sent; the lambdas that
    // need `a` capture it by reference.
    const std::vector<std::function<CommandRequest()>> requests{
        [] { return make_request("frontend_ready", "main"); },
        [&] { return make_request("read_file", "main", json{{"path", a.string()}}); },
        [] { return make_request("pick_open_file", "main"); },
        [] { return make_request("save_as", "main", bytes("x"), {{"x-name", "b.hwp"}}); },
        [&] { return make_request("save_over", "main", bytes("x"), {{"x-path", a.string()}}); },
        [] { return make_request("set_dirty", "main", json{{"dirty", false}}); },
        [] { return make_request("new_window", "main"); },
        [] { return make_request("recent_list", "main"); },
        [] { return make_request("recent_open", "main", json{{"key", "nothing"}}); },
        [] { return make_request("recent_remove", "main", json{{"key", "nothing"}}); },
        [] { return make_request("recent_clear", "main"); },
        [] { return make_request("confirm_close", "main"); },
    };
    for (const auto& make : requests) {
        auto request = make();
        SCOPED_TRACE(request.command);
        auto result = dispatch(std::move(request));
        EXPECT_TRUE(result.handled);
        // Exactly one reply proves the command answered once, neither zero times nor twice.
        EXPECT_EQ(result.replies.size(), 1u);
    }
}

TEST_F(Commands, NamesThatAreNotExactlyACommandAreLeftUnansweredAndUntouched)
{
    auto a = granted("a.hwp");
    const json body{{"path", a.string()}};
    // Near-misses in case, spacing, separator, length and prefix, plus the empty name; each must
    // be left to the shell.
    for (std::string name : {"read_files", "Read_file", "read_file ", " read_file", "read-file", "READ_FILE", "",
                             "frontend_read", "event_listen"}) {
        SCOPED_TRACE("[" + name + "]");
        bool answered = false;
        auto request = make_request(name, "main", body);
        // Replacing the responder lets the test see any answer at all, even one sent from a task.
        request.responder = Responder([&](Reply) { answered = true; });

        EXPECT_FALSE(dispatch_command(app, request));
        // Joining lets any task wrongly started finish before the checks below.
        app.join_tasks();

        EXPECT_FALSE(answered);
        // The responder must stay unsent so the shell can still use it.
        EXPECT_FALSE(request.responder.sent()) << "the shell still holds the responder";
        EXPECT_EQ(request.command, name);
        // The request must not be moved from: both the name and the body must be intact.
        EXPECT_EQ(std::get<json>(request.body), body);
    }
    // `a` is still queued for main, which shows frontend_ready never ran.
    EXPECT_THAT(host->frontend_ready("main"), ElementsAre(display(a))) << "the queue was not handed over";
    EXPECT_THAT(dialogs->calls, IsEmpty());
    EXPECT_THAT(app.made, IsEmpty());
}

TEST_F(Commands, InlineCommandsAnswerBeforeReturningAndTaskCommandsOnlyInTheirTask)
{
    // With `defer_tasks`, task commands wait in `app.deferred_tasks` until `run_deferred_tasks`.
    app.defer_tasks = true;
    for (auto [name, runs_inline] : std::vector<std::pair<std::string, bool>>{
             {"frontend_ready", true}, {"set_dirty", true}, {"recent_list", true}, {"recent_remove", true},
             {"recent_clear", true}, {"read_file", false}, {"pick_open_file", false}, {"save_as", false},
             {"save_over", false}, {"new_window", false}, {"recent_open", false}}) {
        SCOPED_TRACE(name);
        int answers = 0;
        // One body carries every argument these commands read, so each passes its argument checks;
        // the ones that fail later still answer once.
        auto request = make_request(name, "main", json{{"path", "/nowhere.hwp"}, {"key", "k"}, {"dirty", true}});
        request.responder = Responder([&](Reply) { ++answers; });
        ASSERT_TRUE(dispatch_command(app, request));
        // An inline command has answered before `dispatch_command` returns; a task command has
        // answered nothing yet and left exactly one task.
        EXPECT_EQ(answers, runs_inline ? 1 : 0);
        EXPECT_EQ(app.deferred_tasks.size(), runs_inline ? 0u : 1u);
        app.run_deferred_tasks();
        // Running the deferred task gives every command its single answer.
        EXPECT_EQ(answers, 1);
    }
}

// One malformed argument for one command; `key` names the argument that command reads.
struct ArgumentCase {
    const char* what;
    const char* command;
    const char* key;
    bool boolean;     // the argument is a boolean, else a string
    bool raw_body;    // the body is raw bytes instead of `body`
    const char* body; // JSON text
};

class ArgumentErrors : public Commands, public ::testing::WithParamInterface<ArgumentCase> {};

TEST_P(ArgumentErrors, AnswerTheShellsErrorAndRunNoBody)
{
    const auto& c = GetParam();
    auto a = granted("a.hwp");
    // Main is made ready and dirty so that a set_dirty body that wrongly ran would show in
    // `is_dirty`.
    host->frontend_ready("main");
    host->set_dirty("main", true);
    // Snapshot of the recent list, to prove no recent command body ran.
    const auto recent_before = recent_keys();
    // Two identical requests are built: one is probed for the shell's message and the other is
    // dispatched.
    auto make = [&] {
        return c.raw_body ? make_request(c.command, "main", bytes("raw"))
                          : make_request(c.command, "main", json::parse(c.body));
    };
    auto probe = make();
    // The probe must fail, or `.error()` has no value; its message is the wording the command must
    // answer with.
    const auto shell_error = c.boolean ? bool_argument(probe, c.key).error() : string_argument(probe, c.key).error();

    auto result = dispatch(make());

    expect_error(result, shell_error);
    EXPECT_TRUE(host->is_dirty("main"));
    EXPECT_EQ(recent_keys(), recent_before);
    EXPECT_THAT(app.made, IsEmpty());
    EXPECT_THAT(app.requests, IsEmpty());
}

// Each instance is named by its `what` field.
INSTANTIATE_TEST_SUITE_P(
    Cases, ArgumentErrors,
    ::testing::Values(ArgumentCase{"set_dirty_without_arguments", "set_dirty", "dirty", true, false, "{}"},
                      ArgumentCase{"set_dirty_with_a_string", "set_dirty", "dirty", true, false, R"({"dirty":"false"})"},
                      ArgumentCase{"set_dirty_with_a_number", "set_dirty", "dirty", true, false, R"({"dirty":0})"},
                      ArgumentCase{"set_dirty_with_raw_bytes", "set_dirty", "dirty", true, true, ""},
                      ArgumentCase{"read_file_without_path", "read_file", "path", false, false, "{}"},
                      ArgumentCase{"read_file_with_a_number", "read_file", "path", false, false, R"({"path":5})"},
                      ArgumentCase{"recent_open_with_null", "recent_open", "key", false, false, R"({"key":null})"},
                      ArgumentCase{"recent_remove_without_key", "recent_remove", "key", false, false,
                                   R"({"path":"x"})"}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(Commands, FrontendReadyHandsOverTheQueueOnce)
{
    auto a = granted("a.hwp");
    auto b = granted("b.hwp");
    // The queue comes in grant order, and a second call finds it already handed over.
    expect_json(call("frontend_ready"), json::array({display(a), display(b)}).dump());
    expect_json(call("frontend_ready"), "[]");
}

TEST_F(Commands, SetDirtyReachesTheCallingWindowsRecord)
{
    app.open_window("doc-x");
    // Both windows are made ready first, as the other dirty tests do, before set_dirty targets
    // doc-x alone.
    host->frontend_ready("main");
    host->frontend_ready("doc-x");
    expect_json(call("set_dirty", "doc-x", json{{"dirty", true}}), "null");
    EXPECT_TRUE(host->is_dirty("doc-x"));
    EXPECT_FALSE(host->is_dirty("main"));
}

TEST_F(Commands, ReadFileAnswersRawBytesOfAGrantedFileOnly)
{
    auto mine = granted("mine.hwp");
    // Granted to another window, so main's read must be refused.
    auto theirs = granted("theirs.hwp", "doc-other");

    auto result = call("read_file", "main", json{{"path", mine.string()}});
    // The kind is asserted first so the byte view below is only read from a byte reply.
    ASSERT_EQ(result.reply().kind, Reply::Kind::Bytes);
    EXPECT_EQ(result.reply().bytes.view(), "contents of mine.hwp");

    expect_error(call("read_file", "main", json{{"path", theirs.string()}}), "열기 요청으로 들어온 파일만 읽을 수 있어요.");
}

struct SaveRefusal {
    const char* what;
    const char* command;
    std::optional<std::string> header; // "@granted" and "@other" stand for those files' paths
    bool raw_body;
    std::string body;
    std::string message;
};

class SaveRefusals : public Commands, public ::testing::WithParamInterface<SaveRefusal> {};

TEST_P(SaveRefusals, AnswerTheirMessageAndWriteNothing)
{
    const auto& c = GetParam();
    auto mine = granted("mine.hwp");
    auto other = document("other.hwp");
    std::vector<Header> headers;
    if (c.header) {
        // The placeholders are swapped for real paths; any other value is sent as written.
        auto value = *c.header == "@granted" ? mine.string() : *c.header == "@other" ? other.string() : *c.header;
        // save_as reads its name from x-name and save_over its target from x-path.
        headers.push_back({std::string(c.command) == "save_as" ? "x-name" : "x-path", value});
    }
    // An answer is queued so that a dialog shown by mistake would produce chosen.hwp; the checks
    // below prove none was shown.
    dialogs->answers.push_back(dir / "chosen.hwp");

    // A non-raw case sends a JSON object with a "bytes" string, which both save commands refuse.
    auto result = c.raw_body ? call(c.command, "main", bytes(c.body), headers)
                             : call(c.command, "main", json{{"bytes", c.body}}, headers);

    expect_error(result, c.message);
    EXPECT_THAT(dialogs->calls, IsEmpty());
    EXPECT_EQ(read_text(mine), "contents of mine.hwp");
    EXPECT_EQ(read_text(other), "contents of other.hwp");
    EXPECT_FALSE(std::filesystem::exists(dir / "chosen.hwp"));
}

// The cases fix the order of checks. A JSON body without a header gets the header message, so the
// header is checked first. "%G1" is not valid percent-encoding and counts as a missing header. The
// never-granted save_over has empty bytes yet gets the grant message, so the grant is checked
// before emptiness.
INSTANTIATE_TEST_SUITE_P(
    Cases, SaveRefusals,
    ::testing::Values(
        SaveRefusal{"save_as_header_is_checked_before_the_body", "save_as", std::nullopt, false, "x",
                    "요청에 x-name 가 없어요."},
        SaveRefusal{"save_as_without_header", "save_as", std::nullopt, true, "x", "요청에 x-name 가 없어요."},
        SaveRefusal{"save_as_badly_encoded_header", "save_as", "%G1.hwp", true, "x", "요청에 x-name 가 없어요."},
        SaveRefusal{"save_as_with_a_json_body", "save_as", "b.hwp", false, "x", "파일 바이트가 와야 해요."},
        SaveRefusal{"save_as_with_an_empty_name", "save_as", "", true, "x", "저장할 수 있는 파일 이름이 아니에요."},
        SaveRefusal{"save_as_with_no_bytes", "save_as", "b.hwp", true, "", "빈 내용은 저장하지 않아요."},
        SaveRefusal{"save_over_header_is_checked_before_the_body", "save_over", std::nullopt, false, "x",
                    "요청에 x-path 가 없어요."},
        SaveRefusal{"save_over_with_a_json_body", "save_over", "@granted", false, "x", "파일 바이트가 와야 해요."},
        SaveRefusal{"save_over_with_no_bytes", "save_over", "@granted", true, "", "빈 내용은 저장하지 않아요."},
        SaveRefusal{"save_over_of_a_file_never_granted", "save_over", "@other", true, "",
                    "열기 요청으로 들어온 파일에만 저장할 수 있어요."}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(Commands, SaveAsDecodesTheNameAndAnswersTheSavedPath)
{
    dialogs->answers.push_back(dir / "보고서.hwp");
    // The header name is written in another case, and its percent-encoded value must reach the
    // dialog decoded as the suggested name.
    auto result = call("save_as", "main", bytes("saved bytes"), {{"X-Name", "%EB%B3%B4%EA%B3%A0%EC%84%9C.hwp"}});

    // The answer is the chosen path's display form as a JSON string.
    expect_json(result, json_text(display(dir / "보고서.hwp")));
    ASSERT_EQ(dialogs->calls.size(), 1u);
    EXPECT_EQ(dialogs->calls[0].suggested_name, "보고서.hwp");
    EXPECT_EQ(dialogs->calls[0].label, "main");
    EXPECT_EQ(read_text(dir / "보고서.hwp"), "saved bytes");
}

TEST_F(Commands, SaveAsCancelledAnswersNull)
{
    // No answer is queued, so the dialog cancels; the dialog is still shown once, and the reply is
    // null.
    expect_json(call("save_as", "main", bytes("x"), {{"x-name", "b.hwp"}}), "null");
    EXPECT_EQ(dialogs->calls.size(), 1u);
}

TEST_F(Commands, SaveOverWritesAGrantedFile)
{
    auto mine = granted("mine.hwp");
    expect_json(call("save_over", "main", bytes("new contents"), {{"x-path", mine.string()}}), "null");
    EXPECT_EQ(read_text(mine), "new contents");
}

// A body still with the page, as the shell's descriptor route hands it on: it writes its bytes
// into the file it is given, or, when `lost`, half of them and then tells that it was lost on
// the way. It counts what was asked of it, and how many dialogs had been shown by then.
class PageBodyStandIn final : public PageBody {
public:
    // Shared with the test so it can be read after the body has been moved into the request.
    struct Asked {
        std::vector<std::string> calls;
        std::size_t dialogs_shown_before_take = 0;
    };

    PageBodyStandIn(std::string bytes, std::shared_ptr<Asked> asked, std::shared_ptr<ScriptedDialogs> dialogs,
                    bool lost = false)
        : bytes_(std::move(bytes))
        , asked_(std::move(asked))
        , dialogs_(std::move(dialogs))
        , lose_(lost)
    {
    }

    // Reports the full length even when the body will be lost.
    std::uint64_t size() const override { return bytes_.size(); }

    std::expected<ByteBuffer, std::string> take() override
    {
        asked_->calls.push_back("take");
        // Counting dialogs at this moment lets a test prove the take came before any dialog.
        asked_->dialogs_shown_before_take = dialogs_->calls.size();
        return ByteBuffer::copy_of(std::string_view(bytes_));
    }

#ifndef _WIN32
    std::error_code fill(int file) override
    {
        asked_->calls.push_back("fill");
        // When lost, half is written: for "new contents", 12 bytes, that is 6, hence "6 of 12
        // bytes arrived".
        auto count = lose_ ? bytes_.size() / 2 : bytes_.size();
        // A short write is reported as the current errno.
        if (::write(file, bytes_.data(), count) != static_cast<ssize_t>(count))
            return std::error_code(errno, std::system_category());
        if (!lose_)
            return {};
        // The loss is worded here and read back through `lost()`, while `fill` itself returns an
        // I/O error.
        lost_ = "command save_over lost its request body: " + std::to_string(count) + " of " +
                std::to_string(bytes_.size()) + " bytes arrived";
        return std::make_error_code(std::errc::io_error);
    }

    std::optional<std::string> lost() const override { return lost_; }
#endif

private:
    std::string bytes_;
    std::shared_ptr<Asked> asked_;
    std::shared_ptr<ScriptedDialogs> dialogs_;
    bool lose_;
    std::optional<std::string> lost_;
};

class PageBodyCommands : public Commands {
protected:
    // One record for every body a test makes, so calls across several requests add up.
    std::shared_ptr<PageBodyStandIn::Asked> asked = std::make_shared<PageBodyStandIn::Asked>();

    Body page_body(std::string bytes, bool lost = false)
    {
        return std::make_unique<PageBodyStandIn>(std::move(bytes), asked, dialogs, lost);
    }
};

// Save-as shows a dialog, for as long as the user likes: the page must not wait behind it.
TEST_F(PageBodyCommands, SaveAsTakesABodyStillWithThePageBeforeItsDialog)
{
    dialogs->answers.push_back(dir / "b.hwp");
    auto result = call("save_as", "main", page_body("page bytes"), {{"x-name", "b.hwp"}});
    expect_json(result, json_text(display(dir / "b.hwp")));
    EXPECT_THAT(asked->calls, ElementsAre("take"));
    // Zero dialogs had been shown at the take, so the page was not kept waiting behind the dialog.
    EXPECT_EQ(asked->dialogs_shown_before_take, 0u);
    EXPECT_EQ(read_text(dir / "b.hwp"), "page bytes");
}

#ifndef _WIN32
TEST_F(PageBodyCommands, SaveOverHasABodyStillWithThePageWrittenStraightIntoTheNewFile)
{
    auto mine = granted("mine.hwp");
    expect_json(call("save_over", "main", page_body("new contents"), {{"x-path", mine.string()}}), "null");
    // Only `fill` was asked for: save_over writes through the file descriptor and never takes the
    // bytes.
    EXPECT_THAT(asked->calls, ElementsAre("fill"));
    EXPECT_EQ(read_text(mine), "new contents");
    // No ".kelvoran-tmp" file may be left beside the target.
    EXPECT_FALSE(std::filesystem::exists(mine.string() + ".kelvoran-tmp"));
}

TEST_F(PageBodyCommands, SaveOverOfABodyLostOnTheWayAnswersTheShellsWordsAndKeepsTheFile)
{
    auto mine = granted("mine.hwp");
    // The error is the body's own `lost()` wording, and the original contents survive.
    expect_error(call("save_over", "main", page_body("new contents", true), {{"x-path", mine.string()}}),
                 "command save_over lost its request body: 6 of 12 bytes arrived");
    EXPECT_EQ(read_text(mine), "contents of mine.hwp");
    EXPECT_FALSE(std::filesystem::exists(mine.string() + ".kelvoran-tmp"));
}

// What the host refuses, it refuses before the page is asked for a byte.
TEST_F(PageBodyCommands, SaveOverRefusedNeverAsksThePage)
{
    auto mine = granted("mine.hwp");
    auto other = document("other.hwp");
    const struct {
        const char* what;
        std::vector<Header> headers;
        std::string bytes;
        const char* message;
    } cases[] = {
        {"no header", {}, "x", "요청에 x-path 가 없어요."},
        {"a file never granted", {{"x-path", other.string()}}, "x", "열기 요청으로 들어온 파일에만 저장할 수 있어요."},
        {"no bytes", {{"x-path", mine.string()}}, "", "빈 내용은 저장하지 않아요."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        expect_error(call("save_over", "main", page_body(c.bytes), c.headers), c.message);
    }
    // None of the three refusals asked the page for a take or a fill.
    EXPECT_THAT(asked->calls, IsEmpty());
    EXPECT_EQ(read_text(mine), "contents of mine.hwp");
    EXPECT_EQ(read_text(other), "contents of other.hwp");
}
#endif

TEST_F(Commands, ConfirmCloseDestroysADirtyWindowWithoutAskingAgain)
{
    host->frontend_ready("main");
    host->set_dirty("main", true);
    // Even though main is dirty, confirm_close destroys it at once and emits no event, so it
    // raises no new prompt.
    expect_json(call("confirm_close"), "null");
    EXPECT_THAT(app.destroyed, ElementsAre("main"));
    EXPECT_THAT(app.events, IsEmpty());
}

TEST_F(Commands, NewWindowMakesTheNextDocumentWindowWithNothingQueued)
{
    // Taken before the command, which then uses the following number.
    const auto label = upcoming_label();
    // The calling label need not be an open window for a new one to be made.
    expect_json(call("new_window", "doc-whoever"), "null");
    ASSERT_THAT(app.made, ElementsAre(label));
    EXPECT_EQ(app.windows[label].settings.title, "퀘도란");
    EXPECT_EQ(app.windows[label].settings.width, 1280);
    // A fresh window has nothing queued.
    EXPECT_TRUE(host->frontend_ready(label).empty());
}

TEST_F(Commands, NewWindowThatCannotBeMadeAnswersWhyAndUsesUpItsNumber)
{
    // The refused window uses up its number; the retry gets the next label, never the refused one.
    const auto labels = upcoming_labels(2);
    const auto& refused = labels[0];
    const auto& next = labels[1];
    app.refuse_make.insert(refused);
    // The reply joins the host's prefix with the application's reason.
    expect_error(call("new_window"), "새 창을 열지 못했어요: the window could not be made");
    expect_json(call("new_window"), "null");
    EXPECT_THAT(app.made, ElementsAre(next));
}

TEST_F(Commands, RecentListAnswersTheEntriesNewestFirst)
{
    auto a = granted("a.hwp");
    *clock.now += 5;
    auto b = granted("b.hwp");
    const auto expected = json::array({json{{"key", display(b)}, {"name", "b.hwp"}, {"openedAt", 1'700'000'000'005}},
                                       json{{"key", display(a)}, {"name", "a.hwp"}, {"openedAt", 1'700'000'000'000}}});
    expect_json(call("recent_list"), expected.dump());
}

TEST_F(Commands, RecentOpenRoutesTheEntrysFile)
{
    auto a = granted("a.hwp", "doc-gone");
    auto b = granted("b.hwp", "doc-held");
    app.open_window("doc-held");
    // Forgetting doc-gone leaves a with no open window, so reopening it must make a new one.
    host->forget_window("doc-gone"); // its window closed; the entry stays in the list
    const auto label = upcoming_label();

    expect_json(call("recent_open", "main", json{{"key", display(a)}}), "null");
    ASSERT_THAT(app.made, ElementsAre(label));
    EXPECT_THAT(host->frontend_ready(label), ElementsAre(display(a)));

    const auto order = recent_keys();
    expect_json(call("recent_open", "main", json{{"key", display(b)}}), "null");
    // A file whose window is still open brings that window back, unminimized and then focused, in
    // that order, with no new window.
    EXPECT_THAT(app.requests, ElementsAre("unminimize:doc-held", "focus:doc-held"));
    EXPECT_EQ(app.made.size(), 1u);
    EXPECT_EQ(recent_keys(), order) << "a held file keeps its place";
}

TEST_F(Commands, RecentOpenPassesTheHostsRefusalsOn)
{
    auto a = granted("a.hwp", "doc-gone");
    const auto key = display(a);
    host->forget_window("doc-gone");
    std::filesystem::remove(a);

    // A key that is not in the list is refused outright.
    expect_error(call("recent_open", "main", json{{"key", "/not/in/the/list.hwp"}}), "최근 문서에 없는 파일이에요.");
    // A listed file that no longer exists is refused and dropped from the list, which leaves the
    // list empty.
    expect_error(call("recent_open", "main", json{{"key", key}}),
                 "파일을 찾을 수 없어요. 최근 문서에서 지웠어요.");
    EXPECT_THAT(recent_keys(), IsEmpty());
    EXPECT_THAT(app.made, IsEmpty());
}

TEST_F(Commands, RecentRemoveOfAnUnknownKeyLeavesTheFileAlone)
{
    auto a = granted("a.hwp");
    {
        // The sentinel shows whether the recent file gets rewritten; the braces close the stream
        // before the command runs.
        std::ofstream(recent_file(), std::ios::trunc) << "sentinel";
    }
    expect_json(call("recent_remove", "main", json{{"key", "/unknown.hwp"}}), "null");
    EXPECT_EQ(read_text(recent_file()), "sentinel");

    expect_json(call("recent_remove", "main", json{{"key", display(a)}}), "null");
    EXPECT_THAT(recent_keys(), IsEmpty());
    // Removing a real entry does rewrite the file.
    EXPECT_NE(read_text(recent_file()), "sentinel");
}

TEST_F(Commands, RecentClearEmptiesTheList)
{
    granted("a.hwp");
    expect_json(call("recent_clear"), "null");
    EXPECT_THAT(recent_keys(), IsEmpty());
    expect_json(call("recent_list"), "[]");
}

TEST_F(Commands, PickOpenFileRoutesTheChosenFile)
{
    auto held = granted("held.hwp", "doc-held");
    app.open_window("doc-held");
    auto fresh = document("fresh.hwp");
    const auto label = upcoming_label();

    // With no answer queued, the dialog cancels: null, and no window.
    expect_json(call("pick_open_file"), "null"); // cancelled
    EXPECT_THAT(app.made, IsEmpty());

    dialogs->answers.push_back(held);
    // Picking a file already held focuses its window instead of making another.
    expect_json(call("pick_open_file"), "null");
    EXPECT_THAT(app.requests, ElementsAre("unminimize:doc-held", "focus:doc-held"));
    EXPECT_THAT(app.made, IsEmpty());

    dialogs->answers.push_back(fresh);
    expect_json(call("pick_open_file"), "null");
    ASSERT_THAT(app.made, ElementsAre(label));
    EXPECT_THAT(host->frontend_ready(label), ElementsAre(display(fresh)));
    // The fresh file is queued only for its new window, not for the caller.
    EXPECT_TRUE(host->frontend_ready("main").empty());
}

TEST_F(Commands, PickOpenFileOfSomethingElseAnswersTheHostsMessage)
{
    dialogs->answers.push_back(document("notes.txt"));
    // A file that is not .hwp or .hwpx is refused with the host's message.
    expect_error(call("pick_open_file"), "한글 문서(.hwp, .hwpx)만 열 수 있어요.");
    EXPECT_THAT(app.made, IsEmpty());
}

} // namespace
} // namespace kelvoran::testing
