#!/usr/bin/env bash
# Checks that every .exe and .dll of a Windows package folder imports only
# DLLs that Windows ships or that the package holds itself (a forgotten
# libstdc++-6.dll or libwinpthread-1.dll would only show on a Windows
# machine without mingw).  Usage: check_imports.sh <package folder>
set -euo pipefail
DIR=$1
# The system DLLs the program, modules and libraries may use.
SYSTEM='^(kernel32|user32|gdi32|advapi32|shell32|ole32|oleaut32|imm32|winmm|version|setupapi|msvcrt|opengl32|dsound|dinput8|dxgi|hid|cfgmgr32|avrt|uuid|shlwapi|ntdll|ws2_32|bcrypt|crypt32|uxtheme|dwmapi|d3d9|d3d11|d3d12|xinput1_4|glu32)\.dll$'
shipped=$(find "$DIR" -iname '*.dll' -printf '%f\n' | tr 'A-Z' 'a-z')
status=0
while IFS= read -r -d '' binary; do
  while read -r dll; do
    lower=$(tr 'A-Z' 'a-z' <<<"$dll")
    [[ "$lower" =~ $SYSTEM || "$lower" =~ ^api-ms-win- ]] && continue
    grep -qx "$lower" <<<"$shipped" && continue
    echo "package: ${binary#"$DIR"/} needs $dll, which neither Windows nor the package has" >&2
    status=1
  done < <(i686-w64-mingw32-objdump -p "$binary" | sed -n 's/^\s*DLL Name: //p')
done < <(find "$DIR" \( -iname '*.exe' -o -iname '*.dll' \) -print0)
exit $status
