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
# "post X Y" on its input pops the Edit menu up there, as a context menu, and says where its Copy item is.
proc post {x y} {
    tk_popup .bar.edit $x $y
    update
    set top [expr {[winfo rooty .bar.edit] + [.bar.edit yposition 1]}]
    set bottom [expr {[winfo rooty .bar.edit] + [winfo height .bar.edit]}]
    puts "posted [expr {[winfo rootx .bar.edit] + [winfo width .bar.edit] / 2}] [expr {($top + $bottom) / 2}]"
    flush stdout
}
# Ends when the test closes its input.
fileevent stdin readable {
    if {[eof stdin]} {exit}
    set line [gets stdin]
    if {[lindex $line 0] eq "post"} {post [lindex $line 1] [lindex $line 2]}
}
