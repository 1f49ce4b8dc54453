-- SPDX-License-Identifier: GPL-3.0-or-later
ardour { ["type"] = "dsp", name = "DK Wide Copy 28", category = "Utility", license = "GPL-3.0-or-later", author = "dk", description = [[The plug-in's shape without the plug-in: one input and 28 outputs (scripts/ardour-check-layout.sh installs copies of other widths), the input copied to output 1 and the others silent]] }
function dsp_ioconfig () return { { audio_in = 1, audio_out = 28 } } end
function dsp_run (ins, outs, n_samples)
	if ins[1] ~= outs[1] then ARDOUR.DSP.copy_vector (outs[1], ins[1], n_samples) end
	for c = 2, #outs do ARDOUR.DSP.memset (outs[c], 0, n_samples) end
end
