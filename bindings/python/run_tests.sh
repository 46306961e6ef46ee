#!/usr/bin/env bash
# Runs the Python binding's tests with a copy of the interpreter in a folder
# of their own, beside Oculant.so and SyUIris.so: the camera saves its images
# beside the host executable, and that folder's name is not ASCII, so the
# paths must come back whole through it.
#
#   run_tests.sh PYTHON FOLDER OCULANT_SO SYUIRIS_SO [PYTEST ARGS...]
#
# A missing interpreter or pytest fails the run: nothing is skipped.
set -euo pipefail

if [ $# -lt 4 ]; then
    echo "usage: $0 PYTHON FOLDER OCULANT_SO SYUIRIS_SO [PYTEST ARGS...]" >&2
    exit 2
fi
python=$1 folder=$2 oculant=$3 syuiris=$4
shift 4
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

if [ ! -f "$python" ] || [ ! -x "$python" ]; then
    echo "run_tests.sh: no Python interpreter at '$python' (install python3, or set OCULANT_PYTHON)" >&2
    exit 1
fi
for library in "$oculant" "$syuiris"; do
    if [ ! -f "$library" ]; then
        echo "run_tests.sh: $library is missing: build the Oculant and SyUIris targets first" >&2
        exit 1
    fi
done

# A copy, not a link: /proc/self/exe names the real file, and a link would
# put the images beside the system's interpreter.
real=$(readlink -f "$python")
# The folder is emptied for each run, but only one that this script made:
# a wrong argument must never wipe someone else's files.
marker=.oculant-python-tests
if [ -e "$folder" ] && [ ! -e "$folder/$marker" ]; then
    echo "run_tests.sh: $folder exists and is not this script's test folder; not touching it" >&2
    exit 1
fi
rm -rf -- "$folder"
mkdir -p -- "$folder"
: > "$folder/$marker"
cp -- "$real" "$folder/python3"
cp -- "$oculant" "$syuiris" "$folder/"
# pyvenv.cfg lets the copy find its standard library and Debian's
# dist-packages (pytest) where the original has them.
cat > "$folder/pyvenv.cfg" <<CFG
home = $(dirname "$real")
include-system-site-packages = true
CFG

unset PYTHONHOME
export PYTHONPATH=$here
# Nothing is written into the source tree: no __pycache__, no .pytest_cache.
export PYTHONDONTWRITEBYTECODE=1
if ! "$folder/python3" -c "import pytest" 2>/dev/null; then
    echo "run_tests.sh: $real cannot import pytest (Debian: apt-get install python3-pytest)" >&2
    exit 1
fi

cd -- "$folder"
status=0
"$folder/python3" -m pytest -p no:cacheprovider -ra --rootdir "$here" "$@" "$here/tests" || status=$?
if [ "$status" -eq 5 ]; then
    echo "run_tests.sh: pytest collected no test" >&2
    status=1
fi
exit "$status"
