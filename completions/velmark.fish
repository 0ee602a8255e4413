# fish completion for velmark

complete -c velmark -f
complete -c velmark -s o -l output-dir -x -a '(__fish_complete_directories)' -d 'Directory that receives the output files (default: out)'
complete -c velmark -s h -l help -d 'Print help'
complete -c velmark -s V -l version -d 'Print version'
complete -c velmark -n 'not string match -q -- "-*" (commandline -ct)' -a '(__fish_complete_directories)'
