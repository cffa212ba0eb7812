#!/usr/bin/env bash
# End-to-end checks of files the reader once could not finish, in the real
# program under Xvfb (1280x800). Usage: reader_test.sh CASE VELMORA SHOTS_DIR
#   nul-delimiter  files declaring NUL as their delimiter load, leave no
#                  worker busy, and the program quits within seconds
#   utf16-scripts  Cyrillic and CJK tables in UTF-16 LE and BE without a mark
#                  show their text (copied), and a sep= file of one-character
#                  fields delimited by NUL shows its rows
#   as-written     ids beyond 64 bits, quoted commas in a ';' file and a
#                  stray CR copy as Python's csv module reads them
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_program_case "$@"

# Waits (at most SECONDS) until the program has used at most a tenth of a
# core for 3 s; fails otherwise.
cpu_goes_idle() {
  local end hz ticks used
  hz=$(getconf CLK_TCK)
  end=$(($(e2e_us) + $1 * 1000000))
  while [ "$(e2e_us)" -lt "$end" ]; do
    ticks=$(e2e_cpu_ticks)
    sleep 3
    used=$(($(e2e_cpu_ticks) - ticks))
    [ "$used" -le $((hz * 3 / 10)) ] && return 0
  done
  e2e_die "the program still used $used ticks in 3 s after $1 s"
}

case "$case_name" in
  nul-delimiter)
    # A header line without line end, and a table of one row.
    printf 'sep=\0\nabc' >"$data/nul-header.csv"
    printf 'sep=\0\na\0b\n1\0%s\n' 2 >"$data/nul-table.csv"
    e2e_start "$velmora" "$data/nul-header.csv" "$data/nul-table.csv"
    e2e_wait_title "Velmora — nul-table.csv"
    e2e_wait_table $'1\t2'
    cpu_goes_idle 30
    e2e_screenshot "$shots/reader-nul-table.png"
    e2e_key ctrl+Page_Up
    e2e_wait_title "Velmora — nul-header.csv"
    e2e_screenshot "$shots/reader-nul-header.png"
    # Closing a tab waits for its load worker: one that never ends holds the quit.
    e2e_key ctrl+q
    e2e_until 10 e2e_exited || e2e_die "the program did not quit within 10 s"
    e2e_wait_exit 0
    ;;

  utf16-scripts)
    printf 'имя,город\nИван1,Москва\nОльга,Омск\n' | iconv -f UTF-8 -t UTF-16LE >"$data/ru-le.csv"
    printf '名前,都市\n山田,東京\n李,香港\n' | iconv -f UTF-8 -t UTF-16BE >"$data/cjk-be.csv"
    # Ten one-character columns: a NUL in nearly every second byte.
    printf 'sep=\0\n' >"$data/nul-sep.csv"
    for r in a 1 2; do
      printf "$r\0%s\0%s\0%s\0%s\0%s\0%s\0%s\0%s\0%s\n" b c d e f g h i j >>"$data/nul-sep.csv"
    done
    e2e_start "$velmora" "$data/nul-sep.csv" "$data/cjk-be.csv" "$data/ru-le.csv"
    e2e_wait_title "Velmora — ru-le.csv"
    e2e_wait_table $'Иван1\tМосква\nОльга\tОмск'
    e2e_screenshot "$shots/reader-utf16-cyrillic.png"
    e2e_key ctrl+Page_Up
    e2e_wait_title "Velmora — cjk-be.csv"
    e2e_wait_table $'山田\t東京\n李\t香港'
    e2e_screenshot "$shots/reader-utf16-cjk.png"
    e2e_key ctrl+Page_Up
    e2e_wait_title "Velmora — nul-sep.csv"
    e2e_wait_table $'1\tb\tc\td\te\tf\tg\th\ti\tj\n2\tb\tc\td\te\tf\tg\th\ti\tj'
    e2e_screenshot "$shots/reader-sep-nul.png"
    e2e_quit
    ;;

  as-written)
    printf 'acct,amount\n12345678901234567890,1\n12345678901234567891,2\n9007199254740993,3\n' \
      >"$data/ids.csv"
    printf 'a;"b, c";d\n1;"x, y";3\n4;"5, 6";6\n' >"$data/quoted.csv"
    printf 'id;txt;n\n1;ab\rcd;3\n4;x;5\n' >"$data/cr.csv"
    e2e_start "$velmora" "$data/ids.csv" "$data/quoted.csv" "$data/cr.csv"
    e2e_wait_title "Velmora — cr.csv"
    e2e_wait_table $'1\tab\t\ncd\t3\t\n4\tx\t5'
    e2e_screenshot "$shots/reader-as-written-cr.png"
    e2e_key ctrl+Page_Up
    e2e_wait_title "Velmora — quoted.csv"
    e2e_wait_table $'1\tx, y\t3\n4\t5, 6\t6'
    e2e_screenshot "$shots/reader-as-written-quoted.png"
    e2e_key ctrl+Page_Up
    e2e_wait_title "Velmora — ids.csv"
    e2e_wait_table $'12345678901234567890\t1\n12345678901234567891\t2\n9007199254740993\t3'
    e2e_screenshot "$shots/reader-as-written-ids.png"
    e2e_key ctrl+q
    e2e_wait_exit 0
    ;;

  *)
    e2e_die "unknown case $case_name"
    ;;
esac
echo "ok: $case_name"
