#!/usr/bin/env python3
# unanswering.py FOLDER COMMAND...: runs the command in a mount namespace of
# its own, with a FUSE mount whose server never answers over FOLDER ("-":
# none, the same namespace set up all the same).
import ctypes, os, subprocess, sys
libc = ctypes.CDLL(None, use_errno=True)
MS_NOSUID, MS_NODEV, MS_REC, MS_PRIVATE = 2, 4, 16384, 1 << 18
if libc.unshare(0x20000) != 0 or libc.mount(None, b"/", None, MS_REC | MS_PRIVATE, None) != 0:
    sys.exit("no mount namespace: " + os.strerror(ctypes.get_errno()))
folder, command = sys.argv[1], sys.argv[2:]
if folder != "-":
    fd = os.open("/dev/fuse", os.O_RDWR)
    options = f"fd={fd},rootmode=40000,user_id=0,group_id=0".encode()
    if libc.mount(b"unanswering", folder.encode(), b"fuse", MS_NOSUID | MS_NODEV, options) != 0:
        sys.exit("no FUSE mount: " + os.strerror(ctypes.get_errno()))
sys.exit(subprocess.call(command))
