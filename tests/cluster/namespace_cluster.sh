#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A two-node cluster in network namespaces on this one machine, running the
# recipes of contrib/cluster as they run on a real one:
#   namespace_cluster.sh WORDMARC WMCGEN SLOW_FILTER CONTRIB WORK FAIL_READ
#
# Namespaces (each held by a process of ours, ended by its PID): a switch
# with a bridge, a controller "ctl" (10.213.0.1) and nodes "n1", "n2"
# (10.213.0.2, .3), each with its own network and host name.  Addresses
# exist only inside them.  One munged with a key and socket made here
# serves all three; slurmctld runs in ctl, a slurmd and an sshd (host and
# client keys made here, no passwords) in each node.
#
# 1. The Slurm array jobs convert the corpus (MaxArraySize is 5, so its 8
#    chunks go in two arrays): outputs equal a local run's, the reports
#    account for every input once, and merged (`wordmarc report`) list
#    every input once, converted or skipped; no temporary is left.
# 2. Again, into a tree of older outputs, with one task's tool stopped part-way through
#    its chunk (it converts half, then hangs writing a file) and the node
#    running it killed outright (SIGKILL to every process in it): the
#    task is requeued on the other node, and the checks of 1 still hold.
# 3. The GNU parallel recipe over ssh to the two nodes (n1 started again),
#    with the same kind of host killed mid-run.
#
# 4. Slurm again, with a node stopped (SIGSTOP to all of it) while its task
#    has the chunk's lock and the run's other tasks have ended, past the
#    task's requeue, and resumed while the retry waits: no input converted
#    twice, no "failed" line.
# 5. Slurm with the output tree on a full file system: tasks fail; with
#    room again, submitted again, every task completes.
# 6. GNU parallel with both hosts unreachable for its first 12 seconds:
#    hosts are left out, or their chunks run again, and nothing is
#    abandoned.
# 7. Slurm with a read of one input that never returns and, in another
#    chunk, one whose read crashes the tool (preloads): the first fails as
#    timed out, the second as crashing the converter (quarantined), every
#    task completes, no temporary is left.
# 8. GNU parallel over ssh killed with SIGKILL mid-run: no chunk is left
#    running, here or on the nodes.
# Phases 1 to 6 are checked as 1 is, and their reports merged.
#
# Slurm's timeouts are cut so that a dead node is noticed in seconds:
# SlurmdTimeout=4, MessageTimeout=2, KillWait=1, InactiveLimit=0, cred_expire=5
# (which also delays the start of a requeued job), sched_interval=2 (a
# requeued job waits for the scheduler's next pass),
# SlurmctldTimeout=5, TCPTimeout=2.
# MEASURE=1 also times the array job on one node; CORPUS sets the number of
# documents (default 320).  Status 77 (skipped) when the process may not
# make namespaces.
set -euo pipefail
wm=$(realpath "$1") wmcgen=$(realpath "$2") slow=$(realpath "$3") contrib=$(realpath "$4")
work=$(realpath -m "$5") fail_read=$(realpath "$6")
here=$(cd "$(dirname "$0")" && pwd)
if [ "$(id -u)" -ne 0 ] || ! unshare --net --uts true 2>/dev/null; then
  echo "namespace_cluster: needs root and network namespaces; skipped" >&2
  exit 77
fi
for tool in slurmctld slurmd scontrol sbatch squeue sinfo munged mungekey sshd ssh ssh-keygen \
  parallel ip nsenter; do
  command -v "$tool" >/dev/null || {
    echo "namespace_cluster: $tool is missing (scripts/install-deps installs it)" >&2
    exit 1
  }
done
export PATH=$PATH:/usr/sbin

rm -rf "$work"
mkdir -p "$work"
# Sockets want a short path.
s=$(mktemp -d /tmp/wmcluster.XXXXXX)
pids=()      # every process started here, ended by PID at the end
declare -A holder=()
net=10.213.0

# Every process in the network namespace of `pid`, itself included.
in_namespace() {
  local want p
  want=$(readlink "/proc/$1/ns/net") || return 0
  for p in /proc/[0-9]*; do
    [ "$(readlink "$p/ns/net" 2>/dev/null)" = "$want" ] && echo "${p#/proc/}"
  done
  return 0
}
kill_namespace() {
  local p
  for p in $(in_namespace "$1"); do kill -KILL "$p" 2>/dev/null || true; done
}
mounted=
cleanup() {
  local name p
  [ -z "$mounted" ] || umount "$mounted" || true
  for name in "${!holder[@]}"; do kill_namespace "${holder[$name]}"; done
  for p in "${pids[@]}"; do kill -KILL "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  if [ "${KEEP:-0}" = 1 ]; then echo "kept $s" >&2; else rm -rf "$s"; fi
}
trap cleanup EXIT
trap 'exit 1' INT TERM

# Runs a command in the network and host name of node $1.
on() {
  local name=$1
  shift
  nsenter -t "${holder[$name]}" -n -u -- "$@"
}
# Waits up to $1 seconds for the command after it to succeed.
await() {
  local seconds=$1 i
  shift
  for ((i = 0; i < seconds * 10; i++)); do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  echo "namespace_cluster: gave up after ${seconds}s waiting for: $*" >&2
  tail -n 5 "$s"/*.log >&2 || true
  return 1
}

namespace_ready() {
  [ "$(readlink "/proc/${holder[$1]}/ns/net")" != "$(readlink /proc/$$/ns/net)" ] &&
    [ "$(on "$1" hostname)" = "$1" ]
}
# A namespace held by a sleeping process; $1 its host name.
make_namespace() {
  unshare --net --uts --fork --kill-child sh -c "hostname $1; exec sleep 900" &
  holder[$1]=$!
  pids+=($!)
  await 5 namespace_ready "$1"
  on "$1" ip link set lo up
}
# Node $1 at address $2, cabled to the switch.
attach() {
  on sw ip link add "p-$1" type veth peer name eth0 netns "${holder[$1]}"
  on sw ip link set "p-$1" master br0 up
  on "$1" ip addr add "$2/24" dev eth0
  on "$1" ip link set eth0 up
}

make_namespace sw
on sw ip link add br0 type bridge
on sw ip link set br0 up
make_namespace ctl
attach ctl $net.1

# munge, for all of them: a socket is a file, reachable from every namespace.
mungekey -c -k "$s/munge.key"
munged -F --force --socket="$s/munge.sock" --key-file="$s/munge.key" \
  --pid-file="$s/munged.pid" --log-file="$s/munged.log" --seed-file="$s/munge.seed" \
  2>>"$s/munged.log" &
pids+=($!)
await 10 test -S "$s/munge.sock"

max_array=5
cat >"$s/slurm.conf" <<EOF
ClusterName=wmtest
SlurmctldHost=ctl($net.1)
SlurmctldPort=16817
SlurmdPort=16818
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$s/munge.sock,cred_expire=5
SlurmUser=root
SlurmdUser=root
StateSaveLocation=$s/state
SlurmdSpoolDir=$s/spool-%n
SlurmctldPidFile=$s/slurmctld.pid
SlurmdPidFile=$s/slurmd-%n.pid
SlurmctldLogFile=$s/slurmctld.log
SlurmdLogFile=$s/slurmd-%n.log
SlurmctldDebug=info
SlurmdDebug=info
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SwitchType=switch/none
MpiDefault=none
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
SchedulerType=sched/builtin
SchedulerParameters=sched_interval=2
AccountingStorageType=accounting_storage/none
JobAcctGatherType=jobacct_gather/none
JobCompType=jobcomp/none
SlurmdParameters=config_overrides
ReturnToService=2
JobRequeue=1
SlurmdTimeout=4
SlurmctldTimeout=5
MessageTimeout=2
TCPTimeout=2
KillWait=1
InactiveLimit=0
MinJobAge=600
# Fewer array tasks than chunks: the recipe submits several arrays.
MaxArraySize=$max_array
NodeName=n1 NodeAddr=$net.2 CPUs=4 RealMemory=1000 State=UNKNOWN
NodeName=n2 NodeAddr=$net.3 CPUs=4 RealMemory=1000 State=UNKNOWN
PartitionName=test Nodes=n1,n2 Default=YES MaxTime=INFINITE State=UP
EOF
mkdir -p "$s/state" "$s/spool-n1" "$s/spool-n2"
export SLURM_CONF=$s/slurm.conf

# ssh: one host key for both nodes, one client key, nothing else accepted.
ssh-keygen -q -t ed25519 -N '' -C wmcluster-host -f "$s/host_key"
ssh-keygen -q -t ed25519 -N '' -C wmcluster-client -f "$s/client_key"
echo "from=\"$net.0/24\" $(cat "$s/client_key.pub")" >"$s/authorized_keys"
chmod 600 "$s/authorized_keys"
for ip in $net.2 $net.3; do echo "$ip $(cut -d' ' -f1-2 "$s/host_key.pub")"; done >"$s/known_hosts"
cat >"$s/sshd_config" <<EOF
HostKey $s/host_key
AuthorizedKeysFile $s/authorized_keys
PasswordAuthentication no
KbdInteractiveAuthentication no
PermitRootLogin prohibit-password
UsePAM no
# The test's own key files lie under /tmp.
StrictModes no
EOF
cat >"$s/ssh_config" <<EOF
Host *
  User root
  IdentityFile $s/client_key
  IdentitiesOnly yes
  UserKnownHostsFile $s/known_hosts
  StrictHostKeyChecking yes
  BatchMode yes
  ConnectTimeout 3
  ServerAliveInterval 1
  ServerAliveCountMax 3
EOF
mkdir -p /run/sshd  # sshd's privilege separation directory

start_node() {
  local name=$1 ip=$2
  make_namespace "$name"
  attach "$name" "$ip"
  on "$name" /usr/sbin/sshd -D -f "$s/sshd_config" -o "ListenAddress=$ip" \
    -o "PidFile=$s/sshd-$name.pid" -E "$s/sshd-$name.log" &
  pids+=($!)
  on "$name" slurmd -D -N "$name" 2>>"$s/slurmd-$name.log" &
  pids+=($!)
}

on ctl slurmctld -D -i 2>>"$s/slurmctld.log" &
pids+=($!)
await 20 on ctl scontrol ping
start_node n1 $net.2
start_node n2 $net.3
nodes_idle() { [ "$(on ctl sinfo -h -N -t idle -o %N | sort -u | wc -l)" -eq "$1" ]; }
await 30 nodes_idle 2

"$here/make_corpus.sh" "$wmcgen" "$work" "${CORPUS:-320}"
nchunks=$(find "$work/chunks" -type f | wc -l)
(cd "$work/in" && "$wm" text --files-from "$work/all.list" -0 --output-dir "$work/ref" \
  --not-wordmarc-ok -j 2 2>/dev/null)
# The outputs, the temporaries and the reports of a run (OUT REPORTS); and
# the reports merged: every input once, with its last status.
check() {
  python3 "$here/check_cluster_run.py" "$work/all.list" "$work/ref" "$@"
  "$wm" report "$2"/*.jsonl --files-from "$work/all.list" -0 --latest "$s/latest.jsonl" \
    >"$s/counts" || { cat "$s/counts" >&2; return 1; }
  [ "$(wc -l <"$s/latest.jsonl")" -eq "$(tr -cd '\0' <"$work/all.list" | wc -c)" ] ||
    { echo "namespace_cluster: the merged report of $2 is not one line per input" >&2; return 1; }
}

# The tool as the nodes run it: the first run of chunk 0003 of a tree
# converts half of it, then hangs writing a file, so that its host can be
# killed with the task part-way through.
victim=$work/chunks/chunk.0003
# The input of the victim whose read never returns in phase 7, and the one
# of another chunk that crashes the tool whenever it is read.
blocked=$(head -zn 1 "$victim" | tr -d '\0')
crashing=$work/chunks/chunk.0005
crasher=$(sed -zn 5p "$crashing" | tr -d '\0')
cat >"$s/wordmarc" <<EOF
#!/usr/bin/env bash
args=("\$@")
# In the tree "block", every run but the victim's meets the crashing input
# (the chunk runner converts the inputs in hand at a crash by runs of
# their own, through lists of its own).
for ((o = 0; o < \${#args[@]}; o++)); do
  [ "\${args[o]}" = --output-dir ] && [ "\$(basename "\${args[o+1]}")" = block-out ] || continue
  for ((f = 0; f < \${#args[@]}; f++)); do
    [ "\${args[f]}" = --files-from ] && [ "\${args[f+1]}" = "$victim" ] && break
  done
  [ "\$f" -lt \${#args[@]} ] ||
    exec env LD_PRELOAD=$fail_read WORDMARC_CRASH_READ_OF=${crasher#.} "$wm" "\$@"
done
for ((i = 0; i < \${#args[@]}; i++)); do
  [ "\${args[i]}" = --files-from ] && [ "\${args[i+1]}" = "$victim" ] || continue
  # The tree, named by the output directory: the environment stays behind
  # on the far side of ssh.
  for ((o = 0; o < \${#args[@]}; o++)); do
    [ "\${args[o]}" = --output-dir ] && TREE=\$(basename "\${args[o+1]}" -out)
  done
  # A read of one input that never returns, in the tree "block".
  [ "\$TREE" = block ] &&
    exec env LD_PRELOAD=$fail_read WORDMARC_BLOCK_READ_OF=${blocked#.} "$wm" "\$@"
  if [ -e "$s/stop-\$TREE" ] && mkdir "$s/stopped-\$TREE" 2>/dev/null; then
    # Stops itself (with the chunk's lock held) once half is done; when
    # resumed, does the rest.
    head -z -n 20 "$victim" >"$s/half-\$TREE"
    args[i+1]=$s/half-\$TREE
    "$wm" "\${args[@]}"
    echo \$\$ >"$s/stopped-\$TREE/pid"
    kill -STOP \$\$
    exec "$wm" "\$@"
  fi
  [ -e "$s/hang-\$TREE" ] || continue
  mkdir "$s/hung-\$TREE" 2>/dev/null || continue
  head -z -n 20 "$victim" >"$s/half-\$TREE"
  tail -z -n +21 "$victim" >"$s/rest-\$TREE"
  args[i+1]=$s/half-\$TREE
  "$wm" "\${args[@]}"
  args[i+1]=$s/rest-\$TREE
  exec "$wm" "\${args[@]}" --filter "$slow"
done
exec "$wm" "\$@"
EOF
chmod +x "$s/wordmarc"

# Submits the array jobs for tree $1 (more chunks than MaxArraySize allows
# in one array: wordmarc-submit makes several) and records their IDs.
slurm_run() {
  local tree=$1
  shift
  (cd "$work/in" && on ctl env WORDMARC="$s/wordmarc" WORDMARC_LOCK_WAIT=3 \
    "$contrib/wordmarc-submit" "$work/chunks" "$work/$tree-out" "$work/$tree-reports" \
    -c 2 --chdir "$work/in" -o "$s/job-%A_%a.out" "$@") >"$s/job-$tree"
  [ "$(wc -l <"$s/job-$tree")" -gt 1 ] ||
    { echo "namespace_cluster: $nchunks chunks went in one array" >&2; return 1; }
}
jobs_of() { paste -sd, "$s/job-$1"; }
slurm_done() { [ -z "$(on ctl squeue -h -j "$(jobs_of "$1")" -o %i)" ]; }
# Waits up to $2 seconds for the jobs of tree $1 to leave the queue; when
# they do not, shows what holds them there (state and reason of each task).
await_slurm() {
  await "$2" slurm_done "$1" && return 0
  on ctl squeue -h -j "$(jobs_of "$1")" -o "%i %T %r %N" >&2 || true
  return 1
}
all_completed() {
  local states
  states=$(while read -r job; do on ctl scontrol show job "$job"; done <"$s/job-$1" |
    grep -o 'JobState=[A-Z]*' | sort | uniq -c)
  [ "$(echo "$states" | wc -l)" -eq 1 ] && echo "$states" | grep -q "$nchunks JobState=COMPLETED" || {
    echo "namespace_cluster: the tasks of $1 ended as: $states" >&2
    return 1
  }
}
# The node that ran the writer named last for chunk $1 of tree $2.
writer_host() { tail -1 "$work/$2-reports/$(basename "$1").writers" | sed 's/-[0-9]*$//'; }

echo "1. Slurm, two nodes"
t0=$EPOCHREALTIME
slurm_run slurm1
await_slurm slurm1 120
echo "   $nchunks tasks in $(awk -v a="$t0" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.1f", b - a }') s"
all_completed slurm1
check "$work/slurm1-out" "$work/slurm1-reports"

if [ "${MEASURE:-0}" = 1 ]; then
  t0=$EPOCHREALTIME
  slurm_run slurm-one -w n1
  await_slurm slurm-one 300
  echo "   one node: $nchunks tasks in $(awk -v a="$t0" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.1f", b - a }') s"
fi

# The trees of 2 and 3 start with an older output ("stale") of every input, as after
# the inputs changed: outputs replaced go through named temporary files
# (a new one has no name), which a killed node leaves behind.
stale_outputs() {
  (cd "$work/ref" && find . -type d -exec mkdir -p "$work/$1-out/{}" \; &&
    find . -type f -exec sh -c 'echo stale >"$1/$2" && touch -d @1 "$1/$2"' - "$work/$1-out" {} \;)
}

echo "2. Slurm, the node of a task killed part-way"
stale_outputs slurm2
touch "$s/hang-slurm2"
slurm_run slurm2
await 60 test -s "$s/rest-slurm2"
await 20 sh -c "find '$work/slurm2-out' -name '.wordmarc-*' | grep -q ."
dead=$(writer_host "$victim" slurm2)
t_kill=$EPOCHREALTIME
kill_namespace "${holder[$dead]}"
unset "holder[$dead]"
again() { [ "$(wc -l <"$work/slurm2-reports/chunk.0003.writers")" -ge 2 ]; }
await 90 again
echo "   $dead killed; chunk.0003 running again on $(writer_host "$victim" slurm2) after" \
  "$(awk -v a="$t_kill" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.1f", b - a }') s"
await_slurm slurm2 120
all_completed slurm2
check "$work/slurm2-out" "$work/slurm2-reports"

echo "3. GNU parallel over ssh, a host killed part-way"
start_node "$dead" "$([ "$dead" = n1 ] && echo $net.2 || echo $net.3)"
await 30 on ctl ssh -F "$s/ssh_config" $net.2 true
await 30 on ctl ssh -F "$s/ssh_config" $net.3 true
stale_outputs par
touch "$s/hang-par"
on ctl env WORDMARC="$s/wordmarc" bash -c 'cd "$1" && exec "${@:2}"' - "$work/in" \
  "$contrib/wordmarc-parallel" "$work/chunks" "$work/par-out" "$work/par-reports" \
  --will-cite --ssh "ssh -F $s/ssh_config" -S "1/$net.2,1/$net.3" \
  >"$s/parallel.out" 2>&1 &
par=$!
pids+=($par)
await 60 test -s "$s/rest-par"
await 20 sh -c "find '$work/par-out' -name '.wordmarc-*' | grep -q ."
dead=$(writer_host "$victim" par)
t_kill=$EPOCHREALTIME
kill_namespace "${holder[$dead]}"
unset "holder[$dead]"
status=0
timeout 120 tail --pid="$par" -f /dev/null || status=$?
wait "$par" || status=$?
echo "   $dead killed; parallel ended with status $status" \
  "$(awk -v a="$t_kill" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.1f", b - a }') s later"
[ "$status" -eq 0 ] || { cat "$s/parallel.out" >&2; exit 1; }
check "$work/par-out" "$work/par-reports"

restart_dead() {
  start_node "$dead" "$([ "$dead" = n1 ] && echo $net.2 || echo $net.3)"
  await 30 nodes_idle 2
}
signal_namespace() {
  local p
  for p in $(in_namespace "$2"); do kill "-$1" "$p" 2>/dev/null || true; done
}
# No input of chunk 0003 of tree $1 converted twice, and no line "failed".
once_each() {
  python3 - "$work/$1-reports/chunk.0003.jsonl" <<'PY'
import collections, json, sys
lines = [json.loads(l) for l in open(sys.argv[1], "rb")]
converted = collections.Counter(e["input"] for e in lines if e["status"] == "converted")
twice = [n for n, c in converted.items() if c > 1]
failed = [e for e in lines if e["status"] == "failed"]
if twice or failed or not converted:
    sys.exit(f"namespace_cluster: converted twice {twice[:3]}, failed {failed[:1]}, "
             f"{len(converted)} converted")
PY
}

echo "4. Slurm, a node stalled past its task's requeue and resumed during the retry"
restart_dead
touch "$s/stop-stall"
slurm_run stall
await 60 test -s "$s/stopped-stall/pid"
stalled=$(writer_host "$victim" stall)
# Every other task ends first.  A node stopped while its slurmd is still
# starting or finishing some other task sends, once resumed, a stale
# launch failure for it, and the controller holds that task, long done,
# in the queue for good ("launch failed requeued held").
victim_alone() {
  # chunk.0003 is task 3 of the first array.
  [ "$(on ctl squeue -h -j "$(jobs_of stall)" -o %i)" = "$(head -1 "$s/job-stall")_3" ]
}
await 60 victim_alone
# The whole node stops, its slurmd too, as in a network cut on a hard mount.
signal_namespace STOP "${holder[$stalled]}"
# The retry runs elsewhere, finds the chunk locked, and goes back in the queue.
await 60 sh -c "grep -l 'chunk.0003: another attempt still runs' '$s'/job-*.out"
signal_namespace CONT "${holder[$stalled]}"
await_slurm stall 180
all_completed stall
check "$work/stall-out" "$work/stall-reports"
once_each stall
echo "   the stalled attempt on $stalled resumed; the retry waited for its lock"

echo "5. Slurm, a full output disk, then room again"
await 30 nodes_idle 2
mkdir -p "$work/full-out"
mount -t tmpfs -o size=256k tmpfs "$work/full-out"
mounted=$work/full-out
slurm_run full
await_slurm full 120
states=$(while read -r job; do on ctl scontrol show job "$job"; done <"$s/job-full" |
  grep -o 'JobState=[A-Z]*' | sort | uniq -c)
echo "$states" | grep -q FAILED ||
  { echo "namespace_cluster: on a full disk the tasks ended as: $states" >&2; exit 1; }
mount -o remount,size=64m "$work/full-out"
slurm_run full
await_slurm full 120
all_completed full
check "$work/full-out" "$work/full-reports"
echo "   $(echo "$states" | grep FAILED | awk '{ print $1 }') tasks failed on the full disk;" \
  "all completed with room"
umount "$work/full-out"
mounted=

echo "6. GNU parallel, both hosts unreachable for its first seconds"
# Longer than parallel's --retries take to fail on hosts that do not
# answer (3 tries of at most 3 s each, ssh's ConnectTimeout): a script
# that counts those tries as failures gives the chunks up; rounds 5 s
# apart outlast it.
for node in n1 n2; do on $node ip link set eth0 down; done
(sleep 12 && for node in n1 n2; do on $node ip link set eth0 up; done) &
pids+=($!)
status=0
on ctl env WORDMARC="$s/wordmarc" WORDMARC_PARALLEL_PAUSE=5 bash -c 'cd "$1" && exec "${@:2}"' - \
  "$work/in" "$contrib/wordmarc-parallel" "$work/chunks" "$work/down-out" "$work/down-reports" \
  --will-cite --ssh "ssh -F $s/ssh_config" -S "1/$net.2,1/$net.3" >"$s/parallel-down.out" 2>&1 ||
  status=$?
[ "$status" -eq 0 ] || { cat "$s/parallel-down.out" >&2; exit 1; }
check "$work/down-out" "$work/down-reports"
echo "   every chunk ran to its end"

echo "7. Slurm, an input whose read never returns, another that crashes the tool"
WORDMARC_TIMEOUT=2 slurm_run block
await_slurm block 120
all_completed block
grep -q "\"input\":\"$blocked\".*\"status\":\"failed\".*\"error\":\"[^\"]*: timed out\"" \
  "$work/block-reports/chunk.0003.jsonl" ||
  { echo "namespace_cluster: $blocked has no line \"timed out\"" >&2; exit 1; }
grep -q "\"input\":\"$crasher\".*\"status\":\"failed\".*\"error\":\"[^\"]*: crashed the converter (signal 11)\"" \
  "$work/block-reports/chunk.0005.jsonl" ||
  { echo "namespace_cluster: $crasher has no line \"crashed the converter\"" >&2; exit 1; }
[ -z "$(find "$work/block-out" -name '.wordmarc-*')" ] ||
  { echo "namespace_cluster: temporaries left by the blocked read or the crash" >&2; exit 1; }
"$wm" report "$work/block-reports"/*.jsonl --files-from "$work/all.list" -0 >"$s/counts" || true
grep -qx "failed: 2" "$s/counts" && grep -qx "  timed out: 1" "$s/counts" &&
  grep -qx "  crashed the converter (signal 11): 1" "$s/counts" &&
  grep -qx "missing from the list: 0" "$s/counts" || { cat "$s/counts" >&2; exit 1; }
echo "   $blocked failed as timed out, $crasher as crashing the tool; every task completed"

echo "8. GNU parallel over ssh killed outright (SIGKILL) while its chunks convert"
# The slow filter holds every chunk on its first document.
on ctl env WORDMARC="$s/wordmarc" bash -c 'cd "$1" && exec "${@:2}"' - "$work/in" \
  "$contrib/wordmarc-parallel" "$work/chunks" "$work/sigkill-out" "$work/sigkill-reports" \
  --will-cite --ssh "ssh -F $s/ssh_config" -S "1/$net.2,1/$net.3" -- --filter "$slow" \
  >"$s/parallel-sigkill.out" 2>&1 &
pids+=($!)
remote_tools() { [ "$(pgrep -f -- "--output-dir $work/sigkill-out" | wc -l)" -ge "$1" ]; }
await 30 remote_tools 2
killed=$(pgrep -f -- "--joblog $work/sigkill-reports/parallel.log")
[ -n "$killed" ] || { echo "namespace_cluster: no parallel process to kill" >&2; exit 1; }
t_kill=$EPOCHREALTIME
kill -KILL $killed
none_left() { ! pgrep -f -- "$work/sigkill-" >/dev/null; }
await 40 none_left ||
  { echo "namespace_cluster: left running after parallel was killed:" >&2
    pgrep -a -f -- "$work/sigkill-" >&2; exit 1; }
echo "   no chunk left on the nodes" \
  "$(awk -v a="$t_kill" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.1f", b - a }') s after the kill"
rm -rf "$work"
