# bash completion for profilometer-viewer, profilometer-headsim and profilometer-bench. The options come from the program's own --help, so
# they are always the ones it takes; -p offers the head's devices, folders go to --output-dir
# and --frames, files to the options that name one.

# The options that `$1 --help` lists: "  -h, --help", "      --csv FILE".
_profilometer_options() {
  "$1" --help 2>/dev/null |
    sed -nE 's/^  (-[A-Za-z0-9])(, (--[a-z][a-z0-9-]*))?( .*)?$/\1 \3/p
             s/^      (--[a-z][a-z0-9-]*)( .*)?$/\1/p' |
    tr ' ' '\n' | sed '/^$/d' | sort -u
}

# The head's devices that exist: the udev rule's name and every CDC-ACM line.
_profilometer_devices() {
  local device
  for device in /dev/profilometer /dev/ttyACM*; do
    [[ -e $device ]] && printf '%s\n' "$device"
  done
}

_profilometer() {
  local cur=${COMP_WORDS[COMP_CWORD]} previous=${COMP_WORDS[COMP_CWORD - 1]}
  local program=${COMP_WORDS[0]}
  COMPREPLY=()
  case $previous in
    -p)
      mapfile -t COMPREPLY < <(compgen -W "$(_profilometer_devices)" -- "$cur")
      # Anything else that is a line, such as headsim's --link, by its path.
      ((${#COMPREPLY[@]})) || mapfile -t COMPREPLY < <(compgen -f -- "$cur")
      return
      ;;
    --output-dir | --frames)
      mapfile -t COMPREPLY < <(compgen -d -- "$cur")
      return
      ;;
    --csv | --link | --device | --capture | -o)
      mapfile -t COMPREPLY < <(compgen -f -- "$cur")
      return
      ;;
  esac
  # The bench's first word is its set-up.
  if [[ $program == *bench && $COMP_CWORD == 1 && $cur != -* ]]; then
    mapfile -t COMPREPLY < <(compgen -W "monitor flip simulate capture" -- "$cur")
    return
  fi
  if [[ $cur == -* || -z $cur ]]; then
    mapfile -t COMPREPLY < <(compgen -W "$(_profilometer_options "$program")" -- "$cur")
  fi
}

complete -F _profilometer profilometer-viewer profilometer-headsim profilometer-bench
