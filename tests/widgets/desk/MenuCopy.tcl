# A program that keeps the clipboard and copies from its own Edit menu, which the keyboard reaches:
# Alt+E opens it, the arrows move to Copy, Return picks it.
wm title . "menu-copy"
wm geometry . 260x100+200+200
menu .bar
menu .bar.edit -tearoff 0
.bar add cascade -label Edit -underline 0 -menu .bar.edit
.bar.edit add command -label "Select All" -underline 7 -command {}
.bar.edit add command -label Copy -underline 0 -command copyNext
. configure -menu .bar
set copies 0
proc copyNext {} {
    global copies
    incr copies
    clipboard clear
    clipboard append "menu copy $copies"
}
bind . <Map> {focus -force .}
copyNext
update
puts "owning"
flush stdout
# Ends when the test closes its input.
fileevent stdin readable {if {[eof stdin]} {exit}; gets stdin}
