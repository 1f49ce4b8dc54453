-- SPDX-License-Identifier: GPL-3.0-or-later
-- Creates and saves an empty session (48 kHz) with one mono audio track, "Voc", for
-- scripts/ardour-check.sh to give a region (Ardour's Lua cannot import a file headless).
-- Ardour connects a new track's output to the master in a thread of its own: saved before
-- that, the session's track would play into nothing and every export of it be silent.
io.stdout:setvbuf ("no")
local backend = AudioEngine:set_backend ("None (Dummy)", "", "")
backend:set_sample_rate (48000)
local s = create_session (os.getenv ("DK_SESSION"), "s", 48000)
assert (s, "no session")
local track = s:new_audio_track (1, 1, nil, 1, "Voc", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):front ()
local waited = 0
while not track:output ():audio (0):connected_to (s:master_out ():input ():audio (0):name ()) do
	assert (waited < 10000, "Ardour did not connect the track to the master")
	ARDOUR.LuaAPI.usleep (10000)
	waited = waited + 10
end
print (string.format ("connected after %d ms", waited))
s:save_state ("", false, false, false, false, false)
close_session ()
quit ()
