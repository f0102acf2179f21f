#!/usr/bin/env bash
# Fetches and unpacks Debian (bookworm) source packages into a folder, through a private source
# list: /etc/apt stays untouched. Used by the scripts that build libraries for other platforms.
#
#   scripts/debian-sources.sh WORKDIR package...
set -euo pipefail
work=$1
shift
mkdir -p "$work/apt/lists/partial"
# deb-src lines from the machine's own mirror.
mirror=$(awk '/^URIs:/ {print $2; exit}' /etc/apt/sources.list.d/debian.sources 2>/dev/null ||
    true)
mirror=${mirror:-http://deb.debian.org/debian}
cat >"$work/apt/tirv-src.sources" <<SOURCES
Types: deb-src
URIs: $mirror
Suites: bookworm
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
apt_opts=(-o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$work/apt"
    -o "Dir::State::Lists=$work/apt/lists" -o Debug::NoLocking=1)
apt-get "${apt_opts[@]}" update >&2
# The plain bookworm versions: the security mirror's newer ones are not always there.
(cd "$work" && apt-get "${apt_opts[@]}" source --download-only "${@/%//bookworm}" >&2)
# A failed extraction would leave later packages unpacked: extract each one ourselves.
(cd "$work" && for dsc in *.dsc; do dpkg-source -x "$dsc" >/dev/null; done)
