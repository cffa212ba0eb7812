#!/usr/bin/env bash
# End-to-end checks of the kit through its gallery program. Runs inside
# xvfb-run. Usage: kit_gallery_test.sh CASE GALLERY SHOTS_DIR
#   THEME-DENSITY  the gallery in that theme and density, once the glyphs of
#                  its Cyrillic, Greek and Japanese texts are baked; screenshot
#   vulkan | gl    the dark compact gallery on that renderer (forced)
#   scale2         the gallery at interface scale 2 (text must stay crisp)
#   modal          the modal shows over a dimmed backdrop, Escape closes it,
#                  Ctrl+M reopens it and a backdrop click closes it again
set -euo pipefail
case_name=$1
gallery=$2
shots=$3
mkdir -p "$shots"
source "$(dirname "$0")/lib.sh"

e2e_home

case "$case_name" in
  dark-compact | dark-comfortable | light-compact | light-comfortable)
    theme=${case_name%-*}
    density=${case_name#*-}
    e2e_start "$gallery" --theme "$theme" --density "$density"
    e2e_wait_title "theme $theme | density $density"
    e2e_wait_title "coverage ok"
    e2e_pointer_to 5 5
    e2e_screenshot "$shots/kit-gallery-$case_name.png"
    e2e_key ctrl+q
    e2e_wait_exit 0
    # The theme and density were stored as preferences.
    store=$XDG_DATA_HOME/velmorakitgallery/app.ron
    [ -f "$store" ] || e2e_die "no $store"
    grep -q "velm_prefs" "$store" || e2e_die "preferences not stored: $(cat "$store")"
    ;;

  vulkan | gl | scale2)
    if [ "$case_name" = scale2 ]; then
      export VELMORA_DISPLAY_SCALE=2
    else
      export VELMORA_RENDERER=$case_name
    fi
    e2e_start "$gallery" --theme dark --density compact
    e2e_wait_title "coverage ok"
    e2e_pointer_to 5 5
    e2e_screenshot "$shots/kit-gallery-$case_name.png"
    e2e_key ctrl+q
    e2e_wait_exit 0
    ;;

  modal)
    e2e_start "$gallery" --modal
    e2e_wait_title "modal open"
    e2e_wait_title "coverage ok"
    e2e_pointer_to 5 5
    e2e_screenshot "$shots/kit-gallery-modal.png"
    e2e_key Escape
    e2e_wait_title "modal closed"
    e2e_key ctrl+m
    e2e_wait_title "modal open"
    e2e_wait_quiet  # the backdrop is drawn
    e2e_click 20 700
    e2e_wait_title "modal closed"
    e2e_key ctrl+q
    e2e_wait_exit 0
    ;;

  *)
    e2e_die "unknown case $case_name"
    ;;
esac
echo "ok: $case_name"
