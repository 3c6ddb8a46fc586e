#!/usr/bin/python3
# Processes signalled only while they are surely the ones meant: a PID is
# handed on as soon as its process is reaped, and a shell reaps its
# children whenever they end, so a number a shell kept may by then be
# another program's.
#
#   hold.py [--grace S] [--session] [--status FILE] CONTROL -- CMD...
# runs CMD as its child and is the only one that reaps it (and, as a
# subreaper, whatever CMD leaves behind), so that it signals it by its PID
# only while that PID is surely its. CONTROL is a FIFO its caller keeps
# open; each line on it is a signal for CMD ("TERM"; "-INT" for CMD's
# process group, which with --session is a session of its own), or "stop".
# A stop (also the FIFO's end, the caller gone, and SIGTERM or SIGHUP to
# this) sends SIGTERM to CMD and to whatever it left, and SIGKILL S
# seconds later (10). What CMD leaves running when it ends by itself is
# given S seconds to end, then named and stopped. Exits, once every one of
# them is reaped, with CMD's status (128 + N for signal N), or 125 where
# CMD left processes; writes that status to FILE last.
#
#   hold.py kill-namespace NS SIGNAL
# signals each process of the PID namespace numbered NS through a pidfd
# taken before its namespace is read, so that a PID handed on meanwhile
# gets nothing. Its caller holds the namespace (an open file of it), so
# that the number is no other namespace's.
import argparse
import ctypes
import os
import select
import signal
import sys
import time

PR_SET_CHILD_SUBREAPER = 36
Left = 125


def say(*what):
    print("hold.py:", *what, file=sys.stderr, flush=True)


def kill_namespace(ns, sig):
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            fd = os.pidfd_open(int(entry))
        except OSError:
            continue
        try:
            # Read after the pidfd is taken: while its process lives, the
            # number is its; once it has ended the signal reaches nothing.
            if os.stat(f"/proc/{entry}/ns/pid").st_ino == ns:
                signal.pidfd_send_signal(fd, sig)
        except OSError:
            pass
        finally:
            os.close(fd)


def children():
    # Only this reaps them, so each number named here is its child's until
    # this reaps it.
    try:
        with open(f"/proc/self/task/{os.getpid()}/children") as f:
            return [int(p) for p in f.read().split()]
    except OSError:
        return []


def command_line(pid):
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as f:
            return f.read().replace(b"\0", b" ").decode(errors="replace").strip()
    except OSError:
        return "?"


def hold(grace, session, status_file, control, cmd):
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0:
        say("can't take what the command leaves:", os.strerror(ctypes.get_errno()))
        return 1
    wake_r, wake_w = os.pipe2(os.O_NONBLOCK | os.O_CLOEXEC)
    signal.set_wakeup_fd(wake_w)
    asked = []
    for s in (signal.SIGTERM, signal.SIGHUP):
        signal.signal(s, lambda n, _: asked.append(n))
    signal.signal(signal.SIGCHLD, lambda n, _: None)
    # Ctrl+C reaches the command from the terminal itself; an interrupt
    # ignored (a shell's background job) stays ignored for it.
    if signal.getsignal(signal.SIGINT) is not signal.SIG_IGN:
        signal.signal(signal.SIGINT, lambda n, _: None)
    ctl = os.open(control, os.O_RDONLY | os.O_NONBLOCK | os.O_CLOEXEC)
    try:
        child = os.posix_spawnp(cmd[0], cmd, os.environ, setsid=session,
                                setsigdef=(signal.SIGPIPE, signal.SIGXFSZ))
    except OSError as e:
        say(f"{cmd[0]}: {e.strerror}")
        return 127
    status = None  # the command's, once reaped
    stopping = None  # when a stop turns to SIGKILL
    left_since = None
    termed = set()
    poller = select.poll()
    poller.register(wake_r, select.POLLIN)
    poller.register(ctl, select.POLLIN)
    pending = b""

    def stop():
        nonlocal stopping
        if stopping is None:
            stopping = time.monotonic() + grace

    def order(line):
        if line == "stop":
            stop()
            return
        group = line.startswith("-")
        try:
            sig = signal.Signals["SIG" + line.lstrip("-")]
        except KeyError:
            say(f"no such signal: {line}")
            return
        if status is not None:
            return  # reaped: its number is no longer its
        try:
            (os.killpg if group else os.kill)(child, sig)
        except ProcessLookupError:
            pass

    while True:
        # Reaped here alone, between the signals sent.
        while True:
            try:
                pid, st = os.waitpid(-1, os.WNOHANG)
            except ChildProcessError:
                pid = None
                break
            if pid == 0:
                break
            if pid == child:
                code = os.waitstatus_to_exitcode(st)
                status = code if code >= 0 else 128 - code
        if pid is None and status is not None:
            break
        if asked:
            stop()
        now = time.monotonic()
        if status is not None and stopping is None:
            left_since = left_since or now
            if now - left_since >= grace:
                say(f"{cmd[0]} left, after {grace:g} s:",
                    *(f"{p} ({command_line(p)})" for p in children()))
                status = Left
                stop()
        if stopping is not None:
            kill = now >= stopping
            for p in children():
                if kill or p not in termed:
                    termed.add(p)
                    try:
                        os.kill(p, signal.SIGKILL if kill else signal.SIGTERM)
                    except ProcessLookupError:
                        pass
        ends = [t for t in (stopping, left_since and left_since + grace) if t]
        timeout = max(0, min(ends) - now) * 1000 + 1 if ends else None
        if stopping is not None and now >= stopping:
            timeout = 100  # killed: each is reaped as it goes
        for fd, _ in poller.poll(timeout):
            if fd == wake_r:
                try:
                    os.read(wake_r, 512)
                except BlockingIOError:
                    pass
                continue
            data = os.read(ctl, 512)
            if not data:
                poller.unregister(ctl)
                stop()
                continue
            pending += data
            *lines, pending = pending.split(b"\n")
            for line in lines:
                if line.strip():
                    order(line.strip().decode())
    if status_file:
        with open(status_file + ".new", "w") as f:
            print(status, file=f)
        os.rename(status_file + ".new", status_file)
    return status


def main():
    if sys.argv[1:2] == ["kill-namespace"]:
        ns, sig = sys.argv[2:]
        kill_namespace(int(ns), signal.Signals["SIG" + sig])
        return 0
    parser = argparse.ArgumentParser(prog="hold.py")
    parser.add_argument("--grace", type=float, default=10)
    parser.add_argument("--session", action="store_true")
    parser.add_argument("--status")
    parser.add_argument("control")
    parser.add_argument("cmd", nargs="+")
    a = parser.parse_args()
    return hold(a.grace, a.session, a.status, a.control, a.cmd)


sys.exit(main())
