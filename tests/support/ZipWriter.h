// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Writes ZIP archives byte by byte, including the malformed and hostile kinds that ordinary
// tools refuse to make: any entry name, any Unix file type, sizes that lie, raw deflate data.

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace dktest
{
class ZipWriter
{
public:
    struct Entry
    {
        std::string name;
        std::string data;
        /** Unix mode in the upper half of the external attributes; 0100644 is a plain file. */
        uint32_t unixMode = 0100644;
        /** Compress with deflate instead of storing. */
        bool deflate = false;
        /** When set, the size announced for the unpacked data instead of the real one. */
        long long announcedSize = -1;
    };

    ZipWriter& add (std::string name, std::string data, uint32_t unixMode = 0100644)
    {
        Entry e;
        e.name = std::move (name);
        e.data = std::move (data);
        e.unixMode = unixMode;
        entries.push_back (std::move (e));
        return *this;
    }

    ZipWriter& add (Entry e)
    {
        entries.push_back (std::move (e));
        return *this;
    }

    std::string build() const
    {
        std::string out, central;
        for (const auto& e : entries)
        {
            const auto stored = e.deflate ? rawDeflate (e.data) : e.data;
            const auto crc = (uint32_t) crc32 (0, (const Bytef*) e.data.data(), (uInt) e.data.size());
            const auto size = (uint32_t) (e.announcedSize >= 0 ? (unsigned long long) e.announcedSize : e.data.size());
            const auto offset = (uint32_t) out.size();
            const uint16_t method = e.deflate ? 8 : 0;

            put32 (out, 0x04034b50);
            put16 (out, 20), put16 (out, 0), put16 (out, method), put16 (out, 0), put16 (out, 0x21);
            put32 (out, crc), put32 (out, (uint32_t) stored.size()), put32 (out, size);
            put16 (out, (uint16_t) e.name.size()), put16 (out, 0);
            out += e.name;
            out += stored;

            put32 (central, 0x02014b50);
            put16 (central, 0x031e), put16 (central, 20), put16 (central, 0), put16 (central, method);
            put16 (central, 0), put16 (central, 0x21);
            put32 (central, crc), put32 (central, (uint32_t) stored.size()), put32 (central, size);
            put16 (central, (uint16_t) e.name.size()), put16 (central, 0), put16 (central, 0);
            put16 (central, 0), put16 (central, 0);
            put32 (central, e.unixMode << 16);
            put32 (central, offset);
            central += e.name;
        }

        const auto centralOffset = (uint32_t) out.size();
        out += central;
        put32 (out, 0x06054b50);
        put16 (out, 0), put16 (out, 0);
        put16 (out, (uint16_t) entries.size()), put16 (out, (uint16_t) entries.size());
        put32 (out, (uint32_t) central.size()), put32 (out, centralOffset);
        put16 (out, 0);
        return out;
    }

    static std::string rawDeflate (const std::string& data)
    {
        z_stream z {};
        deflateInit2 (&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
        std::string out (deflateBound (&z, (uLong) data.size()) + 16, '\0');
        z.next_in = (Bytef*) data.data();
        z.avail_in = (uInt) data.size();
        z.next_out = (Bytef*) out.data();
        z.avail_out = (uInt) out.size();
        deflate (&z, Z_FINISH);
        out.resize (z.total_out);
        deflateEnd (&z);
        return out;
    }

private:
    static void put16 (std::string& s, uint16_t v)
    {
        s += (char) (v & 0xff);
        s += (char) (v >> 8);
    }
    static void put32 (std::string& s, uint32_t v)
    {
        put16 (s, (uint16_t) (v & 0xffff));
        put16 (s, (uint16_t) (v >> 16));
    }

    std::vector<Entry> entries;
};
} // namespace dktest
