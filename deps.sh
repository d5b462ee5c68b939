#!/usr/bin/env bash
# What the build needs, as Debian packages: sourced by test.sh and demo.sh
# before they build. A package that is missing is installed through apt-get
# when this runs as root; otherwise the one command to run is printed and
# the script stops.
vx_needed_packages=(cmake g++ libgtest-dev libbenchmark-dev libncurses-dev zlib1g-dev nlohmann-json3-dev glpk-utils libglpk-dev libltdl-dev gnuplot-nox tmux)
vx_missing=()
for p in "${vx_needed_packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || vx_missing+=("$p")
done
if (( ${#vx_missing[@]} > 0 )); then
    if [[ $(id -u) -eq 0 ]] && command -v apt-get >/dev/null; then
        apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y "${vx_missing[@]}"
    else
        echo "the build needs: ${vx_missing[*]}; install them with:" >&2
        echo "    sudo apt-get install -y ${vx_missing[*]}" >&2
        exit 1
    fi
fi
unset vx_needed_packages vx_missing
