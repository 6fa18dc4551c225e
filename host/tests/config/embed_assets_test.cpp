// The generator run as the build runs it: what it refuses, and what it finds in pages.

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace kelvoran {
namespace {

using testing::TempDir;
using testing::read_text;

struct GeneratorRun {
    int status;
    std::string output;
};

// Runs the generator named by KELVORAN_EMBED_ASSETS through the shell, with each path in single
// quotes and stderr joined to stdout, so a refusal message and the table path land in one string.
// status stays -1 when popen fails and is otherwise pclose's raw wait status, which is why tests
// only compare it with zero.
GeneratorRun embed(const std::filesystem::path& dist, const std::filesystem::path& out) {
    const std::string command = std::string("'") + KELVORAN_EMBED_ASSETS + "' --dist '" + dist.string() + "' --out '" +
                                out.string() + "' --function probe_assets 2>&1";
    GeneratorRun run{-1, {}};
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) run.output += buffer;
    run.status = pclose(pipe);
    return run;
}

// Three refusals: a folder that does not exist, one with files but no index.html, and one where
// index.html is itself a folder. After all three, no table file may exist, so a refused run writes
// nothing into the output folder.
TEST(EmbedAssets, RefusesAMissingFolderOrAFolderWithoutAPage) {
    TempDir temp;
    temp.write("no-page/assets/a.js", "1");
    temp.write("page-is-folder/index.html/inner.txt", "x");
    const struct {
        const char* folder;
        const char* message;
    } cases[] = {
        {"absent", "does not exist; build the page first"},
        {"no-page", "has no index.html; build the page first"},
        {"page-is-folder", "has no index.html"},
    };
    for (const auto& c : cases) {
        const GeneratorRun run = embed(temp / c.folder, temp / "out");
        EXPECT_NE(run.status, 0) << c.folder;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << c.folder << ": " << run.output;
    }
    EXPECT_FALSE(std::filesystem::exists(temp / "out" / "probe_assets.cpp"));
}

// The page mixes what the scanner must tell apart: an upper-case SCRIPT tag still counts as
// inline, a script with src is skipped, one with extra attributes still counts, and a scripts
// element is no script at all.
TEST(EmbedAssets, HashesOnlyTheInlineScriptsOfAPage) {
    TempDir temp;
    temp.write("dist/index.html",
               "<!doctype html><SCRIPT>alert(1)</SCRIPT>\n"
               "<script src=\"/a.js\"></script>\n"
               "<script type=\"module\" data-src=\"x\">b()</script>\n"
               "<scripts>not a script</scripts>\n");
    const GeneratorRun run = embed(temp / "dist", temp / "out");
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string table = read_text(temp / "out" / "probe_assets.cpp");
    // Worked out independently: the digests of "alert(1)" and "b()".
    EXPECT_NE(table.find("'sha256-bhHHL3z2vDgxUt0W3dWQOrprscmda2Y5pLsLg4GF+pI='"), std::string::npos);
    EXPECT_NE(table.find("'sha256-cf242PFc/kb7xD0Qzhsmd9vvRkc+cWFmbi+k+YvtdKc='"), std::string::npos);
    // Matches the generated source naming the page's hash array with a count of 2, so a third hash
    // taken from the src script or the scripts element would fail here.
    EXPECT_NE(table.find("probe_assets_page_0, 2)"), std::string::npos) << "exactly two inline scripts";
}

} // namespace
} // namespace kelvoran
