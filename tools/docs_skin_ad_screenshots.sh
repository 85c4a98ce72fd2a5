#!/usr/bin/env bash
# Redraws docs/shop-skin-worn.png (the shop with a skin bought and worn, beside
# the same bunny in a run) and docs/gameplay-interstitial.png. Run from anywhere
# after a build; needs ImageMagick's convert for the side-by-side.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
if ! build/meadowdash --script tools/docs_skin_ad_screenshots.mds --seed 7 >build/docs-skin-ad.log 2>&1; then
  tail -5 build/docs-skin-ad.log >&2
  exit 1
fi
convert build/docs-skin-shop.png build/docs-skin-run.png -resize 960x540 \
        -bordercolor white -border 6 +append +repage -strip -define png:exclude-chunks=date,time docs/shop-skin-worn.png
rm -f build/docs-skin-shop.png build/docs-skin-run.png
echo "wrote docs/shop-skin-worn.png and docs/gameplay-interstitial.png"
