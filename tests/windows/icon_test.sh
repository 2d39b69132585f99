#!/usr/bin/env bash
# The Windows icon: editor/mapeditor.ico is what the asset tool draws now
# (make_assets --ico), and holds 16, 32, 48 and 256 pixel images.
#
#   icon_test.sh MAKE_ASSETS ICO
set -euo pipefail
MAKE_ASSETS="$1"
ICO="$2"
TMP="$(mktemp -d "${TMPDIR:-/tmp}/jov-ico.XXXXXX")"
trap 'rm -rf "$TMP"' EXIT
"$MAKE_ASSETS" --ico "$TMP/drawn.ico"
cmp -s "$TMP/drawn.ico" "$ICO" || {
  echo "$ICO is not what make_assets --ico draws: run build/bin/make_assets --ico $ICO" >&2
  exit 1
}
python3 - "$ICO" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
reserved, kind, count = struct.unpack_from("<HHH", data)
assert (reserved, kind) == (0, 1), "not an icon file"
sizes = []
for i in range(count):
    w, h, _, _, planes, bits, length, offset = struct.unpack_from("<BBBBHHII", data, 6 + 16 * i)
    w, h = w or 256, h or 256
    assert w == h and bits == 32, "image %d: %dx%d, %d bits" % (i, w, h, bits)
    image = data[offset:offset + length]
    assert len(image) == length, "image %d runs past the end of the file" % i
    if image.startswith(b"\x89PNG\r\n\x1a\n"):
        assert struct.unpack(">II", image[16:24]) == (w, h), "image %d: the PNG's size differs" % i
    else:
        header, bw, bh = struct.unpack_from("<Iii", image)
        assert (header, bw, bh) == (40, w, 2 * h), "image %d: bitmap header %s" % (i, (header, bw, bh))
    sizes.append(w)
if sorted(sizes) != [16, 32, 48, 256]:
    sys.exit("the icon holds %s pixel images, expected 16, 32, 48 and 256" % sorted(sizes))
PY
echo "$ICO: 16, 32, 48 and 256 pixels, as make_assets draws it"
