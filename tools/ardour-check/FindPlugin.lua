-- SPDX-License-Identifier: GPL-3.0-or-later
-- The unique id under which Ardour lists a plug-in of this name and type; the checks load it
-- with dofile from their own folder.
return function (pname, ptype)
	for p in ARDOUR.LuaAPI.list_plugins ():iter () do
		if p.name == pname and p.type == ptype then return p.unique_id end
	end
	error ("Ardour does not list " .. pname)
end
