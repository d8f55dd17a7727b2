# bash completion for profilometer-viewer, profilometer-headsim and profilometer-bench. Everything
# comes from the program's own --help, which its option table writes, so the completion offers
# what the program takes and cannot fall behind it: the options, and after an option that takes a
# value what its value's name in the help calls for. DIR: folders; FILE and PATH: files, and for
# -p the head's devices first; a list such as 0|1: its words; anything else (a number, a URL, an
# address): nothing, since no word can be guessed.

# The options that `$1 --help` lists: "  -h, --help", "      --csv FILE".
_profilometer_options() {
  "$1" --help 2>/dev/null |
    sed -nE 's/^  (-[A-Za-z0-9])(, (--[a-z][a-z0-9-]*))?( .*)?$/\1 \3/p
             s/^      (--[a-z][a-z0-9-]*)( .*)?$/\1/p' |
    tr ' ' '\n' | sed '/^$/d' | sort -u
}

# The name of the value that option $2 takes in `$1 --help` ("FILE" for "      --csv FILE  ..."),
# nothing when it takes none.
_profilometer_value_name() {
  "$1" --help 2>/dev/null |
    sed -nE "s/^ +(-[A-Za-z0-9], )?$2 ([^ ]+)( .*)?\$/\\2/p" | head -n 1
}

# The head's devices that exist: the udev rule's name and every CDC-ACM line.
_profilometer_devices() {
  local device
  for device in /dev/profilometer /dev/ttyACM*; do
    [[ -e $device ]] && printf '%s\n' "$device"
  done
}

# Fills COMPREPLY with the values of option $2 of program $1 that begin with $3. False when the
# option takes no value.
_profilometer_values() {
  local value
  [[ $2 == -* ]] || return 1
  value=$(_profilometer_value_name "$1" "$2")
  [[ -n $value ]] || return 1
  case $value in
    DIR)
      mapfile -t COMPREPLY < <(compgen -d -- "$3")
      ;;
    FILE | PATH)
      [[ $2 == -p ]] && mapfile -t COMPREPLY < <(compgen -W "$(_profilometer_devices)" -- "$3")
      # Anything else that is a line, such as headsim's --link, by its path.
      ((${#COMPREPLY[@]})) || mapfile -t COMPREPLY < <(compgen -f -- "$3")
      ;;
    *'|'*)
      mapfile -t COMPREPLY < <(compgen -W "${value//|/ }" -- "$3")
      ;;
  esac
  return 0
}

_profilometer() {
  local cur=${COMP_WORDS[COMP_CWORD]} previous=${COMP_WORDS[COMP_CWORD - 1]}
  local program=${COMP_WORDS[0]}
  COMPREPLY=()
  # --csv=run.csv reaches here as "--csv" "=" "run.csv".
  if [[ $cur == = ]]; then
    previous=${COMP_WORDS[COMP_CWORD - 1]} cur=
  elif [[ $previous == = && $COMP_CWORD -ge 2 ]]; then
    previous=${COMP_WORDS[COMP_CWORD - 2]}
  fi
  _profilometer_values "$program" "$previous" "$cur" && return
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
