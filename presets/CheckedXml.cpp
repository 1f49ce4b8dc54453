#include "presets/CheckedXml.h"

namespace CheckedXml
{
bool isAcceptable (const juce::String& text)
{
    const auto numBytes = text.getNumBytesAsUTF8();
    if (numBytes > maxBytes)
        return false;
    // A broken multi-byte sequence makes the reader step over the terminating zero.
    if (! juce::CharPointer_UTF8::isValidString (text.toRawUTF8(), (int) numBytes + 1))
        return false;

    // The reader recurses once per nesting level; count opening minus closing tags.
    int depth = 0;
    auto p = text.getCharPointer();
    for (juce::juce_wchar c = p.getAndAdvance(); c != 0; c = p.getAndAdvance())
    {
        if (c == '/' && *p == '>')
        {
            --depth;
            continue;
        }
        if (c != '<')
            continue;
        const auto next = *p;
        if (next == '!')
        {
            // Entity definitions are the one DTD feature the reader expands; refuse them.
            if (juce::String (p, juce::jmin ((size_t) 8, p.length())).startsWithIgnoreCase ("!ENTITY"))
                return false;
            continue;
        }
        if (next == '?')
            continue;
        if (next == '/')
        {
            --depth;
            continue;
        }
        if (++depth > maxDepth)
            return false;
    }
    return true;
}

std::unique_ptr<juce::XmlDocument> makeDocument (const juce::String& text)
{
    if (! isAcceptable (text))
        return {};
    return std::make_unique<juce::XmlDocument> (text);
}

std::unique_ptr<juce::XmlDocument> loadDocument (const juce::File& file)
{
    if (! file.existsAsFile() || file.getSize() > (juce::int64) maxBytes)
        return {};
    return makeDocument (file.loadFileAsString());
}

std::unique_ptr<juce::XmlElement> parse (const juce::String& text)
{
    if (auto doc = makeDocument (text))
        return doc->getDocumentElement();
    return {};
}
} // namespace CheckedXml
