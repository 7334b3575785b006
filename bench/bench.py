#!/usr/bin/env python3
"""The FTP engine against curl and lftp, side by side, on one vsftpd on 127.0.0.1.

Started by bench/run, which builds the engine's client (kavo_bench) and the
benchmark's program (KavosFTP-bench: the program's windows, watched) and
passes them with --client and --program. The program runs two scenarios
under the offscreen platform: gui-download-big, its command-line download,
and gui-download-tree, the user's drag of a remote tree folder onto the local
list after the login window's Connect; it ends once that step has returned.
For each scenario the clients run in turn (ours, curl, lftp,
ours, curl, lftp, ...) after a warm-up; every run is a whole process, timed
from its start to its exit, with its CPU time and peak resident memory taken
from the kernel (wait4). Every file is compared with its source after every
run. The output ends with one line per scenario and peer:

    RATIO <scenario> <peer> <peer/ours> <ours peak RSS KiB> <peer peak RSS KiB>

A ratio above 1 means that ours is faster. Each windowed download is set
against its headless one (download-big, download-tree) three ways, each
timed by the program except the whole process: the whole process; its
start-up step (log-in with the listings that fill the windows, and the
download: the program without its start and its 300 ms start timer); and the
download alone (from SIZE to the end of the get; for the folder, from the
drop to the end of its run), the part the headless run's whole process also
contains. The program's longest event-loop stall (the longest wait of a
10 ms timer during the step) is given in ms:

    WINDOWED <gui scenario> <windowed / headless> <step / headless> <download / headless>
    STALL <gui scenario> <longest over the runs> <median over the runs>

Exit status: 0 when every transfer succeeded and every file arrived whole,
1 otherwise.
"""

import argparse
import filecmp
import os
import pwd
import shutil
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import time

KiB = 1 << 10
MiB = 1 << 20

# Sizes, counts and pairs of the full run and of the smoke run.
FULL = dict(big=256 * MiB, small=1 * MiB, many=100, many_size=10 * KiB, tree=1000, tree_folders=50, pairs=7,
            warmups=1, quiet_wait=90)
SMOKE = dict(big=3 * MiB + 123, small=64 * KiB, many=5, many_size=10 * KiB, tree=12, tree_folders=3, pairs=1,
             warmups=0, quiet_wait=0)

SCENARIOS = ("download-big", "upload-big", "download-small", "download-many", "gui-download-big",
             "download-big-tls", "upload-big-tls", "download-tree", "gui-download-tree")
PEERS = ("curl", "lftp")
CLIENTS = ("ours",) + PEERS

# The many-files scenario waits for the sockets of earlier runs to leave
# TIME_WAIT, up to quiet_wait seconds, or its figures drift.
FEW_TIME_WAIT = 50

VSFTPD = "/usr/sbin/vsftpd"
TIME = "/usr/bin/time"


class Failure(Exception):
    pass


def say(text=""):
    print(text, flush=True)


def write_random(path, size):
    with open(path, "wb") as f:
        left = size
        while left > 0:
            n = min(left, 4 * MiB)
            f.write(os.urandom(n))
            left -= n
    os.chmod(path, 0o644)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def process_tree(root):
    """The process and all below it, found through /proc."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                text = f.read()
        except OSError:
            continue
        fields = text[text.rfind(")") + 2:].split()
        if len(fields) > 1:
            children.setdefault(int(fields[1]), []).append(int(entry))
    tree = [root]
    for pid in tree:
        tree.extend(children.get(pid, []))
    return tree


def make_certificates(work):
    """A test authority and a certificate it issued for 127.0.0.1, made with
    the openssl tool; returns the authority's file, the certificate's and its key's."""
    ca, ca_key = os.path.join(work, "authority.pem"), os.path.join(work, "authority.key")
    cert, key, request = (os.path.join(work, name) for name in ("server.pem", "server.key", "server.csr"))
    extensions = os.path.join(work, "server.ext")
    with open(extensions, "w") as f:
        f.write("subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n")
    ec = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes"]
    for command in (
            ["req", "-x509"] + ec + ["-keyout", ca_key, "-out", ca, "-days", "2", "-subj", "/CN=Kavo Bench Authority",
                                     "-addext", "basicConstraints=critical,CA:TRUE",
                                     "-addext", "keyUsage=critical,keyCertSign"],
            ["req"] + ec + ["-keyout", key, "-out", request, "-subj", "/CN=127.0.0.1"],
            ["x509", "-req", "-in", request, "-CA", ca, "-CAkey", ca_key, "-CAcreateserial", "-days", "2",
             "-extfile", extensions, "-out", cert]):
        result = subprocess.run(["openssl"] + command, capture_output=True, text=True)
        if result.returncode != 0:
            raise Failure(f"openssl {command[0]} failed: {result.stderr.strip()}")
    return ca, cert, key


class Vsftpd:
    """vsftpd on 127.0.0.1, anonymous, in the foreground. Its root (read-only,
    as vsftpd demands) holds the test files; upload/ belongs to the server's
    account and takes the uploads. Given a certificate and key, it requires
    TLS of the log-in and of every data connection (which must resume the
    control connection's session, its default). Several may share one folder."""

    def __init__(self, work, name="vsftpd", tls=None):
        self.work, self.name, self.tls = work, name, tls
        self.root = os.path.join(work, "root")
        self.upload = os.path.join(self.root, "upload")
        empty = os.path.join(work, "empty")
        for folder in (self.root, self.upload, empty):
            os.makedirs(folder, exist_ok=True)
            os.chmod(folder, 0o755)
        try:
            account = pwd.getpwnam("ftp")
        except KeyError:
            raise Failure('vsftpd: there is no "ftp" account (the vsftpd package creates it)')
        os.chown(self.upload, account.pw_uid, account.pw_gid)
        self.empty = empty
        self.process = None
        self.port = 0

    def start(self):
        if not os.access(VSFTPD, os.X_OK):
            raise Failure(f"{VSFTPD} is missing (scripts/install-deps installs it)")
        for _ in range(3):
            self.port = free_port()
            config = os.path.join(self.work, f"{self.name}.conf")
            with open(config, "w") as f:
                f.write(
                    "listen=YES\nlisten_ipv6=NO\nlisten_address=127.0.0.1\n"
                    f"listen_port={self.port}\nbackground=NO\n"
                    "anonymous_enable=YES\nlocal_enable=NO\nno_anon_password=YES\n"
                    f"anon_root={self.root}\n"
                    "write_enable=YES\nanon_upload_enable=YES\nanon_other_write_enable=YES\nanon_umask=022\n"
                    "port_enable=YES\nconnect_from_port_20=NO\nseccomp_sandbox=NO\n"
                    f"secure_chroot_dir={self.empty}\n"
                    "use_sendfile=YES\nxferlog_enable=NO\n")
                if self.tls:
                    # Its default ciphers are too old for OpenSSL 3.
                    f.write("ssl_enable=YES\nallow_anon_ssl=YES\nforce_anon_logins_ssl=YES\n"
                            "force_anon_data_ssl=YES\nssl_ciphers=HIGH\n"
                            f"rsa_cert_file={self.tls[0]}\nrsa_private_key_file={self.tls[1]}\n")
            log_path = os.path.join(self.work, f"{self.name}.log")
            # vsftpd writes its start-up errors to standard input: all three go to the log.
            log = os.open(log_path, os.O_RDWR | os.O_CREAT | os.O_TRUNC, 0o600)
            self.process = subprocess.Popen([VSFTPD, config], stdin=log, stdout=log, stderr=log,
                                            start_new_session=True)
            os.close(log)
            if self.await_welcome():
                return
            self.stop()
            with open(log_path, errors="replace") as f:
                text = f.read().strip()
            if "could not bind" not in text and "in use" not in text:
                raise Failure(f"vsftpd did not start on 127.0.0.1:{self.port}: {text or 'no output'}")
        raise Failure("vsftpd found no free port")

    def await_welcome(self):
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline and self.process.poll() is None:
            try:
                with socket.create_connection(("127.0.0.1", self.port), timeout=2) as s:
                    return s.makefile("rb").readline().startswith(b"220")
            except OSError:
                time.sleep(0.02)
        return False

    def stop(self):
        if not self.process:
            return
        if self.process.poll() is None:
            for pid in process_tree(self.process.pid):
                try:
                    os.kill(pid, signal.SIGTERM)
                except ProcessLookupError:
                    pass
            try:
                self.process.wait(5)
            except subprocess.TimeoutExpired:
                os.kill(self.process.pid, signal.SIGKILL)
                self.process.wait(5)
        self.process = None


class Run:
    def __init__(self, wall, cpu, rss, output):
        self.wall, self.cpu, self.rss, self.output = wall, cpu, rss, output


def run_once(command, work):
    """Runs a client to its end; returns its wall time, CPU time, peak RSS and output.

    The client is started by GNU time, whose own resident size is small: a
    process's peak RSS includes that of the process it was forked from (the
    kernel keeps the larger at exec), and Python's is larger than a client's."""
    rss_file = os.path.join(work, "rss")
    with tempfile.TemporaryFile(dir=work) as output, tempfile.TemporaryFile(dir=work) as errors:
        start = time.perf_counter()
        process = subprocess.Popen([TIME, "-f", "%M", "-o", rss_file] + command, stdin=subprocess.DEVNULL,
                                   stdout=output, stderr=errors)
        _, status, usage = os.wait4(process.pid, 0)
        wall = time.perf_counter() - start
        process.returncode = os.waitstatus_to_exitcode(status)
        if process.returncode != 0:
            errors.seek(0)
            text = errors.read().decode(errors="replace").strip()
            raise Failure(f"exit status {process.returncode}: {text or 'no message'}")
        output.seek(0)
        text = output.read().decode(errors="replace")
    with open(rss_file) as f:
        rss = int(f.read().split()[-1])
    # The CPU time of time itself, a millisecond or less, is counted for both clients.
    return Run(wall, usage.ru_utime + usage.ru_stime, rss, text)


def time_wait_count():
    try:
        out = subprocess.run(["ss", "-tanH", "state", "time-wait"], capture_output=True, text=True, check=True)
    except (OSError, subprocess.CalledProcessError):
        return 0
    return len(out.stdout.splitlines())


def wait_for_quiet_sockets(limit_s):
    deadline = time.monotonic() + limit_s
    count = time_wait_count()
    if count > FEW_TIME_WAIT and limit_s > 0:
        say(f"  waiting for {count} sockets to leave TIME_WAIT ...")
    while count > FEW_TIME_WAIT and time.monotonic() < deadline:
        time.sleep(1)
        count = time_wait_count()
    if count > FEW_TIME_WAIT and limit_s > 0:
        say(f"  going on with {count} sockets in TIME_WAIT")


def same_file(path, source):
    if not os.path.exists(path):
        return f"{path} is missing"
    if not filecmp.cmp(path, source, shallow=False):
        return f"{path} differs from {source}"
    return None


class Scenario:
    """One transfer pattern: its files, the two clients' commands, and the
    checks that each run moved every byte."""

    def __init__(self, name, title, total_bytes, prepare, commands, check, clients=CLIENTS):
        self.name, self.title, self.total_bytes = name, title, total_bytes
        self.prepare, self.commands, self.check = prepare, commands, check
        # Ours first; a peer that cannot do what the scenario asks is left out.
        self.clients = clients


def remove(path):
    if os.path.isdir(path):
        shutil.rmtree(path)
    elif os.path.exists(path):
        os.remove(path)


def build_scenarios(sizes, server, tls_server, authority, client, program, getter, work):
    url = f"ftp://127.0.0.1:{server.port}"
    tls_url = f"ftp://127.0.0.1:{tls_server.port}"

    def curl(tls):
        # Plain: active mode like the others. TLS: passive mode, required,
        # trusting the test authority (its active mode over TLS hangs against vsftpd).
        if tls:
            return ["curl", "-s", "--ssl-reqd", "--cacert", authority]
        return ["curl", "-s", "--disable-eprt", "-P", "127.0.0.1"]

    def lftp(commands, tls=False):
        # Plain: active mode like the others, and no TLS (it would first ask for
        # it, a round trip the others do not make). TLS: passive mode, TLS
        # required for the anonymous log-in and the data, trusting the test
        # authority. A failed command fails the run; the commands run in turn in one session.
        if tls:
            settings = ("set ftp:passive-mode on; set ftp:ssl-force true; set ftp:ssl-allow-anonymous true; "
                        f"set ftp:ssl-protect-data true; set ssl:ca-file {authority}; ")
        else:
            settings = "set ftp:passive-mode off; set ftp:ssl-allow no; "
        return ["lftp", "-c", settings + "set cmd:fail-exit yes; " + f"open {tls_url if tls else url}; " +
                "; ".join(commands)]

    def ours(tls, arguments):
        # TLS: passive mode, TLS required, trusting the test authority.
        if tls:
            return ["env", f"SSL_CERT_FILE={authority}", client, "--passive", "--tls", "127.0.0.1",
                    str(tls_server.port)] + arguments
        return [client, "127.0.0.1", str(server.port)] + arguments
    out = os.path.join(work, "out")
    os.makedirs(out, exist_ok=True)
    scenarios = []

    def human(size):
        return f"{size // MiB} MiB" if size % MiB == 0 else f"{size // KiB} KiB" if size % KiB == 0 else f"{size} B"

    home = os.path.join(work, "home")
    os.makedirs(home, exist_ok=True)

    def windowed(remote, local, folder=False):
        # Its own home: the program's profile file must not touch the user's.
        # A folder is dragged onto the local list, into the local folder.
        return ["env", "QT_QPA_PLATFORM=offscreen", f"HOME={home}", f"XDG_CONFIG_HOME={home}", program] + \
            (["--tree"] if folder else []) + [f"ftp://anonymous:bench@127.0.0.1:{server.port}/{remote}", local]

    def download(name, title, remote_names, tls=False):
        total = sum(os.path.getsize(os.path.join(server.root, r)) for r in remote_names)

        def files(who):
            folder = os.path.join(out, f"{name}-{who}")
            return folder, [(os.path.join(server.root, r), os.path.join(folder, os.path.basename(r)))
                            for r in remote_names]

        def prepare(who):
            folder, _ = files(who)
            remove(folder)
            os.makedirs(folder)

        def commands(who):
            folder, pairs = files(who)
            if who == "ours" and name.startswith("gui-"):
                return windowed(remote_names[0], pairs[0][1])
            if who == "ours":
                args = ["get"]
                for remote, (_, local) in zip(remote_names, pairs):
                    args += [remote, local]
                return ours(tls, args)
            if who == "lftp":
                return lftp([f"get {r} -o {local}" for r, (_, local) in zip(remote_names, pairs)], tls)
            if len(remote_names) == 1:
                return curl(tls) + [f"{tls_url if tls else url}/{remote_names[0]}", "-o", pairs[0][1]]
            # One session for all files: a URL pattern for the numbered names.
            first = remote_names[0]
            stem = os.path.dirname(first)
            digits = len(os.path.basename(first)) - len("f.bin")
            return curl(tls) + [f"{url}/{stem}/f[{'1'.zfill(digits)}-{len(remote_names):0{digits}d}].bin",
                           "-o", os.path.join(folder, "f#1.bin")]

        def check(who):
            for source, destination in files(who)[1]:
                problem = same_file(destination, source)
                if problem:
                    return problem
            return None

        scenarios.append(Scenario(name, title, total, prepare, commands, check))

    def upload(name, title, source, tls=False):
        remote = os.path.join(server.upload, os.path.basename(source))

        def prepare(who):
            remove(remote)

        def commands(who):
            if who == "ours":
                return ours(tls, ["put", source, "upload/" + os.path.basename(source)])
            if who == "lftp":
                return lftp([f"put {source} -o upload/{os.path.basename(source)}"], tls)
            return curl(tls) + ["-T", source, f"{tls_url if tls else url}/upload/{os.path.basename(source)}"]

        def check(who):
            return same_file(remote, source)

        scenarios.append(Scenario(name, title, os.path.getsize(source), prepare, commands, check))

    def tree(name, title, folder):
        # A folder's whole tree, one session: kavo-get -r, or the program's drag
        # of the folder (into a folder of its name below the target), against
        # lftp's mirror (one connection, active mode); curl cannot recurse.
        source = os.path.join(server.root, folder)
        sources = [os.path.join(top, f) for top, _, names in os.walk(source) for f in names]
        dragged = name.startswith("gui-")

        def target(who):
            return os.path.join(out, f"{name}-{who}")

        def prepare(who):
            remove(target(who))
            if who == "lftp" or dragged:
                os.makedirs(target(who))

        def commands(who):
            if who == "ours" and dragged:
                return windowed(f"{folder}/", target(who), folder=True)
            if who == "ours":
                return [getter, "-r", f"ftp://anonymous:bench@127.0.0.1:{server.port}/{folder}/", target(who)]
            return lftp([f"mirror --parallel=1 {folder} {target(who)}"])

        def check(who):
            arrived = os.path.join(target(who), folder) if who == "ours" and dragged else target(who)
            for path in sources:
                problem = same_file(os.path.join(arrived, os.path.relpath(path, source)), path)
                if problem:
                    return problem
            return None

        total = sum(os.path.getsize(path) for path in sources)
        scenarios.append(Scenario(name, title, total, prepare, commands, check, ("ours", "lftp")))

    say("Creating the test files ...")
    write_random(os.path.join(server.root, "big.bin"), sizes["big"])
    write_random(os.path.join(server.root, "small.bin"), sizes["small"])
    os.makedirs(os.path.join(server.root, "many"), mode=0o755)
    digits = len(str(sizes["many"]))
    many = [f"many/f{i:0{digits}d}.bin" for i in range(1, sizes["many"] + 1)]
    for name in many:
        write_random(os.path.join(server.root, name), sizes["many_size"])
    for i in range(sizes["tree"]):
        folder = os.path.join(server.root, "tree", f"d{i % sizes['tree_folders']:02d}")
        os.makedirs(folder, mode=0o755, exist_ok=True)
        write_random(os.path.join(folder, f"f{i:04d}.bin"), sizes["many_size"])
    local_big = os.path.join(work, "upload-source.bin")
    write_random(local_big, sizes["big"])

    download("download-big", f"download of {human(sizes['big'])} into a new file", ["big.bin"])
    upload("upload-big", f"upload of {human(sizes['big'])}", local_big)
    download("download-small", f"download of {human(sizes['small'])}, one session", ["small.bin"])
    download("download-many", f"{sizes['many']} files of {human(sizes['many_size'])} in one session", many)
    download("gui-download-big", f"download of {human(sizes['big'])} by the program, windowed", ["big.bin"])
    download("download-big-tls", f"download of {human(sizes['big'])} into a new file, explicit TLS, passive",
             ["big.bin"], tls=True)
    upload("upload-big-tls", f"upload of {human(sizes['big'])}, explicit TLS, passive", local_big, tls=True)
    tree("download-tree", f"a folder of {sizes['tree']} files of {human(sizes['many_size'])} in "
         f"{sizes['tree_folders']} folders, one session", "tree")
    tree("gui-download-tree", "the same folder dragged in the program, windowed", "tree")
    return scenarios


def measure(scenario, sizes, work):
    """Warm-ups, then pairs of runs; every run checked. Returns the runs of each client."""
    runs = {who: [] for who in scenario.clients}
    if scenario.name in ("download-many", "download-tree", "gui-download-tree"):
        wait_for_quiet_sockets(sizes["quiet_wait"])
    for index in range(sizes["warmups"] + sizes["pairs"]):
        for who in scenario.clients:
            scenario.prepare(who)
            os.sync()  # the last run's written data must not be flushed during this one
            try:
                run = run_once(scenario.commands(who), work)
            except Failure as e:
                raise Failure(f"{who}, {scenario.name}: {e}")
            problem = scenario.check(who)
            if problem:
                raise Failure(f"{who}, {scenario.name}: {problem}")
            if index >= sizes["warmups"]:
                runs[who].append(run)
    return runs


def report(results):
    say()
    say(f"{'scenario':<18}{'client':<7}{'median s':>10}{'MiB/s':>9}{'CPU s':>8}{'peak RSS KiB':>14}"
        f"{'peer/ours':>11}")
    lines = []
    for scenario, runs in results:
        medians = {}
        for who in scenario.clients:
            wall = statistics.median(r.wall for r in runs[who])
            cpu = statistics.median(r.cpu for r in runs[who])
            rss = max(r.rss for r in runs[who])
            medians[who] = (wall, rss)
            rate = scenario.total_bytes / MiB / wall if wall > 0 else float("inf")
            ratio = f"{wall / medians['ours'][0]:.2f}" if who != "ours" else ""
            say(f"{scenario.name if who == 'ours' else '':<18}{who:<7}{wall:>10.4f}{rate:>9.1f}{cpu:>8.3f}"
                f"{rss:>14}{ratio:>11}")
        for who in scenario.clients:
            say(f"{'':<18}  {who} runs: " + " ".join(f"{r.wall:.4f}" for r in runs[who]))
        for peer in scenario.clients[1:]:
            lines.append(f"RATIO {scenario.name} {peer} {medians[peer][0] / medians['ours'][0]:.3f} "
                         f"{medians['ours'][1]} {medians[peer][1]}")
    say()
    for line in lines + windowed_lines(results):
        say(line)


def printed_ms(run, word):
    """A figure that the benchmark's program printed."""
    for line in run.output.splitlines():
        if line.startswith(word + " "):
            return float(line.split()[1])
    raise Failure(f"the program printed no {word} line: {run.output.strip() or 'no output'}")


def windowed_lines(results):
    """The windowed download against the headless one, and the program's stalls."""
    medians = {scenario.name: statistics.median(r.wall for r in runs["ours"]) for scenario, runs in results}
    lines = []
    for scenario, runs in results:
        if not scenario.name.startswith("gui-"):
            continue
        headless = scenario.name[len("gui-"):]
        step = statistics.median(printed_ms(r, "STEP") for r in runs["ours"]) / 1000
        download = statistics.median(printed_ms(r, "DOWNLOAD") for r in runs["ours"]) / 1000
        if headless in medians:
            lines.append(f"WINDOWED {scenario.name} {medians[scenario.name] / medians[headless]:.3f} "
                         f"{step / medians[headless]:.3f} {download / medians[headless]:.3f}")
        stalls = [printed_ms(r, "STALL") for r in runs["ours"]]
        lines.append(f"STALL {scenario.name} {max(stalls):.1f} {statistics.median(stalls):.1f}")
    return lines


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--client", required=True, help="the engine's benchmark client (kavo_bench)")
    parser.add_argument("--program", required=True, help="the benchmark's program (KavosFTP-bench)")
    parser.add_argument("--getter", required=True, help="the headless folder download (kavo-get)")
    parser.add_argument("--smoke", action="store_true", help="tiny sizes, one pair, no warm-up")
    parser.add_argument("--only", action="append", choices=SCENARIOS,
                        help="run only this scenario (may be repeated)")
    parser.add_argument("--pairs", type=int, help="pairs of runs per scenario")
    parser.add_argument("--warmups", type=int, help="warm-up runs of each client per scenario")
    args = parser.parse_args()
    sizes = dict(SMOKE if args.smoke else FULL)
    for key in ("pairs", "warmups"):
        if getattr(args, key) is not None:
            sizes[key] = getattr(args, key)

    work = tempfile.mkdtemp(prefix="kavo-bench-")
    os.chmod(work, 0o755)
    server = Vsftpd(work)
    tls_server = None
    try:
        server.start()
        authority, certificate, key = make_certificates(work)
        # The same folders, with TLS required.
        tls_server = Vsftpd(work, "vsftpd-tls", (certificate, key))
        tls_server.start()
        say(f"vsftpd on 127.0.0.1:{server.port}, pid {server.process.pid}, and with TLS on "
            f"127.0.0.1:{tls_server.port}, pid {tls_server.process.pid}; "
            f"{sizes['pairs']} pairs after {sizes['warmups']} warm-up(s) per scenario")
        scenarios = build_scenarios(sizes, server, tls_server, authority, os.path.abspath(args.client),
                                    os.path.abspath(args.program), os.path.abspath(args.getter), work)
        results = []
        for scenario in scenarios:
            if args.only and scenario.name not in args.only:
                continue
            say(f"{scenario.name}: {scenario.title} ...")
            results.append((scenario, measure(scenario, sizes, work)))
        report(results)
        return 0
    except Failure as e:
        say(f"FAILED: {e}")
        return 1
    finally:
        server.stop()
        if tls_server:
            tls_server.stop()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
