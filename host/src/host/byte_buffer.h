#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

namespace kelvoran {

// An owned run of bytes: a document's contents on their way between the disk and the page.
// Allocated uninitialised (a document is written over at once, so zero-filling first would
// touch every page twice) and move-only, so a document is never copied by accident.
class ByteBuffer {
public:
    ByteBuffer() = default;
    static ByteBuffer uninitialized(std::size_t size);
    static ByteBuffer copy_of(std::span<const std::uint8_t> bytes);
    static ByteBuffer copy_of(std::string_view text);

    ByteBuffer(ByteBuffer&& other) noexcept;
    ByteBuffer& operator=(ByteBuffer&& other) noexcept;
    ByteBuffer(const ByteBuffer&) = delete;
    ByteBuffer& operator=(const ByteBuffer&) = delete;
    ~ByteBuffer() = default;

    std::uint8_t* data() { return data_.get(); }
    const std::uint8_t* data() const { return data_.get(); }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    std::span<std::uint8_t> span() { return {data_.get(), size_}; }
    std::span<const std::uint8_t> span() const { return {data_.get(), size_}; }
    std::string_view view() const { return {reinterpret_cast<const char*>(data_.get()), size_}; }

    // Gives up ownership; the caller frees the memory with `release_deleter`.
    std::uint8_t* release();
    static void release_deleter(void* released);
    // Shrinks the logical size (after a short read); never grows.
    void truncate(std::size_t size);

private:
    std::unique_ptr<std::uint8_t[]> data_;
    std::size_t size_ = 0;
};

} // namespace kelvoran
