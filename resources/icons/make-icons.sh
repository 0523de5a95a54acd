#!/usr/bin/env bash
# Regenerates the program's icons in this folder. Most are copied from Debian's
# tango-icon-theme (public domain, see LICENSE-icons); the empty sub-window icon is made
# with ImageMagick. The bus-status lamps are painted by their widget (four states). The output is committed, so a build
# needs neither package; run this only to change an icon.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
tango=/usr/share/icons/Tango

# Icons shown at 36 px in the main tool bar (and at 16 px in menus): the 32 px artwork.
big=(
  exit:actions/system-log-out
  import:actions/document-open
  export:actions/document-save-as
  bus_status:apps/utilities-system-monitor
  name:mimetypes/x-office-address-book
  open:devices/network-wired
  close:status/network-offline
  buffer:mimetypes/x-office-spreadsheet
  id_format:actions/format-justify-left
  about:apps/help-browser
  manualScroll:devices/input-mouse
  autoScroll:actions/go-bottom
  watch:actions/system-search
  icon:status/network-transmit-receive
  logo:status/network-transmit-receive
)
# Icons shown at 16 px (channel tool bar, list buttons): the hand-tuned 16 px artwork.
small=(
  start:actions/media-playback-start
  stop:actions/media-playback-stop
  goto:actions/go-jump
  clear:actions/edit-clear
  save:actions/document-save
  filter:actions/edit-find
  time_show:actions/appointment-new
  show_type:apps/accessories-calculator
  hide_send_frame:status/network-receive
  show_send_frame:status/network-transmit-receive
  recycle:actions/view-refresh
  order:actions/go-last
  del:actions/edit-delete
  databases:mimetypes/x-office-spreadsheet
)
for e in "${big[@]}"; do cp "$tango/32x32/${e#*:}.png" "${e%%:*}.png"; done
for e in "${small[@]}"; do cp "$tango/16x16/${e#*:}.png" "${e%%:*}.png"; done

convert -size 16x16 xc:none null.ico
