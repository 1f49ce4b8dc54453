-- SPDX-License-Identifier: GPL-3.0-or-later
-- Creates and saves an empty session (48 kHz) with one mono audio track, "Voc", for
-- scripts/ardour-check.sh to give a region (Ardour's Lua cannot import a file headless).
local backend = AudioEngine:set_backend ("None (Dummy)", "", "")
backend:set_sample_rate (48000)
local s = create_session (os.getenv ("DK_SESSION"), "s", 48000)
assert (s, "no session")
s:new_audio_track (1, 1, nil, 1, "Voc", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
s:save_state ("", false, false, false, false, false)
close_session ()
quit ()
