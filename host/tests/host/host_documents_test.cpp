// The open and save dialogs as the host drives them, the grant test, reading and saving over.

#include "host_fixture.h"
#include "support/system_facts.h"

#include <gmock/gmock.h>

#include <cerrno>

namespace kelvoran::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The text of the system's error for one kind of failure: errno on Linux, the Windows error code.
std::string os_error(int on_linux, int on_windows) { return system_error_text(by_system(on_linux, on_windows)); }

// The grant records the document's canonical folder as the window's last folder. The link shortcut
// leads to docs, and picking through it must change the next start folder to the dialog's own
// spelling of that folder.
TEST_F(HostTest, PickOpenStartsWhereTheWindowLastOpenedAFile)
{
    auto document = file("docs/a.hwp");
    grant("main", document);
    // make_link answers a reason when no link can be made here, and the test is then skipped.
    if (auto why = make_link(dir / "docs", dir / "shortcut"))
        GTEST_SKIP() << *why;
    answer_dialog(dir / "shortcut" / "a.hwp");

    // Routing set the folder from the canonical path.
    auto picked = host.pick_open_file("main");
    ASSERT_TRUE(picked) << picked.error();
    // The picked result is the document's display form, not the spelling through the link that the
    // dialog returned.
    EXPECT_EQ(*picked, display(document));

    // The dialog's own spelling of the folder is kept, not where its link leads.
    host.pick_open_file("main");
    ASSERT_EQ(dialogs->calls.size(), 2u);
    EXPECT_EQ(dialogs->calls[0].kind, "open");
    EXPECT_EQ(dialogs->calls[0].label, "main");
    EXPECT_EQ(dialogs->calls[0].start_folder, canonicalize(dir / "docs").value());
    EXPECT_EQ(dialogs->calls[1].start_folder, dir / "shortcut");
}

// A label with no history gets a dialog with no start folder. A cancel answers success with no
// path and leaves the window idle.
TEST_F(HostTest, PickOpenForANewWindowStartsNowhereAndCancelChangesNothing)
{
    auto picked = host.pick_open_file("doc-3");
    ASSERT_TRUE(picked);
    EXPECT_EQ(*picked, std::nullopt);
    ASSERT_EQ(dialogs->calls.size(), 1u);
    EXPECT_EQ(dialogs->calls[0].start_folder, std::nullopt);
    EXPECT_TRUE(host.is_idle("doc-3"));
}

// Another window holding the file does not stop the pick from answering its path. The holder keeps
// the file, and main gets no grant, so main's read of it is refused.
TEST_F(HostTest, PickOpenOfAFileAnotherWindowHoldsAnswersItsPathWithoutGranting)
{
    auto document = file("a.hwp");
    grant("doc-1", document);
    answer_dialog(document);

    auto picked = host.pick_open_file("main");
    ASSERT_TRUE(picked);
    EXPECT_EQ(*picked, display(document));
    // Routing, not the dialog, decides who gets it: here the holder is brought forward.
    EXPECT_EQ(host.find_window_holding(document)->label, "doc-1");
    EXPECT_FALSE(host.read_file("main", document));
}

// The suggested name loses its leading spaces, its folder part and its leading dots, becoming
// report.hwpx. That name gives the dialog's extension, and the clock value 42 stamps the recent
// entry.
TEST_F(HostTest, SaveAsWritesGrantsAndRemembersTheDocument)
{
    auto chosen = dir / "out" / "report.hwpx";
    std::filesystem::create_directories(chosen.parent_path());
    answer_dialog(chosen);
    *clock.now = 42;

    // The outer result is a failure message, the inner optional is empty on a cancel, and **saved
    // is the display path.
    auto saved = host.save_as("main", "  folder/..report.hwpx", as_bytes("package"));
    ASSERT_TRUE(saved) << saved.error();
    ASSERT_TRUE(*saved);
    EXPECT_EQ(**saved, display(chosen));
    EXPECT_EQ(read_text(chosen), "package");

    ASSERT_EQ(dialogs->calls.size(), 1u);
    EXPECT_EQ(dialogs->calls[0].kind, "save");
    EXPECT_EQ(dialogs->calls[0].suggested_name, "report.hwpx");
    EXPECT_EQ(dialogs->calls[0].extension, "hwpx");
    EXPECT_EQ(dialogs->calls[0].start_folder, std::nullopt);

    // Save-as grants the file to main, so reading and saving over it are allowed. The recent entry
    // keeps the time of the save-as.
    EXPECT_TRUE(host.read_file("main", chosen));
    EXPECT_TRUE(host.save_over("main", chosen, as_bytes("again")));
    EXPECT_THAT(host.recent_list(), ElementsAre(RecentEntry{display(chosen), "report.hwpx", 42}));

    // The second dialog starts in the canonical folder of the file just saved.
    host.save_as("main", "next.hwp", as_bytes("x"));
    ASSERT_EQ(dialogs->calls.size(), 2u);
    EXPECT_EQ(dialogs->calls[1].start_folder, canonicalize(chosen.parent_path()).value());
}

// The answered name report.txt lacks the hwp extension, so .hwp is appended. The file is written
// only under the longer name.
TEST_F(HostTest, SaveAsAppendsAMissingExtension)
{
    answer_dialog(dir / "report.txt");

    auto saved = host.save_as("main", "report.hwp", as_bytes("binary"));
    ASSERT_TRUE(saved) << saved.error();
    ASSERT_TRUE(*saved);
    EXPECT_EQ(**saved, display(dir / "report.txt.hwp"));
    EXPECT_EQ(read_text(dir / "report.txt.hwp"), "binary");
    EXPECT_FALSE(std::filesystem::exists(dir / "report.txt"));
    EXPECT_TRUE(host.read_file("main", dir / "report.txt.hwp"));
}

// The appended extension names a file that already exists, so the save is refused. No temporary,
// grant or recent entry remains, and the older file keeps its contents.
TEST_F(HostTest, SaveAsNeverReplacesAFileOnlyTheAppendedExtensionNames)
{
    auto existing = file("report.txt.hwp", "older work");
    answer_dialog(dir / "report.txt");

    auto saved = host.save_as("main", "report.hwp", as_bytes("new"));
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error(), "같은 이름의 파일이 이미 있어요. 다른 이름으로 저장해 주세요.");
    EXPECT_EQ(read_text(existing), "older work");
    EXPECT_FALSE(std::filesystem::exists(dir / "report.txt"));
    EXPECT_FALSE(std::filesystem::exists(dir / "report.txt.hwp.kelvoran-tmp"));
    EXPECT_TRUE(host.is_idle("main"));
    EXPECT_THAT(host.recent_list(), IsEmpty());
}

// The chosen report.HWP already carries the extension apart from case, so nothing is appended and
// that file is replaced.
TEST_F(HostTest, SaveAsReplacesAFileTheUserChoseWithItsExtension)
{
    auto existing = file("report.HWP", "older work");
    answer_dialog(existing);

    auto saved = host.save_as("main", "report.hwp", as_bytes("new"));
    ASSERT_TRUE(saved) << saved.error();
    ASSERT_TRUE(*saved);
    EXPECT_EQ(**saved, display(existing));
    EXPECT_EQ(read_text(existing), "new");
}

// The extension pdf comes from "report.PDF" and is appended to the answered "report". A PDF is
// written and moves the window's folder, but it gets no grant and no recent entry, so the later
// read and save-over are refused.
TEST_F(HostTest, SavedPdfMovesTheFolderButIsNeitherGrantedNorRecent)
{
    std::filesystem::create_directories(dir / "exports");
    auto pdf = dir / "exports" / "report.pdf";
    answer_dialog(dir / "exports" / "report");

    auto saved = host.save_as("main", "report.PDF", as_bytes("%PDF-1.7"));
    ASSERT_TRUE(saved) << saved.error();
    ASSERT_TRUE(*saved);
    EXPECT_EQ(**saved, display(pdf));
    EXPECT_EQ(read_text(pdf), "%PDF-1.7");
    EXPECT_EQ(dialogs->calls[0].extension, "pdf");

    EXPECT_THAT(host.recent_list(), IsEmpty());
    auto read = host.read_file("main", pdf);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error(), "열기 요청으로 들어온 파일만 읽을 수 있어요.");
    auto over = host.save_over("main", pdf, as_bytes("changed"));
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error(), "열기 요청으로 들어온 파일에만 저장할 수 있어요.");
    EXPECT_EQ(read_text(pdf), "%PDF-1.7");

    host.pick_open_file("main");
    EXPECT_EQ(dialogs->calls.back().start_folder, canonicalize(dir / "exports").value());
}

TEST_F(HostTest, RefusedOrCancelledSaveAsChangesNothing)
{
    struct Case {
        std::string name;
        std::string suggested;
        std::string bytes;
        bool dialog_shown;
        // No message means the case expects a cancel: success with no path.
        std::optional<std::string> message; // none: cancelled
    };
    const std::vector<Case> cases = {
        {"text extension", "notes.txt", "x", false, "저장할 수 있는 파일 이름이 아니에요."},
        {"name ending in a separator", "folder/", "x", false, "저장할 수 있는 파일 이름이 아니에요."},
        {"empty bytes", "report.hwp", "", false, "빈 내용은 저장하지 않아요."},
        {"cancelled dialog", "report.hwp", "x", true, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh Host per case starts with no grants or recent entries while sharing the scripted
        // dialogs and clock. The calls are cleared so that each case counts only its own dialogs.
        Host fresh{dialogs, clock.clock()};
        dialogs->calls.clear();
        auto saved = fresh.save_as("main", c.suggested, as_bytes(c.bytes));
        if (c.message) {
            ASSERT_FALSE(saved);
            EXPECT_EQ(saved.error(), *c.message);
        } else {
            ASSERT_TRUE(saved);
            EXPECT_EQ(*saved, std::nullopt);
        }
        // The three refusals come before any dialog is shown; only the cancel case shows one.
        EXPECT_EQ(dialogs->calls.size(), c.dialog_shown ? 1u : 0u);
        EXPECT_TRUE(fresh.is_idle("main"));
        EXPECT_THAT(fresh.recent_list(), IsEmpty());
    }
}

// The grant at time 7 creates the recent entry. The save-over at time 8 leaves that entry at 7.
TEST_F(HostTest, SaveOverReplacesAGrantedFileAndChangesNoState)
{
    auto document = file("a.hwp", "old");
    *clock.now = 7;
    grant("main", document);
    *clock.now = 8;

    auto saved = host.save_over("main", document, as_bytes("new"));
    ASSERT_TRUE(saved) << saved.error();
    EXPECT_EQ(read_text(document), "new");
    EXPECT_THAT(host.recent_list(), ElementsAre(RecentEntry{display(document), "a.hwp", 7}));
}

// Every message the page can get from a failed operation, byte for byte.
TEST_F(HostTest, FailureMessages)
{
    struct Case {
        std::string name;
        // Each case runs against the shared fixture and answers the message of the operation it
        // provokes.
        std::function<std::string(HostTest&)> failing; // answers the operation's message
        std::string expected;
    };
    // A success becomes a marker string, so an operation that unexpectedly succeeds shows up in
    // the comparison rather than throwing.
    auto message_of = [](const auto& outcome) { return outcome ? std::string("<no failure>") : outcome.error(); };

    // All cases share one fixture, so each uses its own file names. A key from a deleted file and
    // a key from a file replaced by a folder get the same message. Saving into a missing folder
    // fails at the write stage, and saving over a folder fails at the rename stage. Reading a
    // deleted file uses the Windows file-not-found code, while a path through a regular file uses
    // path-not-found. For save-over, the grant is tested before emptiness, a deleted target is not
    // recreated, and a failed rename leaves no temporary.
    const std::vector<Case> cases = {
        {"recent_open of an unlisted key",
         [&](HostTest& t) { return message_of(t.host.recent_open("/nowhere/a.hwp")); }, "최근 문서에 없는 파일이에요."},
        {"recent_open of a deleted file",
         [&](HostTest& t) {
             auto doc = t.file("gone.hwp");
             t.grant("main", doc);
             auto key = display(doc);
             std::filesystem::remove(doc);
             return message_of(t.host.recent_open(key));
         },
         "파일을 찾을 수 없어요. 최근 문서에서 지웠어요."},
        {"recent_open of a file replaced by a folder",
         [&](HostTest& t) {
             auto doc = t.file("swapped.hwp");
             t.grant("main", doc);
             auto key = display(doc);
             std::filesystem::remove(doc);
             std::filesystem::create_directory(doc);
             return message_of(t.host.recent_open(key));
         },
         "파일을 찾을 수 없어요. 최근 문서에서 지웠어요."},
        {"pick_open_file of a missing file",
         [&](HostTest& t) {
             t.answer_dialog(t.dir / "missing.hwp");
             return message_of(t.host.pick_open_file("main"));
         },
         "파일을 찾을 수 없어요."},
        {"pick_open_file of a text file",
         [&](HostTest& t) {
             t.answer_dialog(t.file("notes.txt"));
             return message_of(t.host.pick_open_file("main"));
         },
         "한글 문서(.hwp, .hwpx)만 열 수 있어요."},
        {"save_as into a missing folder",
         [&](HostTest& t) {
             t.answer_dialog(t.dir / "no-such-folder" / "a.hwp");
             return message_of(t.host.save_as("main", "a.hwp", as_bytes("x")));
         },
         "파일을 쓰지 못했어요: " + os_error(ENOENT, windows_error::kPathNotFound)},
        {"save_as over a folder",
         [&](HostTest& t) {
             std::filesystem::create_directories(t.dir / "taken.hwp");
             t.answer_dialog(t.dir / "taken.hwp");
             return message_of(t.host.save_as("main", "a.hwp", as_bytes("x")));
         },
         "파일을 바꿔 넣지 못했어요: " + os_error(EISDIR, windows_error::kAccessDenied)},
        {"read_file of a deleted granted file",
         [&](HostTest& t) {
             auto doc = t.file("deleted.hwp");
             t.grant("main", doc);
             std::filesystem::remove(doc);
             return message_of(t.host.read_file("main", doc));
         },
         "경로를 찾을 수 없어요: " + os_error(ENOENT, windows_error::kFileNotFound)},
        {"read_file through a regular file",
         [&](HostTest& t) { return message_of(t.host.read_file("main", t.file("plain") / "a.hwp")); },
         "경로를 찾을 수 없어요: " + os_error(ENOTDIR, windows_error::kPathNotFound)},
        {"read_file of a granted file replaced by a folder",
         [&](HostTest& t) {
             auto doc = t.file("became-folder.hwp");
             t.grant("main", doc);
             std::filesystem::remove(doc);
             std::filesystem::create_directory(doc);
             return message_of(t.host.read_file("main", doc));
         },
         // Its information says it is a folder, which is then not read: in the words each system
         // has for reading a folder as a file.
         "파일을 읽지 못했어요: " + os_error(EISDIR, windows_error::kAccessDenied)},
        {"read_file without a grant",
         [&](HostTest& t) { return message_of(t.host.read_file("main", t.file("foreign.hwp"))); },
         "열기 요청으로 들어온 파일만 읽을 수 있어요."},
        {"save_over of a deleted granted file",
         [&](HostTest& t) {
             auto doc = t.file("deleted-too.hwp");
             t.grant("main", doc);
             std::filesystem::remove(doc);
             auto message = message_of(t.host.save_over("main", doc, as_bytes("x")));
             // A save-over of a granted file that is gone must fail without creating it again.
             EXPECT_FALSE(std::filesystem::exists(doc)) << "no file may be created";
             return message;
         },
         "경로를 찾을 수 없어요: " + os_error(ENOENT, windows_error::kFileNotFound)},
        {"save_over without a grant",
         [&](HostTest& t) { return message_of(t.host.save_over("main", t.file("foreign2.hwp"), as_bytes("x"))); },
         "열기 요청으로 들어온 파일에만 저장할 수 있어요."},
        {"empty save_over without a grant: the grant is tested first",
         [&](HostTest& t) { return message_of(t.host.save_over("main", t.file("foreign3.hwp"), {})); },
         "열기 요청으로 들어온 파일에만 저장할 수 있어요."},
        {"empty save_over of a granted file",
         [&](HostTest& t) {
             auto doc = t.file("kept.hwp", "kept");
             t.grant("main", doc);
             auto message = message_of(t.host.save_over("main", doc, {}));
             EXPECT_EQ(read_text(doc), "kept");
             return message;
         },
         "빈 내용은 저장하지 않아요."},
        {"save_over of a granted file replaced by a folder",
         [&](HostTest& t) {
             auto doc = t.file("folder-now.hwp");
             t.grant("main", doc);
             std::filesystem::remove(doc);
             std::filesystem::create_directory(doc);
             auto message = message_of(t.host.save_over("main", doc, as_bytes("x")));
             EXPECT_FALSE(std::filesystem::exists(t.dir / "folder-now.hwp.kelvoran-tmp"));
             return message;
         },
         "파일을 바꿔 넣지 못했어요: " + os_error(EISDIR, windows_error::kAccessDenied)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.failing(*this), c.expected);
    }
}

// The check uses where the link leads, so a link named .hwp that leads to a text file is refused
// with the same message as the text file itself.
TEST_F(HostTest, PickOpenOfALinkNamedAsADocumentLeadingToATextFileIsRefused)
{
    if (auto why = make_link(file("real.txt"), dir / "fake.hwp"))
        GTEST_SKIP() << *why;
    answer_dialog(dir / "fake.hwp");
    auto picked = host.pick_open_file("main");
    ASSERT_FALSE(picked);
    EXPECT_EQ(picked.error(), "한글 문서(.hwp, .hwpx)만 열 수 있어요.");
}

} // namespace
} // namespace kelvoran::testing
