// The settings of the open and save dialogs, and the provider's application slot.

#include "host/native_dialogs.h"
#include "support/fake_app.h"

#include <gtest/gtest.h>

namespace kelvoran::testing {
namespace {

using Kind = FileDialogRequest::Kind;

class NativeDialogsTest : public ::testing::Test {
protected:
    std::shared_ptr<Host> host = std::make_shared<Host>(std::make_shared<ScriptedDialogs>(), TestClock{}.clock());
    FakeApp app{host};
    NativeDialogs dialogs;

    void SetUp() override
    {
        app.documents_ = "/home/user/Documents";
        app.open_window("main");
    }
};

TEST_F(NativeDialogsTest, SaveSettingsFollowTheExtension)
{
    struct Case {
        std::string extension;
        std::string title;
        std::string filter_name;
        std::vector<std::string> filter_extensions;
    };
    const std::vector<Case> cases = {
        {"hwpx", "다른 이름으로 저장하기", "한글 표준 문서 (*.hwpx)", {"hwpx"}},
        {"pdf", "PDF로 저장하기", "PDF 문서 (*.pdf)", {"pdf"}},
        {"hwp", "다른 이름으로 저장하기", "한글 문서 (*.hwp)", {"hwp"}},
        // The comparison is exact, so only the lower-case spellings pick their own rows.
        {"HWPX", "다른 이름으로 저장하기", "한글 문서 (*.hwp)", {"HWPX"}},
        {"Pdf", "다른 이름으로 저장하기", "한글 문서 (*.hwp)", {"Pdf"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.extension);
        auto request = save_dialog_request(app, std::nullopt, "보고서." + c.extension, c.extension, "main");
        EXPECT_EQ(request.kind, Kind::Save);
        EXPECT_EQ(request.title, c.title);
        EXPECT_EQ(request.filter_name, c.filter_name);
        EXPECT_EQ(request.filter_extensions, c.filter_extensions);
        EXPECT_EQ(request.suggested_name, "보고서." + c.extension);
    }
}

TEST_F(NativeDialogsTest, OpenSettings)
{
    auto request = open_dialog_request(app, std::nullopt, "main");
    EXPECT_EQ(request.kind, Kind::Open);
    EXPECT_EQ(request.title, "열기");
    EXPECT_EQ(request.filter_name, "한글 문서 (*.hwp;*.hwpx)");
    EXPECT_EQ(request.filter_extensions, (std::vector<std::string>{"hwp", "hwpx"}));
    EXPECT_EQ(request.suggested_name, "");
}

TEST_F(NativeDialogsTest, StartFolderIsTheWindowsFolderElseDocumentsElseNone)
{
    struct Case {
        std::string name;
        std::optional<std::filesystem::path> given;
        std::optional<std::filesystem::path> documents;
        std::optional<std::filesystem::path> expected;
    };
    const std::vector<Case> cases = {
        {"window folder, even one that is gone", "/no/longer/there", "/home/user/Documents", "/no/longer/there"},
        {"no window folder", std::nullopt, "/home/user/Documents", "/home/user/Documents"},
        {"Documents unknown", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        app.documents_ = c.documents;
        EXPECT_EQ(open_dialog_request(app, c.given, "main").start_folder, c.expected);
        EXPECT_EQ(save_dialog_request(app, c.given, "a.hwp", "hwp", "main").start_folder, c.expected);
    }
}

TEST_F(NativeDialogsTest, OwnedByTheWindowOnlyWhileItIsOpen)
{
    EXPECT_EQ(open_dialog_request(app, std::nullopt, "main").owner_label, "main");
    EXPECT_EQ(save_dialog_request(app, std::nullopt, "a.pdf", "pdf", "main").owner_label, "main");

    EXPECT_EQ(open_dialog_request(app, std::nullopt, "doc-9").owner_label, std::nullopt);
    app.destroy("main");
    EXPECT_EQ(save_dialog_request(app, std::nullopt, "a.pdf", "pdf", "main").owner_label, std::nullopt);
}

TEST_F(NativeDialogsTest, AnswersNothingWithoutAskingBeforeTheApplicationIsGiven)
{
    app.dialog_answers.push_back("/home/user/a.hwp");
    EXPECT_EQ(dialogs.pick_open(std::nullopt, "main"), std::nullopt);
    EXPECT_EQ(dialogs.pick_save(std::nullopt, "a.hwp", "hwp", "main"), std::nullopt);
    EXPECT_TRUE(app.dialogs.empty());
}

TEST_F(NativeDialogsTest, ShowsTheRequestAndAnswersTheChoice)
{
    dialogs.set_app(app);
    app.dialog_answers = {"/home/user/a.hwp", "/home/user/b", std::nullopt};

    EXPECT_EQ(dialogs.pick_open("/home/user", "main"), "/home/user/a.hwp");
    // A save answer without the extension is passed on; the host appends it.
    EXPECT_EQ(dialogs.pick_save(std::nullopt, "b.hwpx", "hwpx", "main"), "/home/user/b");
    EXPECT_EQ(dialogs.pick_save(std::nullopt, "c.pdf", "pdf", "doc-1"), std::nullopt);

    ASSERT_EQ(app.dialogs.size(), 3u);
    EXPECT_EQ(app.dialogs[0].kind, Kind::Open);
    EXPECT_EQ(app.dialogs[0].start_folder, "/home/user");
    EXPECT_EQ(app.dialogs[1].kind, Kind::Save);
    EXPECT_EQ(app.dialogs[1].title, "다른 이름으로 저장하기");
    EXPECT_EQ(app.dialogs[1].suggested_name, "b.hwpx");
    EXPECT_EQ(app.dialogs[1].start_folder, "/home/user/Documents");
    EXPECT_EQ(app.dialogs[2].title, "PDF로 저장하기");
    EXPECT_EQ(app.dialogs[2].owner_label, std::nullopt);
}

TEST_F(NativeDialogsTest, TheApplicationIsGivenOnce)
{
    auto other_host = std::make_shared<Host>(std::make_shared<ScriptedDialogs>(), TestClock{}.clock());
    FakeApp other{other_host};
    dialogs.set_app(app);
    dialogs.set_app(other);

    dialogs.pick_open(std::nullopt, "main");
    EXPECT_EQ(app.dialogs.size(), 1u);
    EXPECT_TRUE(other.dialogs.empty());
}

TEST_F(NativeDialogsTest, AnEmptyAnswerCountsAsNoChoice)
{
    dialogs.set_app(app);
    app.dialog_answers = {std::filesystem::path()};
    EXPECT_EQ(dialogs.pick_open(std::nullopt, "main"), std::nullopt);
}

} // namespace
} // namespace kelvoran::testing
