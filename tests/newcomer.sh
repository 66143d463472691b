#!/usr/bin/env bash
# The newcomer test: clones the committed tree (HEAD) and runs there, in order, every
# command that the shell blocks of README and the pages it sends a newcomer to (`documents`
# below) and `./run --help` show, as a user types them, with what makes them end unattended;
# then checks what each should have made. A fenced shell line of those pages that is not in
# the list below fails the test, with the line to add.
#
#   tests/newcomer.sh WORK     the clone is WORK/vgakit (its site WORK/vgakit/build/web), the
#                              commands' output WORK/logs; WORK must not exist
#
# Prints a line per command and ends with "newcomer: N passed, N failed"; exits 1 on any
# failure. VGAKIT_JOBS limits the builds' parallel jobs (cmake --build reads it as
# CMAKE_BUILD_PARALLEL_LEVEL, so the commands stay as typed).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
work=${1:?usage: tests/newcomer.sh WORK}
clone=$work/vgakit logs=$work/logs

# What the test runs, one command a line:  KIND | COMMAND AS A DOCUMENT OR --help SHOWS IT
# [| COMMAND AS RUN, when it must differ to end unattended]. KIND is
#   ok       must end with status 0
#   status N must end with status N
#   serve    must serve the site on $PORT (a free port) until the test stops it
#   excused  not run; the third field says why
# The commands run in this order, from the clone's top, with HOME a fresh directory there;
# `checks` below looks at what each one made.
commands='
ok       | ./run
ok       | ./run --help
status 2 | ./run foo
ok       | ./run rowedge                                    | ./run rowedge --display=none --keys="a b c"
ok       | ./run rowedge --display=none --keys="a b c"
ok       | ./run vgakit-picture cat.jpg --out DIR
ok       | ./run vgakit-filter cat.jpg --kernel=2 -o cat-k2.png
ok       | ./run kernelshow --picture=cat.jpg               | ./run kernelshow --picture=cat.jpg --display=none --keys="<space> x"
ok       | ./run web --build
serve    | ./run web                                        | ./run web --port=$PORT
serve    | ./run web --port=8080                            | ./run web --port=$PORT
ok       | cmake --build build/release
ok       | cmake --install build/release --prefix ~/.local
ok       | cd build/release && cpack -G DEB
excused  | ./test                                           | it is the run this test is part of
excused  | sudo apt-get install ./vgakit_*.deb              | it changes the system: the package is unpacked and checked with lintian instead
'

# The pages whose shell blocks a newcomer follows.
documents="README.md docs/building.md"

passed=0 failed=0
note() { echo "newcomer: $*"; }
fail() { failed=$((failed + 1)); note "FAILED $*"; }

# The fenced shell lines of a page (```sh, bash, shell or console blocks), comments and
# prompts cut off.
shell_lines() {
  awk '/^```/ { if (inside) inside = 0; else inside = ($0 ~ /^```(sh|bash|shell|console)[ \t]*$/); next }
       inside' "$1" |
    sed -e 's/^[[:space:]]*\$ //' -e 's/[[:space:]]#.*$//' -e 's/^[[:space:]]*//' -e 's/[[:space:]]*$//' |
    grep -v '^$' || true
}

# The list's rows as KIND<TAB>SHOWN<TAB>RUN.
rows() {
  printf '%s\n' "$commands" | awk -F'|' 'NF >= 2 {
      for (i = 1; i <= NF; i++) gsub(/^[ \t]+|[ \t]+$/, "", $i)
      print $1 "\t" $2 "\t" (NF >= 3 ? $3 : $2) }'
}

# Every shell line of the documents, and every `./run WORD` that --help shows, is in the list.
check_documents_are_covered() {
  local line shown missing=0 document
  shown=$(rows | cut -f2)
  for document in $documents; do
    [ -f "$clone/$document" ] || { missing=1; fail "$document is gone: mend the documents in tests/newcomer.sh"; }
  done
  while IFS=$'\t' read -r document line; do
    if ! grep -qxF -- "$line" <<<"$shown"; then
      missing=1
      fail "$document shows \`$line\` in a shell block and tests/newcomer.sh does not run it." \
           "Add a row to its list: 'ok | $line' (or 'status N | ...', 'serve | ...'; a third" \
           "field gives the command as run when it must differ to end unattended)," \
           "or 'excused | $line | why'."
    fi
  done < <(for document in $documents; do
             [ ! -f "$clone/$document" ] || shell_lines "$clone/$document" | sed "s|^|$document\t|"
           done)
  local word
  for word in $(bash "$clone/run" --help | grep -o '\./run [a-z][a-z0-9-]*' | cut -d' ' -f2 | sort -u); do
    grep -q "^\./run $word\b" <<<"$shown" ||
      { missing=1; fail "./run --help shows './run $word' and tests/newcomer.sh runs no './run $word ...': add a row."; }
  done
  [ $missing = 1 ] || { passed=$((passed + 1)); note "ok      every shell line of $documents and ./run --help command is on the list"; }
}

# checks SHOWN LOG STATUS: what the command should have left; prints the first thing wrong.
checks() {
  local log=$2 name
  case $1 in
    "./run")
      for name in rowedge kernelshow vbefill; do
        grep -q "^  $name " "$log" || { echo "the list of programs lacks $name"; return; }
      done ;;
    "./run --help") grep -q '^Usage: ./run PROGRAM' "$log" || echo "no usage line" ;;
    "./run foo")
      [ "$(wc -l <"$log")" = 1 ] && grep -q "^./run: unknown program 'foo'. Programs: rowedge " "$log" ||
        { echo "not one line naming the programs"; return; }
      for name in vbefill vgakit-picture web; do
        grep -qw "$name" "$log" || { echo "the line does not name $name"; return; }
      done ;;
    "./run vgakit-picture cat.jpg --out DIR")
      [ -s DIR/butrscrn.bmp ] && [ -s DIR/butr24.bmp ] || echo "DIR/butrscrn.bmp or DIR/butr24.bmp missing" ;;
    "./run vgakit-filter cat.jpg --kernel=2 -o cat-k2.png")
      [ -s cat-k2.png ] || echo "no cat-k2.png" ;;
    "./run web --build")
      for name in index.html vgakit.js vgakit.wasm worker.js; do
        [ -s "build/web/site/$name" ] || { echo "build/web/site/$name missing"; return; }
      done ;;
    "cmake --install build/release --prefix ~/.local")
      [ -f "$HOME/.local/share/man/man1/rowedge.1.gz" ] || { echo "no manual page for rowedge"; return; }
      (cd / && "$HOME/.local/bin/rowedge" --display=none --keys="a b c") >/dev/null 2>&1 ||
        echo "the installed rowedge does not run from /" ;;
    "cd build/release && cpack -G DEB")
      local deb
      deb=$(ls build/release/vgakit_*.deb 2>/dev/null | head -n 1)
      [ -n "$deb" ] || { echo "no build/release/vgakit_*.deb"; return; }
      # Every package the build makes (vgakit, vgakit-dev, ...). One tag stays for now:
      # vgakit-dev's vgakit.pc is in lib/pkgconfig, not the multiarch directory a
      # cross-compiling pkg-config reads.
      lintian --fail-on error,warning \
        --suppress-tags pkg-config-unavailable-for-cross-compilation \
        build/release/*.deb >"$log.lintian" 2>&1 ||
        { echo "lintian: $(grep -v '^N' "$log.lintian" | head -n 5 | tr '\n' ' ')"; return; }
      # Each package says in its summary line what it is, not the others' line.
      local summaries
      summaries=$(for d in build/release/*.deb; do dpkg-deb -f "$d" Description | head -n 1; done)
      [ "$(sort -u <<<"$summaries" | wc -l)" = "$(ls build/release/*.deb | wc -l)" ] ||
        { echo "packages share a summary: $(tr '\n' '|' <<<"$summaries")"; return; }
      dpkg-deb -x "$deb" "$work/deb" && (cd / && "$work/deb/usr/bin/rowedge" --display=none --keys="a b c") >/dev/null 2>&1 ||
        { echo "rowedge from the package does not run"; return; }
      [ -f "$work/deb/usr/share/doc/vgakit/copyright" ] || echo "the package has no copyright file" ;;
  esac
}

# serve RUN LOG: starts the server, fetches the page and the module from it, stops it.
serve() {
  local pid url="http://127.0.0.1:$PORT" i
  bash -c "exec $1" >"$2" 2>&1 &
  pid=$!
  for i in $(seq 600); do
    curl -sf -o /dev/null "$url/" && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  local why=""
  curl -sf "$url/" | grep -qi '<!doctype html>' || why="$url/ served no page"
  [ -n "$why" ] || curl -sf -o /dev/null "$url/vgakit.wasm" || why="$url/vgakit.wasm not served"
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  [ -z "$why" ] || { echo "$why" >>"$2"; return 1; }
}

began=$(date +%s)
mkdir -p "$work" "$logs"
git -c advice.detachedHead=false clone --quiet "$top" "$clone"
cd "$clone"
# The build of the browser site fetches from npm: through the user's cache, not a new one.
export npm_config_cache=${npm_config_cache:-$HOME/.npm}
export HOME="$work/home"
mkdir -p "$HOME"
export CMAKE_BUILD_PARALLEL_LEVEL=${VGAKIT_JOBS:-2}
# The user's own picture, cat.jpg as the README names it: 4 x 2 pixels of colour, written as
# binary PPM and made a JPEG by ImageMagick.
printf 'P6\n4 2\n255\n\377\0\0\0\377\0\0\0\377\377\377\377\0\0\0\200\200\200\377\377\0\0\377\377' >cat.ppm
convert cat.ppm cat.jpg

check_documents_are_covered
n=0
# The rows come on descriptor 3: the commands and checks get no standard input to take them.
exec </dev/null
while IFS=$'\t' read -r -u 3 kind shown run; do
  n=$((n + 1))
  log="$logs/$n.log"
  if [ "$kind" = excused ]; then
    note "excused $shown: $run"
    continue
  fi
  start=$(date +%s%N)
  status=0
  if [ "$kind" = serve ]; then
    PORT=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
    export PORT
    serve "$run" "$log" || status=1
  else
    (cd "$clone" && timeout 900 bash -c "$run") >"$log" 2>&1 </dev/null || status=$?
  fi
  tenths=$((($(date +%s%N) - start) / 100000000))
  seconds=$((tenths / 10)).$((tenths % 10))
  want=0
  [ "${kind%% *}" = status ] && want=${kind#status }
  wrong=""
  if [ "$status" != "$want" ]; then
    wrong="status $status, not $want"
  else
    wrong=$(checks "$shown" "$log")
  fi
  if [ -n "$wrong" ]; then
    fail "$run ($wrong; ${seconds} s):"
    tail -n 20 "$log" | sed 's/^/    /'
  else
    passed=$((passed + 1))
    note "ok      $run (${seconds} s)"
  fi
done 3< <(rows)
note "$passed passed, $failed failed ($(($(date +%s) - began)) s)"
[ "$failed" = 0 ]
