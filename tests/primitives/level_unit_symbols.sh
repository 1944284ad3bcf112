#!/usr/bin/env bash
# Checks the objects of the per-level units (primitives/levels/*_l<N>.cpp) for symbols the
# linker could merge with code built for another processor level: every symbol such an object
# defines with external linkage must lie in korlan::levelN of its own level N, and none may be
# weak (an inline function, template instance or static local emitted out of line is weak and
# can be replaced by another unit's copy). Symbols of internal linkage, including the
# compiler's constant labels (.LC*), are local to their object and never merged.
#
# One weak symbol is allowed: DW.ref.__gxx_personality_v0, which g++ emits in position-
# independent code beside exception tables (units built with the sanitizers have them). It is
# a hidden 8-byte data word holding the address of the C++ runtime's personality routine, the
# same in every unit whatever its flags; it holds no code.
#
# Usage: level_unit_symbols.sh NM OBJECT... (objects of other units are skipped)
set -euo pipefail
export LC_ALL=C

nm=$1
shift

checked=0
faults=0
for object in "$@"; do
  [[ $(basename "$object") =~ _l([0-5])\.cpp\.o$ ]] || continue
  level=${BASH_REMATCH[1]}
  checked=$((checked + 1))
  # A name in the namespace, also as vtable, VTT, typeinfo, its name or a guard variable, and
  # with a member function's qualifiers.
  own="^_Z(T[VTIS]|GV)?N[KVrRO]*6korlan6level${level}[0-9]"
  listing=$("$nm" --defined-only "$object")
  while read -r _ type name; do
    case $type in
      [VvWwu])
        [[ $name == DW.ref.__gxx_personality_v0 ]] && continue
        echo "$object: weak symbol $name"
        faults=$((faults + 1))
        ;;
      [A-Z]|i)
        if [[ ! $name =~ $own ]]; then
          echo "$object: $name is outside korlan::level$level"
          faults=$((faults + 1))
        fi
        ;;
    esac
  done <<<"$listing"
done

if ((checked == 0)); then
  echo "no level unit objects among the arguments"
  exit 1
fi
echo "$checked level unit objects checked, $faults faults"
((faults == 0))
