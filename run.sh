#!/usr/bin/env bash
# Installs what is missing, builds, makes the bundled data if it is not
# there yet, and opens the editor in assets/.
source "$(dirname "$0")/scripts/setup.sh"
ensure_packages "${JOV_PACKAGES[@]}"

configure_and_build build
echo "Built. The editor is not there yet."
