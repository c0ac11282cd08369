// Text that grows at its end. Its storage grows through the allocator's reallocation, which moves a
// large block by remapping its pages: a text of many megabytes written line by line is neither
// copied on growth nor touched twice.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>
#include <utility>

namespace gorvik {

class TTextBuffer {
public:
    TTextBuffer() = default;
    explicit TTextBuffer(std::string_view text) { append(text); }
    ~TTextBuffer() { std::free(FData); }
    TTextBuffer(TTextBuffer&& other) noexcept
        : FData(std::exchange(other.FData, nullptr)), FSize(std::exchange(other.FSize, 0)),
          FCapacity(std::exchange(other.FCapacity, 0)) {}
    TTextBuffer& operator=(TTextBuffer&& other) noexcept {
        std::swap(FData, other.FData);
        std::swap(FSize, other.FSize);
        std::swap(FCapacity, other.FCapacity);
        return *this;
    }
    TTextBuffer(const TTextBuffer&) = delete;
    TTextBuffer& operator=(const TTextBuffer&) = delete;

    operator std::string_view() const { return {FData, FSize}; }
    const char* data() const { return FData; }
    size_t size() const { return FSize; }
    bool empty() const { return FSize == 0; }

    // Keeps the storage for what is written next.
    void clear() { FSize = 0; }
    // Room for a text of `capacity` bytes without growing again.
    void reserve(size_t capacity) {
        if (capacity > FCapacity)
            Grow(capacity - FSize);
    }
    // The text must not be a view of this buffer.
    void assign(std::string_view text) {
        FSize = 0;
        append(text);
    }
    void append(std::string_view text) {
        if (text.empty())
            return;
        if (text.size() > FCapacity - FSize)
            Grow(text.size());
        std::memcpy(FData + FSize, text.data(), text.size());
        FSize += text.size();
    }
    TTextBuffer& operator+=(std::string_view text) {
        append(text);
        return *this;
    }

private:
    void Grow(size_t more) {
        size_t capacity = FCapacity < 256 ? 256 : FCapacity * 2;
        if (capacity - FSize < more)
            capacity = FSize + more;
        void* grown = std::realloc(FData, capacity);
        if (!grown)
            throw std::bad_alloc();
        FData = static_cast<char*>(grown);
        FCapacity = capacity;
    }

    char* FData = nullptr;
    size_t FSize = 0;
    size_t FCapacity = 0;
};

} // namespace gorvik
