// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The held notes live beside the kernel base (MidiKernel embeds them), below the engine;
// engine code may include them under either name.
#include "core/kernel/NotesState.h"
