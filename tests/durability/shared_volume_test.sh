#!/bin/sh
# Two machines sharing one database folder on a GlusterFS volume with its default settings: the
# volume is served inside this test's own network, mount and process namespaces and mounted twice
# through FUSE, each mount a "machine" with a home of its own; two workers per machine check files
# into one repository at once. Nothing reported done may be lost, every version must read back
# whole, and the store must pass its own check. Skipped only where FUSE is missing.
#   shared_volume_test.sh WORKER STORE_CHECK
set -eu

WORKERS_PER_MACHINE=2
CHECKINS=100
LARGEST=40000

worker=$1
checker=$2

if [ "${SHARED_VOLUME_INSIDE:-}" != "1" ]; then
    if [ ! -c /dev/fuse ] || ! ( : < /dev/fuse ) 2>/dev/null; then
        echo "SKIP: FUSE is missing here (/dev/fuse cannot be opened), so no volume can be mounted"
        exit 77
    fi
    for tool in glusterd gluster glusterfs unshare ip; do
        if ! command -v "$tool" >/dev/null 2>&1; then
            echo "error: $tool is not installed; scripts/install-deps.sh installs GlusterFS" >&2
            exit 1
        fi
    done
    if [ "$(id -u)" -ne 0 ]; then
        echo "error: serving and mounting a volume needs root" >&2
        exit 1
    fi
    # A process namespace of its own ends every server and client with the test.
    SHARED_VOLUME_INSIDE=1 exec unshare --net --mount --pid --fork --mount-proc sh "$0" "$@"
fi

lab=$(mktemp -d /tmp/shared-volume.XXXXXX)
cleanup() {
    for m in "$lab/m1" "$lab/m2"; do
        umount -l "$m" 2>/dev/null || true
    done
    rm -rf "$lab"
}
trap cleanup EXIT
mkdir -p "$lab/lib" "$lab/log" "$lab/brick" "$lab/m1" "$lab/m2" "$lab/sources"

# A documentation-range address on the loopback of this namespace only; no route leaves it.
ip link set lo up
ip addr add 192.0.2.1/32 dev lo
# The servers keep their state, sockets and logs in the test's folder, not the machine's.
mount --make-rprivate /
mount --bind "$lab/lib" /var/lib/glusterd
mount -t tmpfs tmpfs /run
mkdir -p /run/gluster /var/log/glusterfs
mount --bind "$lab/log" /var/log/glusterfs

fail() {
    echo "error: $*" >&2
    tail -n 20 "$lab"/log/*.log >&2 2>/dev/null || true
    exit 1
}

glusterd || fail "glusterd did not start"
i=0
until gluster --mode=script volume info >/dev/null 2>&1; do
    i=$((i + 1))
    [ $i -le 100 ] || fail "glusterd did not answer"
    sleep 0.1
done
gluster --mode=script volume create shared 192.0.2.1:"$lab/brick" force >/dev/null || fail "volume create"
gluster --mode=script volume start shared >/dev/null || fail "volume start"
for m in m1 m2; do
    glusterfs --volfile-server=192.0.2.1 --volfile-id=shared "$lab/$m" || fail "mount $m"
done
i=0
until [ -d "$lab/m2/db" ] ; do
    mkdir -p "$lab/m1/db" 2>/dev/null || true
    i=$((i + 1))
    [ $i -le 100 ] || fail "the volume is not shared by its two mounts"
    sleep 0.1
done
echo "volume settings (defaults):"
gluster --mode=script volume get shared all |
    grep -E '^performance\.(write-behind|io-cache|quick-read|stat-prefetch|read-ahead|open-behind|flush-behind) ' || true

# Each machine has its own home, outside the volume.
for machine in 1 2; do
    mkdir -p "$lab/home$machine/conf" "$lab/home$machine/bin" "$lab/home$machine/data"
done

# The repository exists before anyone checks into it, as the check-in program lists only the
# repositories it finds: it is made through the first machine, and the second one has seen it.
"$checker" "$lab/m1/db/Shared" "$LARGEST" < /dev/null > /dev/null || fail "the repository cannot be made"
i=0
until "$checker" "$lab/m2/db/Shared" "$LARGEST" < /dev/null > /dev/null; do
    i=$((i + 1))
    [ $i -le 30 ] || fail "the second machine does not see the repository"
    sleep 0.1
done

start=$(date +%s.%N)
pids=""
tag=0
for machine in 1 2; do
    for k in $(seq "$WORKERS_PER_MACHINE"); do
        tag=$((tag + 1))
        mkdir -p "$lab/sources/$tag"
        "$worker" "$lab/home$machine" "$lab/m$machine/db" Shared "$lab/sources/$tag" "$tag" "$CHECKINS" "$LARGEST" \
            > "$lab/out$tag" 2> "$lab/err$tag" &
        pids="$pids $!"
    done
done
status=0
for pid in $pids; do
    # A worker ends with 3 when some of its check-ins were refused; they are counted below.
    rc=0
    wait "$pid" || rc=$?
    [ "$rc" -eq 0 ] || [ "$rc" -eq 3 ] || status=1
done
end=$(date +%s.%N)

cat "$lab"/out* > "$lab/reported"
reported=$(grep -c '^OK ' "$lab/reported" || true)
refused=$(grep -c '^REFUSED ' "$lab/reported" || true)
echo "$reported check-ins reported done, $refused refused, in $(awk "BEGIN { printf \"%.1f\", $end - $start }") s"
grep '^REFUSED ' "$lab/reported" | head -n 5 || true
cat "$lab"/err* >&2

# The store is checked through the other machine than most of its writers, and through the first.
"$checker" "$lab/m2/db/Shared" "$LARGEST" < "$lab/reported" || status=1
"$checker" "$lab/m1/db/Shared" "$LARGEST" < "$lab/reported" || status=1
# Every check-in got an answer, and none was refused: a machine whose mount still shows an older
# index waits under the lock until it shows the present one.
expected=$((2 * WORKERS_PER_MACHINE * CHECKINS))
[ $((reported + refused)) -eq "$expected" ] || { echo "FAULT: $reported done and $refused refused of $expected"; status=1; }
[ "$refused" -eq 0 ] || { echo "FAULT: $refused check-ins were refused"; status=1; }
exit $status
