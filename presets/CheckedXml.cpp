// SPDX-License-Identifier: GPL-3.0-or-later
#include "presets/CheckedXml.h"

#include "presets/RegularFile.h"

#include <algorithm>
#include <vector>

namespace CheckedXml
{
namespace
{
bool isNameChar (char c)
{
    return c != 0 && c != '>' && c != '/' && c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != '=' && c != '<';
}

/** A single pass over the bytes that accepts only well-formed element structure: every start
    tag closed by an end tag of the same name, one root element, declarations and comments only
    before it, no entity definitions, and at most maxDepth levels. JUCE's reader backtracks on broken structure, which on crafted input
    takes time that grows much faster than the input; on well-formed input it reads straight
    through. */
bool hasSoundStructure (const char* p, const char* end)
{
    std::vector<std::string> open;
    int roots = 0;

    const auto startsWith = [&] (const char* at, const char* s) {
        for (; *s != 0; ++s, ++at)
            if (at >= end || *at != *s)
                return false;
        return true;
    };
    const auto find = [&] (const char* from, const char* s) -> const char* {
        for (; from < end; ++from)
            if (startsWith (from, s))
                return from;
        return nullptr;
    };

    while (p < end)
    {
        if (*p != '<')
        {
            // Text outside the root element is only allowed as white space.
            if (open.empty() && ! (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n'))
                return false;
            ++p;
            continue;
        }

        if (startsWith (p, "<?"))
        {
            // Only in the prolog: inside an element the reader can loop on one for ever.
            if (! open.empty() || roots > 0)
                return false;
            const auto* close = find (p + 2, "?>");
            if (close == nullptr)
                return false;
            p = close + 2;
        }
        else if (startsWith (p, "<!--"))
        {
            if (! open.empty() || roots > 0)
                return false;
            const auto* close = find (p + 4, "-->");
            if (close == nullptr)
                return false;
            p = close + 3;
        }
        else if (startsWith (p, "<![CDATA["))
        {
            if (open.empty())
                return false;
            const auto* close = find (p + 9, "]]>");
            if (close == nullptr)
                return false;
            p = close + 3;
        }
        else if (startsWith (p, "<!"))
        {
            // A document type line, outside the root; an internal subset may not define entities.
            if (! open.empty() || roots > 0)
                return false;
            const auto* close = p + 2;
            int brackets = 0;
            for (; close < end; ++close)
            {
                if (*close == '[')
                    ++brackets;
                else if (*close == ']')
                    --brackets;
                else if (*close == '<' && startsWith (close, "<!ENTITY"))
                    return false;
                else if (*close == '<' && (startsWith (close, "<!entity") || startsWith (close, "<!Entity")))
                    return false;
                else if (*close == '>' && brackets <= 0)
                    break;
            }
            if (close >= end)
                return false;
            p = close + 1;
        }
        else if (startsWith (p, "</"))
        {
            const auto* nameStart = p + 2;
            const auto* nameEnd = nameStart;
            while (nameEnd < end && isNameChar (*nameEnd))
                ++nameEnd;
            if (open.empty() || open.back() != std::string (nameStart, nameEnd))
                return false;
            open.pop_back();
            while (nameEnd < end && (*nameEnd == ' ' || *nameEnd == '\t' || *nameEnd == '\r' || *nameEnd == '\n'))
                ++nameEnd;
            if (nameEnd >= end || *nameEnd != '>')
                return false;
            p = nameEnd + 1;
        }
        else
        {
            const auto* nameStart = p + 1;
            const auto* q = nameStart;
            while (q < end && isNameChar (*q))
                ++q;
            if (q == nameStart)
                return false;
            std::string name (nameStart, q);

            // Attributes: quoted values may hold '>' and '/'.
            char quote = 0;
            for (; q < end; ++q)
            {
                if (quote != 0)
                {
                    if (*q == quote)
                        quote = 0;
                    else if (*q == '<')
                        return false;
                }
                else if (*q == '"' || *q == '\'')
                    quote = *q;
                else if (*q == '<')
                    return false;
                else if (*q == '>')
                    break;
            }
            if (q >= end)
                return false;

            const bool selfClosing = q[-1] == '/';
            if (open.empty())
            {
                if (++roots > 1)
                    return false;
            }
            if (! selfClosing)
            {
                open.push_back (std::move (name));
                if ((int) open.size() > maxDepth)
                    return false;
            }
            p = q + 1;
        }
    }
    return open.empty() && roots == 1;
}
} // namespace

bool isAcceptable (const juce::String& text)
{
    const auto numBytes = text.getNumBytesAsUTF8();
    if (numBytes > maxBytes)
        return false;
    const auto* bytes = text.toRawUTF8();
    // A broken multi-byte sequence makes the reader step over the terminating zero.
    if (! juce::CharPointer_UTF8::isValidString (bytes, (int) numBytes + 1))
        return false;
    return hasSoundStructure (bytes, bytes + numBytes);
}

std::unique_ptr<juce::XmlDocument> makeDocument (const juce::String& text)
{
    if (! isAcceptable (text))
        return {};
    return std::make_unique<juce::XmlDocument> (text);
}

std::unique_ptr<juce::XmlDocument> loadDocument (const juce::File& file, const std::function<bool()>& shouldStop, size_t limit)
{
    juce::MemoryBlock bytes;
    if (RegularFile::readAll (file, std::min (limit, maxBytes), bytes, shouldStop) != RegularFile::Result::ok)
        return {};
    return makeDocument (juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()), (int) bytes.getSize()));
}

std::unique_ptr<juce::XmlElement> parse (const juce::String& text)
{
    if (auto doc = makeDocument (text))
        return doc->getDocumentElement();
    return {};
}
} // namespace CheckedXml
