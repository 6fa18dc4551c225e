#include "host/file_rules.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace kelvoran {
namespace {

TEST(SafeFileName, CleansASuggestedName)
{
    struct Case {
        std::string suggested;
        std::optional<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"docs/  ..report.hwp  ", "report.hwp"},
        {R"(C:\Users\me\ ..report.hwp)", "report.hwp"},
        {"a/b\\c/보고서.HWPX", "보고서.HWPX"},
        {"report.PDF", "report.PDF"},
        {"report.pDf", "report.pDf"},
        {"\t\n\v\f\r report.hwp \r\n", "report.hwp"},
        // White space is removed before the dots, so white space after them stays.
        {". report.hwp", " report.hwp"},
        // Every White_Space character outside ASCII.
        {"\xC2\x85\xC2\xA0\xE1\x9A\x80report.hwp\xE2\x80\x80\xE2\x80\x8A", "report.hwp"},
        {"\xE2\x80\xA8\xE2\x80\xA9\xE2\x80\xAFreport.hwp\xE2\x81\x9F\xE3\x80\x80", "report.hwp"},
        // U+200B (zero width space) is not White_Space: it stays and spoils the extension.
        {"report.hwp\xE2\x80\x8B", std::nullopt},
        {"\xE2\x80\x8Breport.hwp", "\xE2\x80\x8Breport.hwp"},
        {"notes.txt", std::nullopt},
        {"report", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"docs/", std::nullopt},   // ends in a separator
        {"docs\\", std::nullopt},
        {".hwp", std::nullopt},    // becomes "hwp", which has no extension
        {"...pdf", std::nullopt},
        {"report.hwp.txt", std::nullopt},
        {"report.hwp/notes", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(safe_file_name(c.suggested), c.expected) << "suggested: [" << c.suggested << "]";
}

} // namespace
} // namespace kelvoran
