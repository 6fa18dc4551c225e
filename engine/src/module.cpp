// The functions the page calls. Memory handed out by kv_alloc is an arena: the page copies a
// document in, asks its questions, then calls kv_reset to give all of it back at once.

#include "format_detect.h"

extern "C" unsigned char __heap_base;

namespace {

constexpr unsigned long page_size = 65536;
constexpr unsigned long alignment = 16;

unsigned long arena_top = 0;

unsigned long heap_start() {
    const unsigned long base = reinterpret_cast<unsigned long>(&__heap_base);
    return (base + alignment - 1) & ~(alignment - 1);
}

}  // namespace

extern "C" {

// Answers a 16-byte aligned block of `length` bytes, or 0 when memory cannot grow that far.
__attribute__((export_name("kv_alloc"))) unsigned char* kv_alloc(unsigned long length) {
    if (arena_top == 0) arena_top = heap_start();
    const unsigned long limit = 0xFFFFFFFFul - alignment;
    if (length > limit - arena_top) return nullptr;
    const unsigned long start = arena_top;
    const unsigned long end = (start + length + alignment - 1) & ~(alignment - 1);
    const unsigned long have = __builtin_wasm_memory_size(0) * page_size;
    if (end > have) {
        const unsigned long pages = (end - have + page_size - 1) / page_size;
        if (__builtin_wasm_memory_grow(0, pages) == static_cast<unsigned long>(-1)) return nullptr;
    }
    arena_top = end;
    return reinterpret_cast<unsigned char*>(start);
}

// Releases every block that kv_alloc handed out.
__attribute__((export_name("kv_reset"))) void kv_reset() {
    arena_top = heap_start();
}

__attribute__((export_name("kv_detect_format"))) int kv_detect_format(const unsigned char* data,
                                                                    unsigned long length) {
    return static_cast<int>(kelvoran::detect_format(data, length));
}

}
