// Builds the asset table from the page's build output folder.
//
//   embed_assets --dist <folder> --out <folder> --function <name> [--icon <png>] [--quality <0-11>]
//
// Writes three files into the output folder:
//   <name>.bin  every file of the folder, each compressed on its own as one Brotli stream, back to back;
//   <name>.S    pulls the blob (and the window icon, when given) into the executable with .incbin, so the
//               megabytes of data never pass through the C++ compiler;
//   <name>.cpp  the sorted key table (offsets into the blob), the script hashes for the page's content
//               security policy, and `const AssetTable& <name>()` (and `embedded_window_icon()` with --icon).

#include <brotli/encode.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Measured on 12.9 MB of machine code standing in for the engine module plus 5.6 MB of the page's
// fonts, 8 cores, window 2^24: quality 9 takes 3.7 s for 7.62 MB, 10 takes 17 s for 7.50 MB, 11 takes
// 27 s for 7.40 MB. Three percent is not worth seven times the build time; the fonts are already
// compressed and barely shrink at any quality. The page's own build (122 files, 12.9 MB) takes
// 1.1–1.4 s at a load average of 8.
constexpr int kDefaultQuality = 9;
constexpr int kWindowBits = 24;

struct Options {
    fs::path dist;
    fs::path out;
    std::string function;
    std::optional<fs::path> icon;
    int quality = kDefaultQuality;
};

struct Asset {
    std::string key;  // "/" + relative path with forward slashes
    fs::path path;
    std::string bytes; // uncompressed
    std::string compressed;
};

[[noreturn]] void fail(const std::string& message) {
    throw std::runtime_error(message);
}

std::string read_whole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) fail("cannot read " + path.string());
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) fail("cannot read " + path.string());
    return bytes;
}

void write_whole(const fs::path& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    out.close();
    if (!out) fail("cannot write " + path.string());
}

bool is_identifier(std::string_view name) {
    if (name.empty() || std::isdigit(static_cast<unsigned char>(name.front()))) return false;
    return std::ranges::all_of(name, [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

Options parse_options(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view flag = argv[i];
        if (i + 1 >= argc) fail("missing value after " + std::string(flag));
        const std::string value = argv[++i];
        if (flag == "--dist") options.dist = value;
        else if (flag == "--out") options.out = value;
        else if (flag == "--function") options.function = value;
        else if (flag == "--icon") options.icon = fs::path(value);
        else if (flag == "--quality") {
            options.quality = std::atoi(value.c_str());
            if (value.empty() || options.quality < BROTLI_MIN_QUALITY || options.quality > BROTLI_MAX_QUALITY)
                fail("--quality takes 0 to 11, not \"" + value + "\"");
        } else fail("unknown option " + std::string(flag));
    }
    if (options.dist.empty() || options.out.empty() || options.function.empty())
        fail("usage: embed_assets --dist <folder> --out <folder> --function <name> [--icon <png>] [--quality <n>]");
    if (!is_identifier(options.function)) fail("--function must be a C++ identifier: " + options.function);
    return options;
}

std::vector<Asset> collect(const fs::path& dist) {
    std::error_code error;
    if (!fs::is_directory(dist, error))
        fail("the front-end folder " + dist.string() + " does not exist; build the page first (cd page && npm run build)");
    if (!fs::is_regular_file(dist / "index.html", error))
        fail("the front-end folder " + dist.string() + " has no index.html; build the page first (cd page && npm run build)");

    std::vector<Asset> assets;
    for (auto it = fs::recursive_directory_iterator(dist, fs::directory_options::follow_directory_symlink);
         it != fs::recursive_directory_iterator(); ++it) {
        if (!it->is_regular_file()) continue;
        const fs::path relative = it->path().lexically_relative(dist);
        assets.push_back({"/" + relative.generic_string(), it->path(), {}, {}});
    }
    std::ranges::sort(assets, {}, &Asset::key);
    return assets;
}

BrotliEncoderMode mode_for(std::string_view key) {
    if (key.ends_with(".woff2") || key.ends_with(".woff") || key.ends_with(".ttf") || key.ends_with(".otf"))
        return BROTLI_MODE_FONT;
    if (key.ends_with(".html") || key.ends_with(".js") || key.ends_with(".css") || key.ends_with(".txt") ||
        key.ends_with(".json") || key.ends_with(".svg"))
        return BROTLI_MODE_TEXT;
    return BROTLI_MODE_GENERIC;
}

// The window need not be larger than the file; a smaller one spares setting up large tables for
// each of the many small files.
int window_bits_for(std::size_t size) {
    int bits = BROTLI_MIN_WINDOW_BITS;
    while (bits < kWindowBits && (std::size_t{1} << bits) - 16 < size) ++bits;
    return bits;
}

std::string compress(const std::string& bytes, int quality, BrotliEncoderMode mode) {
    std::string out(BrotliEncoderMaxCompressedSize(bytes.size()) + 16, '\0');
    std::size_t size = out.size();
    if (!BrotliEncoderCompress(quality, window_bits_for(bytes.size()), mode, bytes.size(), reinterpret_cast<const std::uint8_t*>(bytes.data()),
                               &size, reinterpret_cast<std::uint8_t*>(out.data())))
        fail("compression failed");
    out.resize(size);
    return out;
}

// Reads and compresses every file, the big ones spread over the machine's cores.
void load_and_compress(std::vector<Asset>& assets, int quality) {
    std::atomic<std::size_t> next = 0;
    std::exception_ptr first_error;
    std::atomic<bool> failed = false;
    std::mutex error_mutex;
    auto work = [&] {
        for (std::size_t i; !failed && (i = next++) < assets.size();) {
            try {
                assets[i].bytes = read_whole(assets[i].path);
                assets[i].compressed = compress(assets[i].bytes, quality, mode_for(assets[i].key));
            } catch (...) {
                std::lock_guard lock(error_mutex);
                if (!failed.exchange(true)) first_error = std::current_exception();
            }
        }
    };
    const unsigned workers = std::clamp(std::thread::hardware_concurrency(), 1u, 16u);
    {
        std::vector<std::jthread> threads;
        for (unsigned i = 0; i < workers; ++i) threads.emplace_back(work);
    }
    if (first_error) std::rethrow_exception(first_error);
}

// "'sha256-" + standard Base64 of the digest + "'": the hash-source form of a content security policy.
std::string hash_source(std::string_view bytes) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
    unsigned char encoded[4 * ((SHA256_DIGEST_LENGTH + 2) / 3) + 1];
    const int length = EVP_EncodeBlock(encoded, digest, SHA256_DIGEST_LENGTH);
    return "'sha256-" + std::string(reinterpret_cast<const char*>(encoded), static_cast<std::size_t>(length)) + "'";
}

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Whether the attribute text of a start tag names a "src" attribute.
bool has_src_attribute(std::string_view attributes) {
    const std::string text = lower(attributes);
    for (std::size_t at = text.find("src"); at != std::string::npos; at = text.find("src", at + 1)) {
        const bool starts = at == 0 || std::isspace(static_cast<unsigned char>(text[at - 1])) || text[at - 1] == '/';
        const std::size_t after = at + 3;
        const bool ends = after == text.size() || text[after] == '=' || text[after] == '/' ||
                          std::isspace(static_cast<unsigned char>(text[after]));
        if (starts && ends) return true;
    }
    return false;
}

// The hashes of the inline scripts of an HTML page: the text between each <script> without a src
// attribute and its </script>, exactly as it stands.
std::vector<std::string> inline_script_hashes(std::string_view html) {
    std::vector<std::string> hashes;
    const std::string folded = lower(html);
    std::size_t at = 0;
    while ((at = folded.find("<script", at)) != std::string::npos) {
        const std::size_t name_end = at + 7;
        if (name_end < folded.size() && !std::isspace(static_cast<unsigned char>(folded[name_end])) &&
            folded[name_end] != '>' && folded[name_end] != '/') {
            at = name_end;
            continue;
        }
        const std::size_t tag_end = folded.find('>', name_end);
        if (tag_end == std::string::npos) break;
        const std::size_t close = folded.find("</script", tag_end + 1);
        if (close == std::string::npos) break;
        if (!has_src_attribute(html.substr(name_end, tag_end - name_end)))
            hashes.push_back(hash_source(html.substr(tag_end + 1, close - tag_end - 1)));
        at = close + 8;
    }
    std::ranges::sort(hashes);
    hashes.erase(std::unique(hashes.begin(), hashes.end()), hashes.end());
    return hashes;
}

// A C++ string literal holding `text` byte for byte.
std::string literal(std::string_view text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x7f || c == '?') {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\%03o", c); // octal escapes never run on into the next byte
            out += escaped;
        } else out += static_cast<char>(c);
    }
    return out + "\"";
}

std::string assembler_string(const fs::path& path) {
    std::string out = "\"";
    for (char c : fs::absolute(path).string()) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

std::string assembly(const Options& options, const fs::path& blob) {
    const std::string& name = options.function;
    const std::string blob_symbol = "kelvoran_" + name + "_blob";
    const std::string icon_symbol = "kelvoran_" + name + "_icon";
    std::ostringstream out;
    out << "/* Generated by embed_assets. */\n"
        << "    .section .rodata." << name << ",\"a\"\n"
        << "    .balign 16\n"
        << "    .globl " << blob_symbol << "\n"
        << "    .hidden " << blob_symbol << "\n"
        << "    .type " << blob_symbol << ", @object\n"
        << blob_symbol << ":\n"
        << "    .incbin " << assembler_string(blob) << "\n"
        << "    .byte 0\n" // keeps the symbol non-empty for a table of empty files
        << "    .size " << blob_symbol << ", . - " << blob_symbol << "\n";
    if (options.icon) {
        out << "    .balign 16\n"
            << "    .globl " << icon_symbol << "\n"
            << "    .hidden " << icon_symbol << "\n"
            << "    .type " << icon_symbol << ", @object\n"
            << icon_symbol << ":\n"
            << "    .incbin " << assembler_string(*options.icon) << "\n"
            << "    .size " << icon_symbol << ", . - " << icon_symbol << "\n";
    }
    out << "    .section .note.GNU-stack,\"\",@progbits\n";
    return out.str();
}

std::string table_source(const Options& options, const std::vector<Asset>& assets,
                         const std::vector<std::string>& script_hashes,
                         const std::map<std::string, std::vector<std::string>>& page_hashes, std::size_t icon_size) {
    const std::string& name = options.function;
    const std::string blob_symbol = "kelvoran_" + name + "_blob";
    const std::string icon_symbol = "kelvoran_" + name + "_icon";
    std::ostringstream out;
    out << "// Generated by embed_assets from the page's build output; do not edit.\n"
        << "#include \"lib/asset_table.h\"\n\n"
        << "#include <cstdint>\n#include <span>\n#include <string_view>\n\n"
        << "extern \"C\" __attribute__((visibility(\"hidden\"))) const std::uint8_t " << blob_symbol << "[];\n";
    if (options.icon)
        out << "extern \"C\" __attribute__((visibility(\"hidden\"))) const std::uint8_t " << icon_symbol << "[];\n";
    out << "\nnamespace kelvoran {\n\nnamespace {\n\nusing namespace std::string_view_literals;\n\n";

    out << "const AssetEntry " << name << "_entries[] = {\n";
    std::size_t offset = 0;
    for (const Asset& asset : assets) {
        out << "    {" << literal(asset.key) << "sv, {" << blob_symbol << " + " << offset << ", " << asset.compressed.size()
            << "}, " << asset.bytes.size() << "},\n";
        offset += asset.compressed.size();
    }
    out << "};\n\n";

    out << "constexpr std::string_view " << name << "_script_hashes[] = {\n";
    for (const std::string& hash : script_hashes) out << "    " << literal(hash) << "sv,\n";
    if (script_hashes.empty()) out << "    \"\"sv, // placeholder: no scripts\n";
    out << "};\n\n";

    std::size_t page = 0;
    for (const auto& [key, hashes] : page_hashes) {
        out << "constexpr std::string_view " << name << "_page_" << page++ << "[] = {";
        for (const std::string& hash : hashes) out << literal(hash) << "sv, ";
        if (hashes.empty()) out << "\"\"sv";
        out << "};\n";
    }
    out << "\nconst PageHashes " << name << "_pages[] = {\n";
    page = 0;
    for (const auto& [key, hashes] : page_hashes)
        out << "    {" << literal(key) << "sv, std::span<const std::string_view>(" << name << "_page_" << page++ << ", "
            << hashes.size() << ")},\n";
    out << "};\n\n} // namespace\n\n";

    out << "const AssetTable& " << name << "() {\n"
        << "    static const AssetTable table{\n"
        << "        std::span<const AssetEntry>(" << name << "_entries),\n"
        << "        std::span<const std::string_view>(" << name << "_script_hashes, " << script_hashes.size() << "),\n"
        << "        std::span<const PageHashes>(" << name << "_pages),\n"
        << "    };\n"
        << "    return table;\n}\n";
    if (options.icon)
        out << "\nstd::span<const std::uint8_t> embedded_window_icon() {\n"
            << "    return {" << icon_symbol << ", " << icon_size << "};\n}\n";
    out << "\n} // namespace kelvoran\n";
    return out.str();
}

void run(const Options& options) {
    std::vector<Asset> assets = collect(options.dist);
    load_and_compress(assets, options.quality);

    std::vector<std::string> script_hashes;
    std::map<std::string, std::vector<std::string>> page_hashes;
    for (const Asset& asset : assets) {
        if (asset.key.ends_with(".js")) script_hashes.push_back(hash_source(asset.bytes));
        if (asset.key.ends_with(".html")) page_hashes[asset.key] = inline_script_hashes(asset.bytes);
    }
    std::ranges::sort(script_hashes);
    script_hashes.erase(std::unique(script_hashes.begin(), script_hashes.end()), script_hashes.end());

    std::size_t icon_size = 0;
    if (options.icon) {
        icon_size = read_whole(*options.icon).size();
        if (icon_size == 0) fail("the window icon " + options.icon->string() + " is empty");
    }

    std::string blob;
    for (const Asset& asset : assets) blob += asset.compressed;

    fs::create_directories(options.out);
    const fs::path blob_path = options.out / (options.function + ".bin");
    write_whole(blob_path, blob);
    write_whole(options.out / (options.function + ".S"), assembly(options, blob_path));
    write_whole(options.out / (options.function + ".cpp"),
                     table_source(options, assets, script_hashes, page_hashes, icon_size));

    std::size_t original = 0;
    for (const Asset& asset : assets) original += asset.bytes.size();
    std::printf("embed_assets: %zu files, %zu bytes, %zu compressed (quality %d)\n", assets.size(), original,
                blob.size(), options.quality);
}

} // namespace

int main(int argc, char** argv) {
    try {
        run(parse_options(argc, argv));
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "embed_assets: %s\n", error.what());
        return 1;
    }
}
