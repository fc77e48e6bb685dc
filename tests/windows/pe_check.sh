#!/usr/bin/env bash
# What the PE file of nibla32.exe says of itself: a manifest with the UTF-8 code page, long
# paths, Windows 10/11 and no elevation; version information of the project's version; a
# subsystem of 6.0 or later; only the system's own DLLs; no symbols or debug sections.
# Usage: pe_check.sh path/to/nibla32.exe
set -u
exe=$1
objdump=${OBJDUMP:-x86_64-w64-mingw32-objdump}
objcopy=${OBJCOPY:-x86_64-w64-mingw32-objcopy}
version=$(sed -n 's/^project(nibla32 VERSION \([0-9.]*\).*/\1/p' "$(dirname "$0")/../../CMakeLists.txt")
failed=0
check() { # name condition-result detail
    if [ "$2" -eq 0 ]; then echo "ok: $1"; else echo "FAIL: $1"; printf '%s\n' "$3"; failed=1; fi
}

headers=$("$objdump" -p "$exe")
major=$(printf '%s\n' "$headers" | awk '$1 == "MajorSubsystemVersion" {print $2}')
minor=$(printf '%s\n' "$headers" | awk '$1 == "MinorSubsystemVersion" {print $2}')
[ "${major:-0}" -ge 6 ]
check "subsystem version 6.0 or later ($major.$minor)" $? "$(printf '%s\n' "$headers" | grep -i version)"
printf '%s\n' "$headers" | grep -q 'Subsystem.*(Windows CUI)'
check "a console program" $? ""

# Resource types 0x18 (manifest) and 0x10 (version information) in the type table.
resources=$(printf '%s\n' "$headers" | sed -n '/Resource Directory section/,$p')
printf '%s\n' "$resources" | grep -q '^0[0-9a-f]*   Entry: ID: 0x000010'
check "version information resource" $? "$resources"
printf '%s\n' "$resources" | grep -q '^0[0-9a-f]*   Entry: ID: 0x000018'
check "manifest resource" $? "$resources"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$objcopy" -O binary --only-section=.rsrc "$exe" "$work/rsrc.bin"
for text in '<activeCodePage[^>]*>UTF-8</activeCodePage>' '<longPathAware[^>]*>true</longPathAware>' \
    'supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"' 'level="asInvoker"'; do
    grep -aq "$text" "$work/rsrc.bin"
    check "manifest: $text" $? "$(grep -a -o '<assembly.*' "$work/rsrc.bin" | head -c 2000)"
done
# The version strings are UTF-16: without the zero bytes they read as text.
tr -d '\000' <"$work/rsrc.bin" >"$work/rsrc.txt"
for key in FileVersion ProductVersion; do
    grep -aq "$key$version" "$work/rsrc.txt"
    check "$key $version" $? "$(grep -ao 'FileVersion[0-9.]*' "$work/rsrc.txt")"
done

# Every DLL a Windows 10 installation has of its own: nothing to ship beside the .exe.
system_dlls='^(kernel32|kernelbase|advapi32|msvcrt|ucrtbase|ntdll|user32|gdi32|shell32|shlwapi|ole32|oleaut32|bcrypt|crypt32|rpcrt4|ws2_32|version|winspool\.drv|api-ms-win-[a-z0-9-]*)(\.dll)?$'
dlls=$(printf '%s\n' "$headers" | sed -n 's/^\tDLL Name: //p' | tr 'A-Z' 'a-z')
[ -n "$dlls" ] && ! printf '%s\n' "$dlls" | grep -Evq "$system_dlls"
check "only system DLLs" $? "$dlls"

printf '%s\n' "$headers" | grep -q 'symbols stripped' &&
    ! "$objdump" -h "$exe" | grep -q '\.debug' &&
    [ "$("$objdump" -t "$exe" | grep -c '^\[')" -eq 0 ]
check "stripped" $? "$("$objdump" -h "$exe" | grep debug)"
exit $failed
