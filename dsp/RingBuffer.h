// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>

/** A circular analysis buffer. Its owner writes the samples and calls onWrap whenever
    the write position wraps; this class reads. */
template <typename Sample>
class RingBuffer
{
public:
    struct Storage
    {
        std::unique_ptr<Sample[]> samples;
        uint64_t capacity = 0;
    };

    explicit RingBuffer (uint64_t initialCapacity = 4096) { resize (initialCapacity); }
    virtual ~RingBuffer() = default;

    /** Replaces the storage by capacity zeroed samples; positions return to 0. */
    void resize (uint64_t capacity)
    {
        storage.samples.reset (capacity > 0 ? new Sample[capacity]() : nullptr);
        storage.capacity = capacity;
        writePosition = 0;
        readPosition = 0.0;
    }

    /** Copies count samples from the read position into dst and advances it, wrapping
        at the end. A read position before the start leaves the first dst samples as
        they were. */
    virtual void read (Sample* dst, int count)
    {
        const auto capacity = (int64_t) storage.capacity;

        if (count <= 0 || capacity <= 0 || ! std::isfinite (readPosition))
            return;

        // More than one lap in one read would run off the storage.
        const auto n = (int64_t) std::min<int64_t> (count, capacity);
        auto a = (int64_t) std::floor (readPosition);

        if (a >= capacity)
            a %= capacity;

        const auto b = a + n;

        if (b < 0)
            return;

        const auto* s = storage.samples.get();

        if (a < 0)
        {
            std::memcpy (dst - a, s, sizeof (Sample) * (size_t) b);
        }
        else if (b > capacity)
        {
            // Counted from the whole position: a fractional read position must not
            // skip the last stored sample.
            const auto first = capacity - a;
            std::memcpy (dst, s + a, sizeof (Sample) * (size_t) first);
            std::memcpy (dst + first, s, sizeof (Sample) * (size_t) (n - first));
        }
        else
        {
            std::memcpy (dst, s + a, sizeof (Sample) * (size_t) n);
        }

        readPosition = (double) (b % capacity);
    }

    std::function<void()> onWrap;
    int64_t writePosition = 0;
    double readPosition = 0.0;
    Storage storage;
};
