#!/usr/bin/env bash
# check-install.sh CHECK PREFIX [ARGS...]: one check of the tree that `cmake --install`
# wrote into PREFIX. Prints what is wrong and exits 1 on the first failing check.
set -uo pipefail
export LC_ALL=C.UTF-8

check=$1
prefix=$2
shift 2
status=0
fail() {
    echo "FAIL: $*" >&2
    status=1
}
need() {
    command -v "$1" >/dev/null || { echo "FAIL: $1 is missing (Debian package $2)" >&2; exit 1; }
}

case "$check" in
install)
    # install BUILD_DIR: a fresh install of the build tree
    rm -rf "$prefix"
    cmake --install "$1" --prefix "$prefix" >/dev/null || exit 1
    ;;

files)
    # files EXPECTED_LIST SOURCE_DIR: exactly the listed files, plus every example
    # (tavrin-lite's, from examples/lite/, and the exercises, from examples/exercises/, in folders of their own)
    expected=$(
        cat "$1"
        if [ -d "$2/examples" ]; then
            (cd "$2/examples" && find . -maxdepth 1 -type f \( -name '*.s' -o -name '*.asm' \) | sed 's|^\./|share/tavrin/examples/|')
        fi
        if [ -d "$2/examples/lite" ]; then
            (cd "$2/examples/lite" && find . -maxdepth 1 -type f \( -name '*.s' -o -name '*.asm' \) | sed 's|^\./|share/tavrin-lite/examples/|')
        fi
        if [ -d "$2/examples/exercises" ]; then
            (cd "$2/examples/exercises" && find . -maxdepth 1 -type f -name '*.toml' | sed 's|^\./|share/tavrin/examples/exercises/|')
        fi
    )
    actual=$(cd "$prefix" && find . \( -type f -o -type l \) | sed 's|^\./||')
    diff <(sort <<<"$expected") <(sort <<<"$actual") >&2 || fail "installed files differ from the list (< missing, > unexpected)"
    for p in "$prefix"/bin/*; do
        [ -x "$p" ] || fail "$p is not executable"
    done
    ;;

desktop)
    need desktop-file-validate desktop-file-utils
    count=0
    for f in "$prefix"/share/applications/*.desktop; do
        count=$((count + 1))
        out=$(desktop-file-validate "$f" 2>&1) || fail "$f: desktop-file-validate failed"
        [ -z "$out" ] || fail "$f: $out"
        exec_prog=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$f")
        [ -x "$prefix/bin/$exec_prog" ] || fail "$f: Exec program '$exec_prog' is not installed in bin/"
        icon=$(sed -n 's/^Icon=//p' "$f")
        [ -f "$prefix/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "$f: icon '$icon' is not installed"
        grep -qx 'Categories=.*Education;.*' "$f" || fail "$f: not in the Education category"
        for type in $(sed -n 's/^MimeType=//p' "$f" | tr ';' ' '); do
            grep -qs "<mime-type type=\"$type\">" "$prefix"/share/mime/packages/*.xml \
                || grep -qx "$type:.*" /usr/share/mime/types 2>/dev/null \
                || fail "$f: MIME type '$type' is defined nowhere"
        done
    done
    [ "$count" -eq 3 ] || fail "$count desktop files, expected one per window program (3)"
    for prog in tavrin tavrin-lite; do
        grep -lx "Exec=$prog %[fFuU]" "$prefix"/share/applications/*.desktop \
            | xargs -r grep -qx 'MimeType=text/x-tavrin-asm;' \
            || fail "$prog does not open text/x-tavrin-asm files"
    done
    ;;

mime)
    # the MIME database built from the installed package file maps .s and .asm to it
    need update-mime-database shared-mime-info
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    mkdir -p "$work/mime/packages"
    cp "$prefix"/share/mime/packages/*.xml "$work/mime/packages/"
    out=$(XDG_DATA_DIRS=$work update-mime-database "$work/mime" 2>&1) || fail "update-mime-database failed"
    [ -z "$out" ] || fail "update-mime-database: $out"
    for glob in '*.s' '*.asm'; do
        awk -F: -v g="$glob" '$2 == "text/x-tavrin-asm" && $3 == g { found = 1 } END { exit !found }' \
            "$work/mime/globs2" || fail "$glob is not text/x-tavrin-asm"
    done
    grep -qx 'text/x-tavrin-asm text/plain' "$work/mime/subclasses" || fail "text/x-tavrin-asm is not text"
    ;;

metainfo)
    # metainfo VERSION: each file valid, with a release of this version and a screenshot
    need appstreamcli appstream
    count=0
    for f in "$prefix"/share/metainfo/*.metainfo.xml; do
        count=$((count + 1))
        appstreamcli validate --no-net "$f" >&2 || fail "$f: appstreamcli validate failed"
        grep -q "<release version=\"$1\" date=\"[0-9-]*\"" "$f" || fail "$f: no release entry for $1"
        grep -q '<screenshot type="default">' "$f" || fail "$f: no default screenshot"
    done
    [ "$count" -eq 3 ] || fail "$count metainfo files, expected one per window program (3)"
    # the tree as a whole: every launchable names an installed desktop file
    appstreamcli validate-tree --no-net "$prefix" >&2 || fail "appstreamcli validate-tree failed"
    ;;

man)
    # every installed program has a page; every page renders without a warning; a command-line
    # program's page names each option its --help lists
    need man man-db
    for p in "$prefix"/bin/*; do
        [ -f "$prefix/share/man/man1/$(basename "$p").1.gz" ] || fail "no manual page for $(basename "$p")"
    done
    for page in "$prefix"/share/man/man1/*.1.gz; do
        out=$(MANWIDTH=80 man -l --warnings -E UTF-8 "$page" 2>&1 >/dev/null)
        [ -z "$out" ] || fail "$page: $out"
        [ -n "$(MANWIDTH=80 man -l -E UTF-8 "$page" 2>/dev/null | grep -x 'NAME')" ] || fail "$page: no NAME section"
    done
    for prog in "$@"; do
        [ -x "$prefix/bin/$prog" ] || continue
        text=$(MANWIDTH=200 man -l -E UTF-8 "$prefix/share/man/man1/$prog.1.gz" 2>/dev/null)
        for opt in $(env -u DISPLAY -u WAYLAND_DISPLAY "$prefix/bin/$prog" --help | grep -o -- '--[a-z][a-z-]*' | sort -u); do
            grep -q -- "$opt\b" <<<"$text" || fail "$prog.1 does not document $opt"
        done
    done
    ;;

run)
    # run VERSION PROGRAM GOLDEN: every installed program tells the project's version (without
    # a display), and the installed tavrin-cli works from the prefix alone
    for p in "$prefix"/bin/*; do
        name=$(basename "$p")
        version=$(env -u DISPLAY -u WAYLAND_DISPLAY "$p" --version) || fail "$name --version failed"
        [ "$version" = "$name $1" ] || fail "$name --version says '$version', expected '$name $1'"
    done
    out=$(cd / && "$prefix/bin/tavrin-cli" --forwarding --format json "$2") || fail "tavrin-cli failed on $2"
    [ "$out" = "$(cat "$3")" ] || fail "installed tavrin-cli's table of $2 differs from $3"
    for p in "$prefix"/bin/*; do
        if readelf -d "$p" | grep -E 'R(UN)?PATH' >&2; then
            fail "$p carries a run path"
        fi
    done
    for example in "$prefix"/share/tavrin/examples/*; do
        [ -f "$example" ] || continue
        "$prefix/bin/tavrin-cli" "$example" >/dev/null || fail "tavrin-cli failed on $example"
    done
    for example in "$prefix"/share/tavrin-lite/examples/*; do
        [ -f "$example" ] || continue
        "$prefix/bin/tavrin-cli" --lite "$example" >/dev/null || fail "tavrin-cli --lite failed on $example"
    done
    ;;

*)
    echo "unknown check $check" >&2
    exit 2
    ;;
esac
exit $status
