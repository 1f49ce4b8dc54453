# SPDX-License-Identifier: GPL-3.0-or-later
# Puts a mono WAV, already in the session's audio folder, on the first playlist of a saved
# Ardour 7 session as a region from 0: its source, its whole-file region and the playlist's region.
# AddRegion.py <session>.ardour <file name> <frames>
import sys
path, wav_name, frames = sys.argv[1], sys.argv[2], int(sys.argv[3])
s = open(path).read()
sc = frames * 5880  # superclock ticks (282240000 per second) per sample at 48 kHz
s = s.replace('<Sources/>', '<Sources>\n    <Source name="%s" type="audio" flags="" id="9001" captured-for="" channel="0" origin="" gain="1"/>\n  </Sources>' % wav_name, 1)
common = ('muted="0" opaque="1" locked="0" video-locked="0" automatic="0" import="0" external="0" sync-marked="0" '
          'left-of-split="0" right-of-split="0" hidden="0" position-locked="0" valid-transients="0" start="a0" '
          'length="a%d@a0" sync-position="a0" ancestral-start="a0" ancestral-length="a0@a0" stretch="1" shift="1" '
          'layering-index="0" tags="" envelope-active="0" default-fade-in="0" default-fade-out="0" fade-in-active="1" '
          'fade-out-active="1" scale-amplitude="1" type="audio" first-edit="nothing" source-0="9001" master-source-0="9001" channels="1"') % sc
s = s.replace('<Regions/>', '<Regions>\n    <Region name="voice" whole-file="1" id="9002" %s/>\n  </Regions>' % common, 1)
s = s.replace('frozen="0" combine-ops="0"/>', 'frozen="0" combine-ops="0">\n      <Region name="voice.1" whole-file="0" id="9003" %s/>\n    </Playlist>' % common, 1)
open(path, 'w').write(s)
