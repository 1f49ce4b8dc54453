-- SPDX-License-Identifier: GPL-3.0-or-later
-- Creates and saves an empty session (48 kHz) with one audio track, "Voc", of
-- DK_TRACK_CHANNELS (1, mono, unless set), for the check scripts to give a region (Ardour's
-- Lua cannot import a file headless).
-- Ardour connects a new track's output to the master in a thread of its own: saved before
-- that, the session's track would play into nothing and every export of it be silent.
io.stdout:setvbuf ("no")
local backend = AudioEngine:set_backend ("None (Dummy)", "", "")
backend:set_sample_rate (48000)
local s = create_session (os.getenv ("DK_SESSION"), "s", 48000)
assert (s, "no session")
local channels = tonumber (os.getenv ("DK_TRACK_CHANNELS") or "1")
-- As Ardour's Add Track dialog makes it with outputs connected to the master: as many
-- outputs as the master has inputs (a mono track is panned onto both).
local track = s:new_audio_track (channels, s:master_out ():n_inputs ():n_audio (), nil, 1, "Voc", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):front ()
local waited = 0
-- Every output of the track (a mono track gets the master's two) to its master input.
local function connected ()
	for c = 0, track:n_outputs ():n_audio () - 1 do
		if not track:output ():audio (c):connected_to (s:master_out ():input ():audio (c):name ()) then return false end
	end
	return true
end
while not connected () do
	assert (waited < 10000, "Ardour did not connect the track to the master")
	ARDOUR.LuaAPI.usleep (10000)
	waited = waited + 10
end
print (string.format ("connected after %d ms", waited))
s:save_state ("", false, false, false, false, false)
close_session ()
quit ()
