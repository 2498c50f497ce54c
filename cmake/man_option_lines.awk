# awk -v out=PAGE -f man_option_lines.awk RAW: keeps the line breaks of an option's help in a help2man page.
# help2man joins an option's lines into one paragraph; the tools' --help breaks lines only on purpose (a
# table of choices), so each line after an option's first gets a .br before it.
/^\./ { state = ($0 == ".TP") ? 1 : 0; print > out; next }
state == 1 { state = 2; print > out; next }
state == 2 { state = 3; print > out; next }
state == 3 { print ".br" > out; print > out; next }
{ print > out }
