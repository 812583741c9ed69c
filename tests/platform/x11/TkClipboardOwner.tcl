# A Tk program that copies the text of the file named on its command line to the CLIPBOARD selection,
# prints "owning" once the X server has it, and serves it until its input closes.
wm withdraw .
set source [open [lindex $argv 0] r]
fconfigure $source -encoding utf-8
set text [read $source]
close $source
clipboard clear
clipboard append -- $text
update
puts "owning"
flush stdout
fileevent stdin readable {if {[eof stdin]} {exit}; gets stdin}
