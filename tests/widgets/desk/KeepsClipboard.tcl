# A program that keeps the clipboard, as gitk and git gui do: it takes the CLIPBOARD selection once,
# and every Control-C after that replaces the text in it without taking the selection again.
wm title . "keeps-clipboard"
wm geometry . 240x80+200+200
set copies 0
proc copyNext {} {
    global copies
    incr copies
    clipboard clear
    clipboard append "kept copy $copies"
}
bind . <Control-c> copyNext
bind . <Map> {focus -force .}
copyNext
update
puts "owning"
flush stdout
# Ends when the test closes its input.
fileevent stdin readable {if {[eof stdin]} {exit}; gets stdin}
