"""What the Mac checks that run here share: commands that must succeed, the compiler named on the
command line, and the closing verdict."""
import shutil
import subprocess
import sys


def run(command, **options):
    """Runs a command that must succeed and answers its result; ends the check with the command's
    output if it fails."""
    result = subprocess.run(command, capture_output=True, text=True, **options)
    if result.returncode != 0:
        sys.exit(f"{' '.join(map(str, command))} failed:\n{result.stdout}{result.stderr}")
    return result


def compiler(name):
    """The path of the compiler named, which must be there."""
    return shutil.which(name) or sys.exit(f"{name} is missing")


def verdict(failures):
    """Names what failed, one to a line, and answers the check's exit status."""
    if failures:
        print("These do not:\n  " + "\n  ".join(failures))
        return 1
    return 0
