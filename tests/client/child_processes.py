"""Processes a test starts (servers, Xvfb, the client), ended on every way out (standard library).

Each child runs in a process group of its own and the kernel sends it a signal when the process
that started it dies, so a test killed outright (a runner's SIGKILL on a time-out) leaves nothing
behind; stop() ends the child's whole group. Start children from the main thread: the signal is
tied to the thread that started them.
"""

import ctypes
import os
import select
import signal
import subprocess
import time

_PR_SET_PDEATHSIG = 1
_libc = ctypes.CDLL(None, use_errno=True)


def start(argv, death_signal=signal.SIGKILL, **popen_arguments):
    """subprocess.Popen(argv, ...) in a group of its own, given death_signal when we die.

    SIGKILL by default: a program under test may treat SIGTERM as a request it is free to refuse."""
    parent = os.getpid()

    def prepare():
        os.setpgid(0, 0)
        _libc.prctl(_PR_SET_PDEATHSIG, int(death_signal), 0, 0, 0)
        if os.getppid() != parent:  # the starter died before the signal was set
            os._exit(127)

    return subprocess.Popen(argv, preexec_fn=prepare, **popen_arguments)


def _ended(process):
    """True once the process has ended; it is left unreaped, so its group number stays its own."""
    if process.returncode is not None:
        return True
    try:
        info = os.waitid(os.P_PID, process.pid, os.WEXITED | os.WNOHANG | os.WNOWAIT)
    except ChildProcessError:
        return True
    return info is not None


def _signal_group(process, sig):
    try:
        os.killpg(process.pid, sig)
    except (ProcessLookupError, PermissionError):
        pass


def wait(process, limit_s):
    """Waits up to limit_s for the process to end by itself; its exit code (minus the signal that
    ended it), or None. What it started in its group runs on until stop()."""
    deadline = time.monotonic() + limit_s
    while not _ended(process):
        if time.monotonic() > deadline:
            return None
        time.sleep(0.02)
    if process.returncode is not None:
        return process.returncode
    info = os.waitid(os.P_PID, process.pid, os.WEXITED | os.WNOWAIT)
    return info.si_status if info.si_code == os.CLD_EXITED else -info.si_status


def stop(process, sig=signal.SIGTERM, grace_s=10.0):
    """Ends the process's group: sig first, then SIGKILL once the process ended or after grace_s.
    Returns the process's exit code."""
    if process.returncode is None:
        _signal_group(process, sig)
        deadline = time.monotonic() + grace_s
        while not _ended(process) and time.monotonic() < deadline:
            time.sleep(0.02)
        _signal_group(process, signal.SIGKILL)
    return process.wait()


def run(argv, limit_s=120, **popen_arguments):
    """Runs a tool to its end as start() does, so a test killed meanwhile takes it along; raises
    subprocess.CalledProcessError when it fails and subprocess.TimeoutExpired (after ending it)
    when it runs past limit_s."""
    process = start(argv, **popen_arguments)
    try:
        code = wait(process, limit_s)
    finally:
        stop(process)
    if code is None:
        raise subprocess.TimeoutExpired(argv, limit_s)
    if code != 0:
        raise subprocess.CalledProcessError(code, argv)


def start_xvfb(fbdir, limit_s=30):
    """A private Xvfb on a display it picks itself, its screen kept in fbdir/Xvfb_screen0:
    (process, display number), or (None, None) when it did not come up within limit_s."""
    read_end, write_end = os.pipe()
    try:
        # SIGTERM when we die: Xvfb then removes its lock and socket files itself.
        server = start(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24", "-fbdir", fbdir,
                        "-nolisten", "tcp"], death_signal=signal.SIGTERM, pass_fds=(write_end,),
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    finally:
        os.close(write_end)
    number = b""
    deadline = time.monotonic() + limit_s
    try:
        while not number.endswith(b"\n"):
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([read_end], [], [], left)[0]:
                break
            piece = os.read(read_end, 16)
            if not piece:
                break
            number += piece
    finally:
        os.close(read_end)
    if not number.strip():
        stop(server)
        return None, None
    return server, number.decode().strip()


def output_of(path):
    """What a child wrote to its output file; empty when there is none."""
    try:
        with open(path, errors="replace") as f:
            return f.read()
    except OSError:
        return ""


class Children:
    """The processes of one test, stopped newest first by stop_all (call it from a clean-up)."""

    def __init__(self):
        self.processes = []

    def start(self, argv, **arguments):
        process = start(argv, **arguments)
        self.processes.append(process)
        return process

    def start_xvfb(self, fbdir):
        server, number = start_xvfb(fbdir)
        if server is not None:
            self.processes.append(server)
        return number

    def stop_all(self):
        while self.processes:
            stop(self.processes.pop())
