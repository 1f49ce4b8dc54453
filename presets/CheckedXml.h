// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

/** Guards the XML reader against documents no preset or host state ever is: too large, not
    valid UTF-8, not well-formed (on which the reader backtracks for a very long time), nested
    deeper than any property list, or defining entities (which could expand without bound or
    pull in other files). Everything that reads outside XML goes through here. */
namespace CheckedXml
{
/** Preset files and pack descriptions are a few kilobytes; host states a few tens. */
constexpr size_t maxBytes = 4 * 1024 * 1024;
constexpr int maxDepth = 32;

/** True when the text may be handed to the XML reader. */
bool isAcceptable (const juce::String& text);

/** A document over the text, or null when the text is refused. It reads no other file. */
std::unique_ptr<juce::XmlDocument> makeDocument (const juce::String& text);

/** The file's text as a document; null when the file is missing, no regular file, too large,
    refused, or when shouldStop (asked while the file is read) answered true. A file of more
    than limit bytes (at most maxBytes) is refused. */
std::unique_ptr<juce::XmlDocument> loadDocument (const juce::File& file, const std::function<bool()>& shouldStop = {},
                                                 size_t limit = maxBytes);

/** The document's root element after the same checks, or null. */
std::unique_ptr<juce::XmlElement> parse (const juce::String& text);
} // namespace CheckedXml
