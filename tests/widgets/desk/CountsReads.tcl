# A program that keeps a large text on the clipboard and says each time another program reads it. An
# argument says how many times the 33-byte phrase is repeated (3000 unless given).
wm title . "counts-reads"
wm geometry . 240x80+200+200
set repeats [expr {$argc > 0 ? [lindex $argv 0] : 3000}]
set text [string repeat "kept text, read only when copied " $repeats]
set served 0
proc serve {offset maxChars} {
    global text served
    if {$offset == 0} {
        incr served
        puts "served $served"
        flush stdout
    }
    return [string range $text $offset [expr {$offset + $maxChars - 1}]]
}
selection handle -selection CLIPBOARD -type UTF8_STRING . serve
selection handle -selection CLIPBOARD -type STRING . serve
selection own -selection CLIPBOARD .
# Said before the event loop runs: a read that arrives meanwhile is served from there, and its line must
# come after this one.
puts "owning"
flush stdout
bind . <Map> {focus -force .}
update
# Ends when the test closes its input.
fileevent stdin readable {if {[eof stdin]} {exit}; gets stdin}
