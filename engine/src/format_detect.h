// Which kind of document a byte buffer holds, judged from its content alone.
#pragma once

namespace kelvoran {

// The numbers cross the module boundary; the page maps them back to names.
enum class DocumentFormat : int {
    unknown = 0,
    hwp5 = 1,
    hwpx = 2,
    hwp3 = 3,
    hml = 4,
};

DocumentFormat detect_format(const unsigned char* data, unsigned long length);

}  // namespace kelvoran
