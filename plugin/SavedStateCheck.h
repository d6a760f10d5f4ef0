#pragma once

#include "plugin/Utf8.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

// Whether bytes hold a state the plug-in restores: one value tree in the framework's binary
// stream form, every count in it non-negative and within the bytes that remain, every name
// UTF-8. Plain C++ and header-only, so that the plug-in's restore, its preset box and zelpad
// judge a state by one rule.
namespace SavedState
{
namespace detail
{
// Far deeper than any parameter tree, far shallower than what would exhaust the stack.
inline constexpr int maximumDepth = 32;

// Type markers of the framework's binary var encoding.
enum : std::uint8_t
{
    markerInt = 1,
    markerBoolTrue = 2,
    markerBoolFalse = 3,
    markerDouble = 4,
    markerString = 5,
    markerInt64 = 6,
    markerArray = 7,
    markerBinary = 8
};

// Walks the encoding without building anything, insisting that every count is
// non-negative and fits in the bytes that remain.
class StreamCheck
{
public:
    StreamCheck (const std::uint8_t* bytes, std::size_t size) : data (bytes), end (size) {}

    bool tree (int depth)
    {
        if (depth > maximumDepth || ! nonEmptyString())
            return false;

        int numProperties = 0;
        if (! count (numProperties))
            return false;

        for (int i = 0; i < numProperties; ++i)
            if (! nonEmptyString() || ! value (depth + 1))
                return false;

        int numChildren = 0;
        if (! count (numChildren))
            return false;

        for (int i = 0; i < numChildren; ++i)
            if (! tree (depth + 1))
                return false;

        return true;
    }

private:
    std::size_t remaining() const { return end - position; }

    bool skip (std::size_t numBytes)
    {
        if (numBytes > remaining())
            return false;
        position += numBytes;
        return true;
    }

    // A type or property name. It must be valid UTF-8: the framework writes a name back with as
    // many bytes as it decodes from it, so an invalid one would come out cut short, without its
    // terminator, and the next saved state would not read back.
    bool nonEmptyString()
    {
        const auto* start = data + position;
        const auto* terminator = static_cast<const std::uint8_t*> (std::memchr (start, 0, remaining()));
        if (terminator == nullptr || terminator == start)
            return false;
        const auto length = static_cast<std::size_t> (terminator - start);
        if (! Utf8::isValid ({ reinterpret_cast<const char*> (start), length }))
            return false;
        position += length + 1;
        return true;
    }

    // A compressed int as the framework writes it, accepted only when it is a
    // non-negative count no larger than the bytes left to hold its items.
    bool count (int& result)
    {
        if (remaining() < 1)
            return false;
        const auto sizeByte = data[position++];
        const auto numBytes = static_cast<std::size_t> (sizeByte & 0x7f);
        if (numBytes > 4 || numBytes > remaining())
            return false;

        std::uint32_t magnitude = 0;
        for (std::size_t i = 0; i < numBytes; ++i)
            magnitude |= static_cast<std::uint32_t> (data[position + i]) << (8 * i);
        position += numBytes;

        const bool negative = (sizeByte & 0x80) != 0;
        if ((negative && magnitude != 0) || magnitude > remaining())
            return false;
        result = static_cast<int> (magnitude);
        return true;
    }

    bool value (int depth)
    {
        if (depth > maximumDepth)
            return false;

        int numBytes = 0;
        if (! count (numBytes))
            return false;
        if (numBytes == 0)
            return true;

        const auto payload = static_cast<std::size_t> (numBytes - 1);
        if (remaining() < 1)
            return false;
        const auto marker = data[position++];

        switch (marker)
        {
            case markerInt: return skip (4);
            case markerInt64:
            case markerDouble: return skip (8);
            case markerBoolTrue:
            case markerBoolFalse: return true;
            case markerArray:
            {
                int numItems = 0;
                if (! count (numItems))
                    return false;
                for (int i = 0; i < numItems; ++i)
                    if (! value (depth + 1))
                        return false;
                return true;
            }
            case markerString:
            case markerBinary:
            default: return skip (payload);
        }
    }

    const std::uint8_t* data;
    std::size_t end;
    std::size_t position = 0;
};
} // namespace detail

inline bool isReadable (std::string_view bytes)
{
    return ! bytes.empty() && detail::StreamCheck (reinterpret_cast<const std::uint8_t*> (bytes.data()), bytes.size()).tree (0);
}
} // namespace SavedState
