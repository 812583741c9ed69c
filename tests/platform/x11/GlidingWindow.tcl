# Another program's window that moves itself about 50 times a second, as a floating note or a player
# gliding aside does. It says each step it has taken on a line of its own every second.
wm title . "gliding"
wm geometry . 200x120+300+300
set step 0
set stopped 0
proc glide {} {
    global step stopped
    if {$stopped} return
    incr step
    wm geometry . +[expr {300 + int(120 * cos($step / 15.0))}]+[expr {300 + int(80 * sin($step / 15.0))}]
    if {$step % 50 == 0} {
        puts "step $step"
        flush stdout
    }
    after 20 glide
}
update
puts "shown"
flush stdout
glide
# Stops gliding at a line "stop", so that a size the test gives the window is not set back by the next
# step; ends when the test closes its input.
fileevent stdin readable {if {[eof stdin]} {exit}; if {[gets stdin] eq "stop"} {set stopped 1}}
