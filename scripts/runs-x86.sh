# Sourced: whether this kernel runs 32-bit x86 programs itself, and where
# the x86 Windows program's rows run.
# 32-bit programs run where the kernel runs 32-bit code; where it doesn't,
# scripts/windows.sh runs them in an emulated x86-64 machine
# (scripts/x86-guest.sh). A kernel that hands 32-bit programs to qemu-user
# (a binfmt_misc entry qemu-i386, which with the F flag stays until reboot)
# counts as one that runs none: 32-bit Wine under qemu-user is unsound.
#   wine_runs_x86      yes or no
#   wine_x86_why       where no, why: the words the line naming the way says
#   x86_in_guest       yes where scripts/windows.sh runs the x86 rows in
#                      that machine: where the kernel runs no 32-bit code,
#                      or with SPEECH_X86_GUEST=1; never with
#                      SPEECH_X86_GUEST=never
#   x86_guest_why      where yes, why
mkdir -p "$PWD/build-wine/bin"
if [ -z "${wine_runs_x86:-}" ]; then
    # The smallest static i386 ELF program that waits for a signal: pause()
    # by int 0x80.
    printf '\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00\x01\x00\x00\x00\x54\x80\x04\x08'\
'\x34\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x34\x00\x20\x00\x01\x00\x00\x00\x00\x00\x00\x00\x01\x00\x00\x00'\
'\x00\x00\x00\x00\x00\x80\x04\x08\x00\x80\x04\x08\x5b\x00\x00\x00\x5b\x00\x00\x00\x05\x00\x00\x00\x00\x10\x00\x00'\
'\xb8\x1d\x00\x00\x00\xcd\x80' >"$PWD/build-wine/bin/pause32"
    chmod +x "$PWD/build-wine/bin/pause32"
    wine_runs_x86=no
    wine_x86_why="this kernel runs no 32-bit code"
    # The kernel says what it runs: the probe itself, or the interpreter a
    # binfmt_misc entry handed it to (qemu-user), which a chroot or a
    # container without binfmt_misc mounted can't see in /proc/sys/fs.
    ( exec "$PWD/build-wine/bin/pause32" ) >/dev/null 2>&1 </dev/null &
    wine_probe_pid=$! wine_probe_exe=$(readlink -f "$PWD/build-wine/bin/pause32")
    wine_probe_ran=
    for _ in $(seq 100); do
        wine_probe_ran=$(readlink "/proc/$wine_probe_pid/exe" 2>/dev/null) || { wine_probe_ran=; break; }
        [ "$wine_probe_ran" = "$(readlink /proc/$$/exe)" ] || break
        sleep 0.05
    done
    if [ "$wine_probe_ran" = "$wine_probe_exe" ]; then
        wine_runs_x86=yes wine_x86_why=
    elif [ -n "$wine_probe_ran" ] && [ "$wine_probe_ran" != "$(readlink /proc/$$/exe)" ]; then
        wine_x86_why="this kernel hands 32-bit code to ${wine_probe_ran##*/} (binfmt_misc), not the processor"
    elif [ -n "$wine_probe_ran" ]; then
        wine_x86_why="the 32-bit probe never started"
    fi
    kill "$wine_probe_pid" 2>/dev/null || true
    wait "$wine_probe_pid" 2>/dev/null || true
    unset wine_probe_pid wine_probe_exe wine_probe_ran
    export wine_runs_x86 wine_x86_why
fi
x86_in_guest=no x86_guest_why=
case "$wine_runs_x86:${SPEECH_X86_GUEST:-}" in
yes:1) x86_in_guest=yes x86_guest_why="SPEECH_X86_GUEST=1, where this kernel runs 32-bit code too" ;;
no:never) ;;
no:*) x86_in_guest=yes x86_guest_why=$wine_x86_why ;;
esac
