/*
 * Owns a byte array through a unique pointer and keeps a separate logical size beside it. The
 * factories allocate without zero-filling, and moves hand over both the array and the size,
 * leaving the source empty. `release` and `release_deleter` let another owner take the array and
 * free it later with the matching `delete[]`.
 */
#include "host/byte_buffer.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace kelvoran {

ByteBuffer ByteBuffer::uninitialized(std::size_t size)
{
    ByteBuffer buffer;
    // new[] of a trivial type without an initialiser leaves the memory untouched.
    buffer.data_.reset(size == 0 ? nullptr : new std::uint8_t[size]);
    buffer.size_ = size;
    return buffer;
}

ByteBuffer ByteBuffer::copy_of(std::span<const std::uint8_t> bytes)
{
    ByteBuffer buffer = uninitialized(bytes.size());
    // Skipping an empty copy keeps a null pointer away from memcpy.
    if (!bytes.empty())
        std::memcpy(buffer.data(), bytes.data(), bytes.size());
    return buffer;
}

ByteBuffer ByteBuffer::copy_of(std::string_view text)
{
    return copy_of(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

ByteBuffer::ByteBuffer(ByteBuffer&& other) noexcept
    : data_(std::move(other.data_))
    , size_(std::exchange(other.size_, 0))
{
}

ByteBuffer& ByteBuffer::operator=(ByteBuffer&& other) noexcept
{
    data_ = std::move(other.data_);
    size_ = std::exchange(other.size_, 0);
    return *this;
}

std::uint8_t* ByteBuffer::release()
{
    // The size is cleared first, so the buffer reports empty once it has given up the array.
    size_ = 0;
    return data_.release();
}

void ByteBuffer::release_deleter(void* released)
{
    delete[] static_cast<std::uint8_t*>(released);
}

void ByteBuffer::truncate(std::size_t size)
{
    // Taking the minimum keeps truncation from growing the buffer: a 100-byte buffer given 120
    // stays at 100.
    size_ = std::min(size_, size);
}

} // namespace kelvoran
