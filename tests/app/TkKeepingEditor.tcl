# A Tk program that keeps 900 KB of text on the clipboard and says "served N" each time another program
# reads it. As Tk does, it takes the CLIPBOARD selection once and never again: Control-C and Copy in its
# menu only change what it holds, to a text of the next length given on its command line. "menu" on its
# input pops its menu up and says "posted X Y", where its Copy item is on screen; "text" says where its
# text is. It prints "owning" once it holds the clipboard, and ends when its input closes.
wm title . "tk-editor"
wm geometry . 420x300+560+160
set lengths $argv
set held [string repeat "kept text, read only when copied " 27300]
set served 0
text .text
.text insert end [string repeat "A text kept on the clipboard.\n" 20]
pack .text -fill both -expand 1
menu .menu -tearoff 0
.menu add command -label Copy -command copyNext
proc serve {offset maxChars} {
    global held served
    if {$offset == 0} {
        incr served
        puts "served $served"
        flush stdout
    }
    return [string range $held $offset [expr {$offset + $maxChars - 1}]]
}
proc copyNext {} {
    global held lengths
    if {[llength $lengths] > 0} {
        set held [string range [string repeat "copied " [expr {[lindex $lengths 0] / 7 + 1}]] 0 [expr {[lindex $lengths 0] - 1}]]
        set lengths [lrange $lengths 1 end]
    }
}
bind .text <Control-c> {copyNext; break}
selection handle -selection CLIPBOARD -type UTF8_STRING . serve
selection handle -selection CLIPBOARD -type STRING . serve
selection own -selection CLIPBOARD .
bind . <Map> {focus -force .text}
update
puts "owning"
flush stdout
proc where {word widget} {
    puts "$word [expr {[winfo rootx $widget] + [winfo width $widget] / 2}] [expr {[winfo rooty $widget] + [winfo height $widget] / 2}]"
    flush stdout
}
fileevent stdin readable {
    if {[eof stdin]} {exit}
    set line [gets stdin]
    if {$line eq "menu"} {
        tk_popup .menu [expr {[winfo rootx .text] + 40}] [expr {[winfo rooty .text] + 40}]
        update
        puts "posted [expr {[winfo rootx .menu] + [winfo width .menu] / 2}] [expr {[winfo rooty .menu] + [winfo height .menu] / 2}]"
        flush stdout
    } elseif {$line eq "text"} {
        where text .text
    }
}
