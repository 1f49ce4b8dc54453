#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Fences an install step that swaps the system's libcurl development package for another
# variant, and one that fails at once while another apt holds the package lock. Runs the
# script against stand-ins for dpkg-query, apt-get and sudo; nothing is installed.
set -euo pipefail
script="$1"
fake=$(mktemp -d)
trap 'rm -rf "$fake"' EXIT
mkdir "$fake/bin"
cat > "$fake/bin/dpkg-query" <<'STUB'
#!/usr/bin/env bash
shift 2
for p in "$@"; do
    if grep -qx -- "$p" "$FAKE/installed"; then echo "$p install ok installed"; else echo "$p unknown ok not-installed"; fi
done
STUB
cat > "$fake/bin/apt-get" <<'STUB'
#!/usr/bin/env bash
echo "$*" >> "$FAKE/calls"
held=$(cat "$FAKE/lock-held")
if [ "$held" != 0 ]; then
    [ "$held" = always ] || echo $((held - 1)) > "$FAKE/lock-held"
    echo "E: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 4242 (apt-get)" >&2
    echo "E: Unable to acquire the dpkg frontend lock (/var/lib/dpkg/lock-frontend), is another process using it?" >&2
    exit 100
fi
exit 0
STUB
printf '#!/usr/bin/env bash\nexec "$@"\n' > "$fake/bin/sudo"
chmod +x "$fake/bin/"*
export FAKE="$fake" PATH="$fake/bin:$PATH"

# Every package the script names, minus its libcurl variants.
everything=$(sed -n '/^packages=(/,/^)/p' "$script" | sed '1d;$d' | tr ' ' '\n' | sed '/^$/d' | grep -v '^libcurl')
failures=0
fail() { echo "FAIL: $1"; sed 's/^/    /' "$fake/out" 2>/dev/null || true; failures=$((failures + 1)); }
setup() # <extra installed packages> <lock-held>
{
    { echo "$everything"; for p in $1; do echo "$p"; done; } > "$fake/installed"
    echo "$2" > "$fake/lock-held"
    rm -f "$fake/calls"; touch "$fake/calls"
}

# The GnuTLS variant is there: nothing is installed or removed.
setup "libcurl4-gnutls-dev" 0
bash "$script" >"$fake/out" 2>&1 || fail "the script failed with the GnuTLS variant installed"
[ ! -s "$fake/calls" ] || fail "apt-get was run although every need is met: $(cat "$fake/calls")"

# No variant: the OpenSSL one is installed, and only that.
setup "" 0
bash "$script" >"$fake/out" 2>&1 || fail "the script failed"
grep -q "install .*libcurl4-openssl-dev" "$fake/calls" || fail "libcurl4-openssl-dev was not installed"
grep -q "install .*juce-modules-source" "$fake/calls" && fail "a package already there was installed again"

# The lock is held for a while: the script waits, says so, and then installs.
setup "" 2
DK_APT_LOCK_TIMEOUT=60 bash "$script" >"$fake/out" 2>&1 || fail "the script gave up while the lock was held briefly"
grep -q "waiting for it" "$fake/out" || fail "no word about waiting for the lock"
grep -q "install .*libcurl4-openssl-dev" "$fake/calls" || fail "nothing was installed after the lock was released"

# The lock stays held: the script stops after its time-out with a message saying why.
setup "" always
if DK_APT_LOCK_TIMEOUT=1 bash "$script" >"$fake/out" 2>&1; then
    fail "the script succeeded although the lock was never released"
fi
grep -q "still holds the package lock after 1 s" "$fake/out" || fail "no clear message after the time-out"

[ "$failures" -eq 0 ] && echo "install-deps keeps the installed libcurl variant and waits for the package lock"
exit "$failures"
