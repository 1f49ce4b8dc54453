// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/PitchDesign.h"

// The product icon: a voice's waveform inside a dial, in the accent colours.
static const char* const iconSvgText = R"SVG(<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" xmlns:sodipodi="http://sodipodi.sourceforge.net/DTD/sodipodi-0.dtd" viewBox="0 0 400 400">
  <sodipodi:namedview pagecolor="#ffffff" bordercolor="#666666" showgrid="false"/>
  <defs><style>.cls-1{fill:#222;}.cls-2{fill:#00b8f8;}.cls-3{fill:#327192;}.cls-4{fill:#fff;}</style></defs>
  <rect width="400" height="400" fill="#1c1c1c" fill-opacity="0"/>
  <path class="cls-1" d="M200 20 A180 180 0 1 1 199.9 20 Z"/>
  <path class="cls-1" d="M200 200 L347.7 226.0 A150 150 0 0 1 226.0 347.7 Z"/>
  <path class="cls-1" d="M200 200 L174.0 347.7 A150 150 0 0 1 52.3 226.0 Z"/>
  <path class="cls-1" d="M200 200 L52.3 174.0 A150 150 0 0 1 174.0 52.3 Z"/>
  <path class="cls-1" d="M200 200 L226.0 52.3 A150 150 0 0 1 347.7 174.0 Z"/>
  <path class="cls-2" d="M92 180 h14 v40 h-14 Z"/>
  <path class="cls-2" d="M116 160 h14 v80 h-14 Z"/>
  <path class="cls-2" d="M140 135 h14 v130 h-14 Z"/>
  <path class="cls-2" d="M164 115 h14 v170 h-14 Z"/>
  <path class="cls-2" d="M188 95 h14 v210 h-14 Z"/>
  <path class="cls-2" d="M212 115 h14 v170 h-14 Z"/>
  <path class="cls-2" d="M236 135 h14 v130 h-14 Z"/>
  <path class="cls-2" d="M260 160 h14 v80 h-14 Z"/>
  <path class="cls-2" d="M284 180 h14 v40 h-14 Z"/>
  <polygon class="cls-2" points="60,200 80,180 80,220"/>
  <polygon class="cls-2" points="340,200 320,180 320,220"/>
  <path class="cls-3" d="M70 300 Q200 360 330 300 L330 312 Q200 372 70 312 Z"/>
  <path class="cls-3" d="M70 100 Q200 40 330 100 L330 88 Q200 28 70 88 Z"/>
  <polygon class="cls-3" points="40,200 52,188 52,212"/>
  <polygon class="cls-3" points="360,200 348,188 348,212"/>
  <polygon class="cls-4" points="196,150 204,150 204,250 196,250"/>
</svg>
)SVG";

// Returns a raw literal with static storage: the pointer is never null, stays valid for the life
// of the program, and must not be freed or modified by the caller. Every call returns the same
// text, so any parsing of it into an element, such as the design's iconSvg, is up to the caller.
const char* PitchDesign::getIconSvgText()
{
    return iconSvgText;
}
