#include "engine/pitch/GrainWindow.h"

#include <cmath>

// Built at load time, so the first block neither builds nor allocates it.
const std::array<float, GrainWindow::tableSize + 1> GrainWindow::table = []
{
    std::array<float, tableSize + 1> t {};
    const double pi = 3.14159265358979323846;
    for (int k = 0; k <= tableSize; ++k)
    {
        const double s = std::sin (pi * (double) k / (double) tableSize);
        t[(size_t) k] = (float) (s * s);
    }
    return t;
}();
