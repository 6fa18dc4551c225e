// Document format detection for the page: looks only at the bytes it is given and never reads
// past them. Built freestanding (no libc) for wasm32.

#include "format_detect.h"

namespace kelvoran {
namespace {

using u8 = unsigned char;
using u16 = unsigned short;
using u32 = unsigned int;
using size = unsigned long;

// Bytes [offset, offset + count) of a buffer, or nothing when they do not all exist.
struct Bytes {
    const u8* data;
    size length;

    bool has(size offset, size count) const {
        return offset <= length && count <= length - offset;
    }
    u16 u16_at(size offset) const {
        return static_cast<u16>(data[offset] | (data[offset + 1] << 8));
    }
    u32 u32_at(size offset) const {
        return static_cast<u32>(data[offset]) | (static_cast<u32>(data[offset + 1]) << 8) |
               (static_cast<u32>(data[offset + 2]) << 16) |
               (static_cast<u32>(data[offset + 3]) << 24);
    }
    bool matches(size offset, const char* text, size count) const {
        if (!has(offset, count)) return false;
        for (size i = 0; i < count; ++i) {
            if (data[offset + i] != static_cast<u8>(text[i])) return false;
        }
        return true;
    }
};

template <size N>
constexpr size literal_length(const char (&)[N]) {
    return N - 1;
}

// ---- HWP 3 -------------------------------------------------------------------------------

constexpr char hwp3_signature[] = "HWP Document File V3.00 ";

bool is_hwp3(Bytes in) {
    return in.matches(0, hwp3_signature, literal_length(hwp3_signature));
}

// ---- HWPX: a zip package whose first entry is a stored "mimetype" --------------------------

constexpr char zip_local_header[] = "PK\x03\x04";
constexpr char mimetype_name[] = "mimetype";
constexpr char hwpx_mimetype[] = "application/hwp+zip";

bool is_hwpx(Bytes in) {
    if (!in.matches(0, zip_local_header, 4) || !in.has(0, 30)) return false;
    const u16 method = in.u16_at(8);
    const u32 compressed_size = in.u32_at(18);
    const u16 name_length = in.u16_at(26);
    const u16 extra_length = in.u16_at(28);
    if (method != 0) return false;  // the mimetype entry must be stored, not deflated
    if (name_length != literal_length(mimetype_name)) return false;
    if (!in.matches(30, mimetype_name, name_length)) return false;
    // A writer that streams sizes into a data descriptor leaves the header's size at zero.
    if (compressed_size != 0 && compressed_size != literal_length(hwpx_mimetype)) return false;
    const size content = 30ul + name_length + extra_length;
    return in.matches(content, hwpx_mimetype, literal_length(hwpx_mimetype));
}

// ---- HML: XML whose root element is HWPML ---------------------------------------------------

bool is_xml_space(u8 c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Finds `close` at or after `from`; answers the offset just past it, or 0 when absent.
size skip_past(Bytes in, size from, const char* close, size close_length) {
    for (size at = from; in.has(at, close_length); ++at) {
        if (in.matches(at, close, close_length)) return at + close_length;
    }
    return 0;
}

bool is_hml(Bytes in) {
    size at = 0;
    if (in.matches(0, "\xEF\xBB\xBF", 3)) at = 3;
    for (;;) {
        while (in.has(at, 1) && is_xml_space(in.data[at])) ++at;
        if (in.matches(at, "<?", 2)) {  // XML declaration or processing instruction
            at = skip_past(in, at + 2, "?>", 2);
        } else if (in.matches(at, "<!--", 4)) {
            at = skip_past(in, at + 4, "-->", 3);
        } else if (in.matches(at, "<!DOCTYPE", 9)) {
            at = skip_past(in, at + 9, ">", 1);
        } else {
            break;
        }
        if (at == 0) return false;  // unterminated prolog item
    }
    if (!in.matches(at, "<HWPML", 6)) return false;
    if (!in.has(at + 6, 1)) return false;
    const u8 next = in.data[at + 6];
    return is_xml_space(next) || next == '>' || next == '/';
}

// ---- HWP 5: a compound file holding a "FileHeader" stream that starts with the signature ----

constexpr char cfb_signature[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
constexpr char hwp5_signature[] = "HWP Document File";
constexpr u32 end_of_chain = 0xFFFFFFFEu;
constexpr u32 max_regular_sector = 0xFFFFFFFAu;
constexpr u32 header_difat_entries = 109;
constexpr size directory_entry_size = 128;
constexpr u8 entry_type_stream = 2;

struct CompoundFile {
    Bytes in;
    size sector_size;
    size mini_sector_size;
    u32 mini_stream_cutoff;
    u32 sector_count;  // sectors that the buffer holds after the header

    // Byte offset of a sector, or nothing when it lies outside the buffer.
    bool sector_offset(u32 sector, size& offset) const {
        if (sector > max_regular_sector || sector >= sector_count) return false;
        offset = (static_cast<size>(sector) + 1) * sector_size;
        return in.has(offset, sector_size);
    }

    // Location of the n-th sector of the FAT, via the header's DIFAT and then the DIFAT chain.
    bool fat_sector(u32 index, u32& sector) const {
        if (index < header_difat_entries) {
            sector = in.u32_at(76 + static_cast<size>(index) * 4);
            return true;
        }
        const u32 per_difat_sector = static_cast<u32>(sector_size / 4 - 1);
        u32 remaining = index - header_difat_entries;
        u32 difat = in.u32_at(68);
        for (u32 steps = 0; steps <= sector_count; ++steps) {
            size offset = 0;
            if (!sector_offset(difat, offset)) return false;
            if (remaining < per_difat_sector) {
                sector = in.u32_at(offset + static_cast<size>(remaining) * 4);
                return true;
            }
            remaining -= per_difat_sector;
            difat = in.u32_at(offset + static_cast<size>(per_difat_sector) * 4);
        }
        return false;
    }

    bool next_sector(u32 sector, u32& next) const {
        const u32 per_fat_sector = static_cast<u32>(sector_size / 4);
        u32 fat = 0;
        size offset = 0;
        if (!fat_sector(sector / per_fat_sector, fat) || !sector_offset(fat, offset)) return false;
        next = in.u32_at(offset + static_cast<size>(sector % per_fat_sector) * 4);
        return true;
    }

    // Follows a chain `steps` sectors from `start`; a chain longer than the file is a loop.
    bool walk(u32 start, size steps, u32& sector) const {
        if (steps > sector_count) return false;
        sector = start;
        for (size i = 0; i < steps; ++i) {
            if (!next_sector(sector, sector) || sector > max_regular_sector) return false;
        }
        return true;
    }

    // Offset of byte `position` of the mini stream, which lives in the root entry's chain.
    bool mini_stream_offset(u32 root_start, size position, size& offset) const {
        u32 sector = 0;
        if (!walk(root_start, position / sector_size, sector)) return false;
        if (!sector_offset(sector, offset)) return false;
        offset += position % sector_size;
        return true;
    }
};

bool is_named(Bytes in, size entry, const char* name, size name_length) {
    const u16 byte_length = in.u16_at(entry + 64);  // UTF-16 code units and the terminator
    if (byte_length != (name_length + 1) * 2) return false;
    for (size i = 0; i < name_length; ++i) {
        if (in.u16_at(entry + i * 2) != static_cast<u8>(name[i])) return false;
    }
    return true;
}

bool is_hwp5(Bytes in) {
    if (!in.matches(0, cfb_signature, 8) || !in.has(0, 512)) return false;
    const u16 sector_shift = in.u16_at(30);
    const u16 mini_sector_shift = in.u16_at(32);
    if (sector_shift != 9 && sector_shift != 12) return false;
    if (mini_sector_shift != 6) return false;

    CompoundFile file{};
    file.in = in;
    file.sector_size = 1ul << sector_shift;
    file.mini_sector_size = 1ul << mini_sector_shift;
    file.mini_stream_cutoff = in.u32_at(56);
    if (in.length < file.sector_size) return false;
    const size sectors = in.length / file.sector_size - 1;
    file.sector_count = sectors > max_regular_sector ? max_regular_sector : static_cast<u32>(sectors);

    // The first directory entry is the root; its chain is the mini stream.
    const u32 directory_start = in.u32_at(48);
    size root_offset = 0;
    if (!file.sector_offset(directory_start, root_offset)) return false;
    const u32 root_start = in.u32_at(root_offset + 116);

    const size entries_per_sector = file.sector_size / directory_entry_size;
    u32 sector = directory_start;
    for (u32 visited = 0; visited <= file.sector_count; ++visited) {
        size offset = 0;
        if (!file.sector_offset(sector, offset)) return false;
        for (size i = 0; i < entries_per_sector; ++i) {
            const size entry = offset + i * directory_entry_size;
            if (in.data[entry + 66] != entry_type_stream) continue;
            if (!is_named(in, entry, "FileHeader", 10)) continue;

            const u32 start = in.u32_at(entry + 116);
            const u32 stream_size = in.u32_at(entry + 120);
            const size needed = literal_length(hwp5_signature);
            if (stream_size < needed) return false;
            size data = 0;
            if (stream_size < file.mini_stream_cutoff) {
                // 17 bytes never cross a 64-byte mini sector, so one lookup is enough.
                if (!file.mini_stream_offset(root_start, static_cast<size>(start) * file.mini_sector_size, data)) {
                    return false;
                }
            } else if (!file.sector_offset(start, data)) {
                return false;
            }
            return in.matches(data, hwp5_signature, needed);
        }
        if (!file.next_sector(sector, sector) || sector == end_of_chain) return false;
    }
    return false;
}

}  // namespace

DocumentFormat detect_format(const unsigned char* data, unsigned long length) {
    const Bytes in{data, data ? length : 0};
    if (is_hwp3(in)) return DocumentFormat::hwp3;
    if (is_hwp5(in)) return DocumentFormat::hwp5;
    if (is_hwpx(in)) return DocumentFormat::hwpx;
    if (is_hml(in)) return DocumentFormat::hml;
    return DocumentFormat::unknown;
}

}  // namespace kelvoran
