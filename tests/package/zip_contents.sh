#!/bin/sh
# Makes the Windows ZIP of the build in a scratch folder, as the package step
# does, and checks what it holds: the program, the sample pictures, the manual
# as text, the README with every file it links, the guides and their pictures,
# and the web page when the build has one. Lists the ZIP on the way.
#   zip_contents.sh BUILD_DIR
set -u
build=$1
# The web page the packages take, as the build's cache names it.
site=$(sed -n 's/^ORVANTIX_WEB_SITE:PATH=//p' "$build/CMakeCache.txt")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$build" && cpack --config CPackConfig.cmake -G ZIP -B "$scratch" >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log"; exit 1; }
zip=$(ls "$scratch"/*.zip)
python3 - "$zip" "$site" <<'CHECK'
import os, re, sys, zipfile
names = zipfile.ZipFile(sys.argv[1]).namelist()
top = names[0].split("/")[0]
inside = sorted(n[len(top) + 1:] for n in names if not n.endswith("/"))
print("\n".join(inside))
wanted = ["orvantix.exe", "README.md", "LICENSE", "orvantix-manual.txt", "samples/checker.bmp",
          "samples/gradient.bmp", "samples/more/stripes.bmp", "docs/windows.md",
          "docs/command-line.md", "docs/screenshots/browser.svg", "docs/screenshots/web-page.png"]
if os.path.exists(os.path.join(sys.argv[2], "index.html")):
    wanted += ["web/index.html", "web/page.js"]
readme = zipfile.ZipFile(sys.argv[1]).read(top + "/README.md").decode()
wanted += sorted(set(link for link in re.findall(r"\]\(((?:docs|samples|web)/[^)#]+)", readme)))
manual = zipfile.ZipFile(sys.argv[1]).read(top + "/orvantix-manual.txt")
missing = [n for n in wanted if n not in inside]
faults = []
if missing:
    faults.append("the ZIP lacks " + ", ".join(missing))
if b"\x08" in manual or b"\r\n" not in manual or b"convert" not in manual:
    faults.append("the manual is no plain text with CR LF line ends")
sys.exit("; ".join(faults) if faults else 0)
CHECK
