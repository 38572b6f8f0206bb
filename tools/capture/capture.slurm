#!/usr/bin/env bash
# A Slurm array job that captures nightjar's timeline, one range of frames
# per task, into a work folder that every node can reach. Submit it from the
# nightjar folder (the one holding tools/capture/capture.sh and build/), then join:
#
#   job=$(sbatch --parsable --array=0-15 tools/capture/capture.slurm /shared/work --fps 60 --size 1920x1080)
#   sbatch --dependency=afterok:$job --wrap "tools/capture/capture.sh --join /shared/work video.mp4"
#
# The array's size is the number of ranges; every task gets the same
# arguments after the work folder (the options of capture.sh --range). The
# build folder must be the same on every node (a shared folder, or the same
# path on each), with ffmpeg installed there. Each task renders offscreen, so
# the nodes need no display server; llvmpipe uses the task's CPUs.
#SBATCH --job-name=nightjar-capture
#SBATCH --cpus-per-task=4
#SBATCH --output=nightjar-capture-%A_%a.log
set -euo pipefail

if (($# < 1)); then
  echo "usage: sbatch --array=0-(N-1) tools/capture/capture.slurm <work-folder> [capture.sh --range options]" >&2
  exit 1
fi
# sbatch runs a copy of this script from its spool folder: capture.sh is
# found in the folder the job was submitted from.
nightjar_dir=${NIGHTJAR_DIR:-${SLURM_SUBMIT_DIR:-$(dirname "$0")/../..}}
task=${SLURM_ARRAY_TASK_ID:?not an array task: submit with sbatch --array=0-(N-1)}
first=${SLURM_ARRAY_TASK_MIN:-0}
count=${SLURM_ARRAY_TASK_COUNT:-$((${SLURM_ARRAY_TASK_MAX:?} - first + 1))}
work=$1
shift
exec "$nightjar_dir/tools/capture/capture.sh" --range "$((task - first))/$count" "$@" "$work"
