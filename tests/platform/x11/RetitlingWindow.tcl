# Another program's window that shows what it is doing in its title, 20 times a second, as a terminal
# running a build does.
wm title . "retitling 0"
wm geometry . 320x120+260+240
set step 0
proc retitle {} {
    global step
    incr step
    wm title . "retitling $step"
    after 50 retitle
}
retitle
update
puts "shown"
flush stdout
# Ends when the test closes its input.
fileevent stdin readable {if {[eof stdin]} {exit}; gets stdin}
