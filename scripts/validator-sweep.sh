#!/usr/bin/env bash
# Runs `quorvane-host validate` over every LV2 plug-in and every VST 2 module installed on this
# machine, six at a time, on a virtual display of its own with a window manager so that the
# editor checks run as on a desktop, and sums the reports up: how many plug-ins pass, and each
# failing check's reasons with a count.
#
#   bash scripts/validator-sweep.sh [--install] [OUT]
#
# --install first installs Debian's packages of LV2 and VST 2 plug-ins (apt-get, as root or
# through sudo). OUT (default build/validator-sweep) receives one report a plug-in, under lv2/
# and vst2/, and summary.txt. A manual trial, not a test: it takes a quarter of an hour or so.
# FORMATS (default "lv2 vst2") limits the sweep to one of them, keeping the other's reports.
set -euo pipefail
cd "$(dirname "$0")/.."
install=false
if [ "${1:-}" = "--install" ]; then
  install=true
  shift
fi
out=${1:-build/validator-sweep}
case $out in /*) ;; *) out=$PWD/$out ;; esac

packages=(abgate amsynth avldrums.lv2 blop-lv2 calf-plugins dpf-plugins-lv2 dpf-plugins-vst dragonfly-reverb-lv2
  dragonfly-reverb-vst drumgizmo drumkv1-lv2 eq10q fomp foo-yc20 guitarix-lv2 iem-plugin-suite-vst
  invada-studio-plugins-lv2 ir.lv2 lsp-plugins-lv2 lsp-plugins-vst lv2-examples lv2vocoder mda-lv2 padthv1-lv2
  rubberband-lv2 samplv1-lv2 setbfree so-synth-lv2 swh-lv2 synthv1-lv2 vocproc x42-plugins zam-plugins
  zynaddsubfx-lv2 zynaddsubfx-vst ardour lilv-utils lv2-dev xvfb openbox)
if $install; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -q
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${packages[@]}"
fi

cmake --preset linux >/dev/null
cmake --build --preset linux --target quorvane-host >/dev/null
host=$PWD/build/linux/quorvane-host
formats=${FORMATS:-lv2 vst2}
for kind in $formats; do rm -rf "${out:?}/$kind"; done
mkdir -p "$out/lv2" "$out/vst2"

# Every LV2 plug-in lilv finds, by URI; every VST 2 module (a shared library with an entry point)
# in the usual folders, each file once.
lv2ls >"$out/lv2.list"
folders=()
for folder in /usr/lib/vst /usr/lib/lxvst /usr/local/lib/vst /usr/local/lib/lxvst; do
  [ -d "$folder" ] && folders+=("$folder")
done
find -L "${folders[@]}" -name '*.so' |
  while read -r module; do
    if nm -D --defined-only "$module" 2>/dev/null | grep -qwE 'VSTPluginMain|main'; then readlink -f "$module"; fi
  done | sort -u >"$out/vst2.list"

# One plug-in: its report in a file named after it. Each check has its own time limit; the whole
# run one of its own too, should the validator itself ever hang. The checks keep their default
# limit (30 s): the machine is busy with six at once.
validate_one() {
  local kind=$1 plugin=$2 name
  name=$(printf '%s' "$plugin" | tr -c 'A-Za-z0-9._-' '_')
  local status=0
  timeout 900 "$host" validate "$plugin" >"$out/$kind/$name.txt" 2>/dev/null || status=$?
  # 1 says a required check failed; anything else is the validator's own failure.
  if [ "$status" -gt 1 ]; then echo "the validator ended with status $status" >>"$out/$kind/$name.txt"; fi
}

export -f validate_one
export host out formats

# A window manager, as on a user's desktop: some toolkits look up atoms only a window manager
# makes, and their editors fail on a bare X server where no host's user ever sees them.
sweep() {
  local manager=""
  if command -v openbox >/dev/null; then
    openbox >/dev/null 2>&1 &
    manager=$!
    sleep 1
  else
    echo "validator-sweep: no openbox here (--install brings it); editors run on a bare X server" >&2
  fi
  for kind in $formats; do
    xargs -P 6 -I{} bash -c 'validate_one "$1" "$2"' _ "$kind" {} <"$out/$kind.list"
  done
  if [ -n "$manager" ]; then kill "$manager"; fi
}
export -f sweep
bash tests/support/with_virtual_display.sh bash -c sweep

# The summary: per format, the plug-ins, how many pass every required check, and for each check
# its verdicts; then every required failure's reason with how often it came.
{
  for kind in lv2 vst2; do
    # A format this run left out, and no earlier run swept, has no reports to sum.
    compgen -G "$out/$kind/*.txt" >/dev/null || continue
    reports=("$out/$kind"/*.txt)
    total=${#reports[@]}
    failing=$(grep -lE '^FAIL [a-z0-9-]+ \([0-9]+ ms\)' "${reports[@]}" | wc -l)
    echo "$kind: $total plug-ins, $((total - failing)) pass every required check, $failing fail one or more"
    cat "${reports[@]}" | sed -nE 's/^(PASS|SKIP) ([a-z0-9-]+) .*/\1 \2/p; s/^FAIL ([a-z0-9-]+) \([0-9]+ ms, pedantic\).*/PEDANTIC \1/p; s/^FAIL ([a-z0-9-]+) \([0-9]+ ms\).*/FAIL \1/p' |
      sort | uniq -c | awk '{ printf "  %-16s %-9s %d\n", $3, $2, $1 }' | sort
    echo "  required failures, by reason (numbers, quoted texts and the statements named folded):"
    cat "${reports[@]}" | sed -nE 's/^FAIL ([a-z0-9-]+) \([0-9]+ ms\): (.*)/\1: \2/p' |
      sed -E 's/"[^"]*"/"..."/g; s/ \(<[^)]*\)//g; s/[0-9]+(\.[0-9]+)?/N/g' | sort | uniq -c | sort -rn | sed 's/^/  /'
    echo
  done
} | tee "$out/summary.txt"
