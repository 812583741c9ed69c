# A Tk program that copies the text given as its argument, the way any Tk editor does: Tk 8.6 hands
# a character past U+FFFF (an emoji) over as two separately encoded surrogates (CESU-8).
wm title . "copies-text"
clipboard clear
clipboard append [lindex $argv 0]
update
puts "owning"
flush stdout
# Ends when the test closes its input.
fileevent stdin readable {if {[eof stdin]} {exit}; gets stdin}
