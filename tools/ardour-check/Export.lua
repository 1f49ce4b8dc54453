-- SPDX-License-Identifier: GPL-3.0-or-later
-- Exports the session's first samples to folder/name with Ardour's "WAV @ session-rate"
-- preset (its id in Ardour's wav.preset), or the export preset of the id given, freewheeling
-- as a bounce does; the checks load it with dofile from their own folder.
return function (session, folder, name, samples, preset)
	local ex = session:simple_export ()
	ex:set_preset (preset or "75969a1c-3133-4694-864b-a1fa50e43348")
	ex:set_folder (folder)
	ex:set_name (name)
	ex:set_range (0, samples)
	assert (ex:run_export (), "the export failed")
end
