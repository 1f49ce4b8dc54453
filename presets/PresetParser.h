#pragma once

/** Reads and writes preset files and pack descriptions. */
class PresetParser
{
public:
    virtual ~PresetParser() = default;
};
