#!/usr/bin/env bash
# Makes the console's icons, hand cursor and banner in src/resources/artwork.
# Pictures come from Debian's tango-icon-theme (public domain); what Tango lacks is drawn
# here (key.svg, padlock.svg, pencil.svg, hand.txt). The outputs are committed, so the
# build never runs this script.
# Needs: tango-icon-theme, imagemagick, librsvg2-bin, fonts-wqy-microhei, python3.
# Usage: tools/artwork/make-artwork.sh [BANNER_WIDTH BANNER_HEIGHT]
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
out=$(cd "$here/../.." && pwd)/src/resources/artwork
tango=/usr/share/icons/Tango
font=/usr/share/fonts/truetype/wqy/wqy-microhei.ttc
# The banner fills 375 x 55 dialog units of the console window; at 8-point MS Sans Serif
# under Wine (drawn with WenQuanYi Micro Hei) that maps to these pixels.
banner_width=${1:-563}
banner_height=${2:-89}
# 16, 24, 32 and 48 pixels and the button icons' 24 at the usual display scales (125 to 200 %; 175 % takes the 40),
# so that no scale stretches a picture.
sizes=(16 20 24 30 32 36 40 48)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"

# picture NAME SIZE -> PNG path: Tango's own hand-tuned image where it has one at this size,
# otherwise its scalable drawing. A NAME ending in .svg is one of our drawings.
picture() {
  local name=$1 size=$2 target="$work/$1-$2.png" found=""
  if [[ $name == *.svg ]]; then
    rsvg-convert -w "$size" -h "$size" "$here/$name" -o "$target"
  else
    found=$(find "$tango/${size}x${size}" -name "$name.png" 2>/dev/null | head -n 1)
    if [[ -n $found ]]; then
      cp "$found" "$target"
    else
      found=$(find "$tango/scalable" -name "$name.svg" | head -n 1)
      [[ -n $found ]] || { echo "make-artwork: no Tango picture $name" >&2; exit 1; }
      rsvg-convert -w "$size" -h "$size" "$found" -o "$target"
    fi
  fi
  echo "$target"
}

# icon OUT.ico BASE [MARK]: one .ico with an image of BASE at each of the sizes (and of
# extra_sizes when set), with MARK (if given) drawn small over its bottom right corner.
icon() {
  local target=$1 base=$2 mark=${3:-} images=() size image mark_image
  for size in "${sizes[@]}" ${extra_sizes:-}; do
    image=$(picture "$base" "$size")
    if [[ -n $mark ]]; then
      mark_image=$(picture "$mark" $((size * 5 / 8)))
      convert "$image" "$mark_image" -gravity SouthEast -composite "$work/composed-$size.png"
      mv "$work/composed-$size.png" "$image"
    fi
    images+=("$image")
  done
  convert "${images[@]}" "$out/$target"
}

# The window's icon and the password prompt's picture are shown at the system's icon size,
# 64 pixels at 200 %.
extra_sizes=64 icon app.ico network-server mail-send-receive
icon add_account.ico system-users list-add
icon edit_account.ico system-users pencil.svg
icon delete_account.ico system-users process-stop
icon settings.ico emblem-system
icon list_accounts.ico x-office-address-book
icon change_admin_password.ico key.svg pencil.svg
icon login.ico key.svg
icon send_log.ico mail-forward
extra_sizes=64 icon admin_password.ico padlock.svg
icon restart.ico view-refresh

# Hand cursor: monochrome, 32 x 32, hot spot at the finger tip (0, 0).
python3 "$here/write_cursor.py" "$here/hand.txt" 0 0 "$out/hand.cur"

# Banner: a blue panel with the server picture and the product name, fading to the window's
# white. It ends where the status line's frame (142 of the 375 units) begins: the banner
# stands above that frame, so a wider picture would hide it.
# banner OUT.bmp PERCENT: the banner drawn anew at PERCENT of its size at 96 DPI, for the
# display scales the console meets most (100, 150 and 200 %); others are resampled from the
# nearest larger one.
banner() {
  local target=$1 percent=$2
  s() { echo $(($1 * percent / 100)); }
  local width height frame_x fade_from server_size server
  width=$(s "$banner_width") height=$(s "$banner_height")
  frame_x=$((width * 142 / 375))
  fade_from=$((frame_x - $(s 22)))
  server_size=$(s 40)
  server=$(picture network-server "$server_size")
  convert -size "${height}x${fade_from}" gradient:'#2a5aa8-#173a78' -rotate -90 \
    \( -size "${height}x$((frame_x - fade_from))" gradient:'#173a78-#ffffff' -rotate -90 \) +append \
    "$server" -geometry +$(s 10)+$(((height - server_size) / 2)) -composite \
    -font "$font" -pointsize "$(s 15)" -fill '#0b1f45' -annotate +$(s 59)+$(s 41) 'Tarvose Mail Server' \
    -fill '#ffffff' -annotate +$(s 58)+$(s 40) 'Tarvose Mail Server' \
    -fill '#d6e4f7' -pointsize "$(s 12)" -annotate +$(s 59)+$(s 62) '遠端管理工具' \
    -alpha off -type TrueColor BMP3:"$out/$target"
}
banner banner.bmp 100
banner banner_150.bmp 150
banner banner_200.bmp 200

# The installer's wizard picture (left of its welcome and finish pages, 164 x 314 at 100 %)
# and its header picture (150 x 57), in the banner's colours, drawn anew at 200 % for setup
# to pick on large display scales.
# wizard OUT.bmp PERCENT
wizard() {
  local target=$1 percent=$2
  s() { echo $(($1 * percent / 100)); }
  local width height server_size server mail
  width=$(s 164) height=$(s 314)
  server_size=$(s 96)
  server=$(picture network-server "$server_size")
  mail=$(picture mail-send-receive $(s 48))
  convert -size "${width}x$height" gradient:'#2a5aa8-#173a78' \
    "$server" -geometry +$(((width - server_size) / 2))+$(s 44) -composite \
    "$mail" -geometry +$(((width + server_size) / 2 - $(s 40)))+$(s 108) -composite \
    -font "$font" -gravity North -pointsize "$(s 20)" -fill '#0b1f45' -annotate +$(s 1)+$(s 171) 'Pelorin' \
    -fill '#ffffff' -annotate +0+$(s 170) 'Pelorin' \
    -fill '#d6e4f7' -pointsize "$(s 11)" -annotate +0+$(s 202) 'Tarvose Mail Server' \
    -annotate +0+$(s 220) '遠端管理工具' \
    -alpha off -type TrueColor BMP3:"$out/$target"
}
# header OUT.bmp PERCENT: white at the left, where the header's texts end, to the server picture.
header() {
  local target=$1 percent=$2
  s() { echo $(($1 * percent / 100)); }
  local width height server_size server
  width=$(s 150) height=$(s 57)
  server_size=$(s 48)
  server=$(picture network-server "$server_size")
  convert -size "${height}x$width" gradient:'#ffffff-#d6e4f7' -rotate -90 \
    "$server" -geometry +$((width - server_size - $(s 6)))+$(((height - server_size) / 2)) -composite \
    -alpha off -type TrueColor BMP3:"$out/$target"
}
wizard installer_wizard.bmp 100
wizard installer_wizard_200.bmp 200
header installer_header.bmp 100
header installer_header_200.bmp 200

echo "make-artwork: wrote the artwork to $out"
