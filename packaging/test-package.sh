#!/usr/bin/env bash
# Builds the Debian package, installs it with apt-get as a user would, tries
# the installed programs and their files, and removes the package again.
# It installs a package on this machine, so it needs root, and it is not part
# of ./test.sh. Exits non-zero when anything fails.
#
#   packaging/test-package.sh        builds in build-package/ (BUILD_DIR)
set -euo pipefail
cd "$(dirname "$0")/.."

fail() {
    echo "test-package: $*" >&2
    exit 1
}

[ "$(id -u)" -eq 0 ] || fail "it installs and removes a package: run it as root."
# The package is removed at the end: one the user installed must not go with it.
if dpkg-query -W -f='${Status}' tallywick 2>/dev/null | grep -q "install ok installed"; then
    fail "tallywick is installed already; remove it first (apt-get remove tallywick)."
fi

# Building: dpkg-shlibdeps (dpkg-dev) and file find the libraries' packages.
# Checking: the validators, man, and a display server with a keyboard for
# the desktop start.
scripts/install-deps.sh dpkg-dev file desktop-file-utils appstream man-db xvfb xdotool

BUILD_DIR="${BUILD_DIR:-build-package}"
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTALLYWICK_TESTS=OFF -DTALLYWICK_WERROR=OFF
rm -f "$BUILD_DIR"/tallywick_*.deb
cmake --build "$BUILD_DIR" --parallel "$(nproc)" --target package
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$BUILD_DIR/CMakeCache.txt")
deb="$PWD/$BUILD_DIR/tallywick_${version}_amd64.deb"
[ -f "$deb" ] || fail "the package $deb was not made."
echo "== $deb"
dpkg-deb --info "$deb"

# The Qt libraries come from dpkg-shlibdeps; the plugins, which no link
# names, from the package's own list.
depends=$(dpkg-deb --field "$deb" Depends)
names=$(tr ',' '\n' <<<"$depends" | awk '{print $1}')
for p in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6printsupport6 libqt6svg6 libqt6charts6 \
         libofx7 libxlsxwriter4 qt6-qpa-plugins; do
    grep -qxF "$p" <<<"$names" || fail "Depends lacks $p: $depends"
done

tmp=$(mktemp -d)
installed=0
gui=""
xvfb=""
stop_display() {
    for pid in $gui $xvfb; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    gui=""
    xvfb=""
}
cleanup() {
    stop_display
    if [ "$installed" = 1 ]; then apt-get remove -y -q tallywick >/dev/null || true; fi
    rm -rf "$tmp"
}
trap cleanup EXIT

echo "== apt-get install $deb"
DEBIAN_FRONTEND=noninteractive apt-get install -y -q "$deb"
installed=1
dpkg-query -L tallywick | sort > "$tmp/files"

[ "$(command -v tallywick)" = /usr/bin/tallywick ] || fail "tallywick is not /usr/bin/tallywick."
[ "$(command -v tallywick-cli)" = /usr/bin/tallywick-cli ] || fail "tallywick-cli is not /usr/bin/tallywick-cli."
[ "$(tallywick-cli --version)" = "tallywick-cli $version" ] || fail "tallywick-cli --version: $(tallywick-cli --version)"
# No display: --version answers before any window.
[ "$(env -u DISPLAY -u WAYLAND_DISPLAY tallywick --version)" = "tallywick $version" ] ||
    fail "tallywick --version: $(tallywick --version)"

mkdir "$tmp/books"
tallywick-cli create-tables "$tmp/books"
tallywick-cli check "$tmp/books" | grep -q "All tables are in order." || fail "the new tables do not check."

app=org.tallywick.Tallywick
desktop=/usr/share/applications/$app.desktop
metainfo=/usr/share/metainfo/$app.metainfo.xml
desktop-file-validate "$desktop"
appstreamcli validate --no-net "$metainfo"
grep -q "<release version=\"$version\"" "$metainfo" || fail "$metainfo names another release."
[ -f "/usr/share/icons/hicolor/scalable/apps/$app.svg" ] || fail "no scalable icon."
for size in 16 22 24 32 48 64 128 256; do
    png=/usr/share/icons/hicolor/${size}x${size}/apps/$app.png
    file "$png" | grep -q "PNG image data, $size x $size" || fail "$png: $(file "$png")"
done
for page in tallywick tallywick-cli; do
    [ "$(man -w "$page")" = "/usr/share/man/man1/$page.1.gz" ] || fail "man $page is not installed."
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -Tutf8 -Z "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "man $page: $warnings"
done

# The desktop entry's command, as a new user's first start: it asks the
# sample question (answered Yes with the Return key), makes the books and
# opens them; started again it opens them without a question. While it runs
# it holds the books' lock, which a writing command of the CLI then meets.
echo "== the desktop entry's command under Xvfb"
export HOME="$tmp/home" XDG_DATA_HOME="$tmp/data"
mkdir -p "$HOME"
books="$XDG_DATA_HOME/Tallywick/books"
read -r -a command <<<"$(sed -n 's/^Exec=//p' "$desktop")"
Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x800x24 3>"$tmp/display" 2>"$tmp/xvfb.log" &
xvfb=$!
for _ in $(seq 1 100); do
    [ -s "$tmp/display" ] && break
    sleep 0.1
done
[ -s "$tmp/display" ] || fail "Xvfb did not start: $(cat "$tmp/xvfb.log")"
export DISPLAY=":$(head -n 1 "$tmp/display")"

# Starts the desktop entry's command; with "answer", presses Return on the
# question. Returns once the program holds the lock of the books.
start_from_menu() {
    "${command[@]}" >"$tmp/gui.log" 2>&1 &
    gui=$!
    if [ "${1:-}" = answer ]; then
        question=$(timeout 30 xdotool search --sync --onlyvisible --name '^Tallywick$' | head -n 1) ||
            fail "no question was asked: $(cat "$tmp/gui.log")"
        [ ! -e "$books" ] || fail "the books were made before the answer."
        xdotool windowfocus --sync "$question" key Return
    fi
    for _ in $(seq 1 60); do
        if [ -e "$books/tallywick.lock" ] && ! flock -n "$books/tallywick.lock" true; then
            return 0
        fi
        kill -0 "$gui" 2>/dev/null || break
        sleep 0.5
    done
    fail "the program did not start on $books: $(cat "$tmp/gui.log")"
}
stop_program() {
    kill "$gui" 2>/dev/null || true
    wait "$gui" 2>/dev/null || true
    gui=""
}

start_from_menu answer
out=$(tallywick-cli pack "$books" 2>&1) && fail "pack ran beside the program: $out"
grep -q "already running" <<<"$out" || fail "pack: $out"
stop_program
[ "$(tallywick-cli dump "$books" GSTINC1 | wc -l)" -gt 100 ] || fail "the books hold no sample business."
tallywick-cli check "$books" | grep -q "All tables are in order." || fail "the new books do not check."
before=$(cd "$books" && ls -l --time-style=full-iso -- *.dbf *.ntx *.cgp | md5sum)
start_from_menu
stop_program
after=$(cd "$books" && ls -l --time-style=full-iso -- *.dbf *.ntx *.cgp | md5sum)
[ "$before" = "$after" ] || fail "the second start changed the books."
stop_display

echo "== apt-get remove tallywick"
apt-get remove -y -q tallywick
installed=0
dpkg-query -W -f='${Status}' tallywick 2>/dev/null | grep -q "install ok installed" &&
    fail "tallywick is still installed."
while read -r path; do
    [ -d "$path" ] && continue
    [ -e "$path" ] && fail "$path is still there after the removal."
done <"$tmp/files"
echo "test-package: the package $deb installs, works and goes again."
