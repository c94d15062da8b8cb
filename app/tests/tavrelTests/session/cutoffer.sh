# The start after a session whose capture was cut, sourced by the session drivers: cut_offer_told WHAT SHOWN checks
# that the start whose output is $work/out-2 offered the one capture in $kept as cut, with the frames it holds of those
# received (no fewer than SHOWN, the frames the first start showed), which is what it opened with, and that opening it
# told all it lacks and never a smaller loss (a torn last value's bytes). A failure ends the driver through its fail.
cut_offer_told() {
  what=$1 shown=$2
  name=$(ls "$kept")
  line=$(grep -F "$name (writing it failed: it holds " "$work/out-2") \
    || fail "$what: the offer does not tell that writing \"$name\" failed"
  held=$(printf '%s\n' "$line" | sed -n 's/.* it holds \([0-9]*\) of the \([0-9]*\) frames received)$/\1/p')
  received=$(printf '%s\n' "$line" | sed -n 's/.* it holds \([0-9]*\) of the \([0-9]*\) frames received)$/\2/p')
  opened=$(sed -n 's/^run \([0-9]*\) frames$/\1/p' "$work/out-2")
  [ -n "$held" ] && [ "$held" = "$opened" ] \
    || fail "$what: the offer says it holds \"$held\" frames; it opens with \"$opened\""
  [ "$received" -ge "$shown" ] && [ "$held" -lt "$received" ] \
    || fail "$what: the offer says $held of $received frames; the first start showed $shown"
  grep -qF "told Writing \"$kept/$name\" failed while its session was captured: it holds $held of the $received \
frames received, and the last " "$work/out-2" || fail "$what: opening it does not tell its loss"
  ! grep -q "ends inside a value" "$work/out-2" || fail "$what: a smaller loss is told"
}
