// A desktop of its own with a real screen reader, for the page's screen-reader test: a
// private D-Bus session, an X display (Xvfb), a sound server whose only speaker is a null
// sink, the accessibility bus, and Orca, the GNOME desktop's screen reader, speaking through
// speech-dispatcher and eSpeak NG. The browsers are started on it (engines.mjs), and keys
// are typed as real X key events (xdotool), which Orca sees as a user's.
//
//   const desktop = await startDesktop();
//   const mark = desktop.mark(); await desktop.type("4\n"); await desktop.quiet();
//   await desktop.press("ctrl+l");
//   desktop.said(mark)  // what Orca said since the mark, one string an utterance
//   await desktop.stop();
import { execFileSync, spawn, spawnSync } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { firstLine } from "./waits.mjs";

const here = dirname(fileURLToPath(import.meta.url));

// What the desktop needs, and the Debian package that brings it.
const NEEDS = [["/usr/bin/orca", "orca"], ["/usr/lib/python3/dist-packages/pyatspi", "python3-pyatspi"],
  ["/usr/libexec/at-spi-bus-launcher", "at-spi2-core"], ["/usr/bin/speech-dispatcher", "speech-dispatcher"],
  ["/usr/lib/speech-dispatcher-modules/sd_espeak-ng", "speech-dispatcher-espeak-ng"],
  ["/usr/bin/pulseaudio", "pulseaudio"], ["/usr/bin/parec", "pulseaudio-utils"], ["/usr/bin/xdotool", "xdotool"],
  ["/usr/bin/Xvfb", "xvfb"], ["/usr/bin/dbus-daemon", "dbus"]];

// The packages missing, as a sentence, or null.
export function missing() {
  const packages = [...new Set(NEEDS.filter(([path]) => !existsSync(path)).map(([, p]) => p))];
  return packages.length === 0 ? null : `the screen reader's desktop lacks: apt-get install ${packages.join(" ")}`;
}

export const WIDTH = 1280;
export const HEIGHT = 900;

// Orca as a new user has it, but for its speech, at its fastest, so that a dialogue is
// heard in a minute or so.
const ORCA_SETTINGS = {
  general: {
    firstStart: false,
    voices: { default: { established: false, rate: 100 }, system: { established: false, rate: 100 },
              uppercase: { "average-pitch": 7.0, rate: 100 }, hyperlink: { established: false, rate: 100 } },
  },
  profiles: { default: { profile: ["Default", "default"] } },
  pronunciations: {},
  keybindings: {},
};

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Waits until `check()` is true, or fails after `ms` with `message()`.
export async function until(check, ms, message) {
  const end = Date.now() + ms;
  while (!(await check())) {
    if (Date.now() > end) throw new Error(typeof message === "function" ? message() : message);
    await pause(50);
  }
}

export async function startDesktop() {
  const lacking = missing();
  if (lacking) throw new Error(lacking);
  const folder = mkdtempSync(join(tmpdir(), "desktop-"));
  const children = [];
  const start = (command, args, env, options = {}) => {
    const child = spawn(command, args, { stdio: "ignore", env, detached: true, ...options });
    children.push(child);
    return child;
  };
  const desktop = { folder, width: WIDTH, height: HEIGHT, log: join(folder, "speech.jsonl"),
                    orca: execFileSync("/usr/bin/orca", ["--version"]).toString().trim() };
  // Each utterance so far: { time, said, key } (key: an echo of a key pressed).
  desktop.utterances = () => readFileSync(desktop.log, "utf8").split("\n").filter(Boolean).map((line) => {
    const { time, said } = JSON.parse(line);
    const found = said.match(/^SPEECH OUTPUT: '(.*)'( \{.*\})?$/s);
    return { time, said: found ? found[1] : said, key: Boolean(found?.[2]) };
  });
  desktop.mark = () => desktop.utterances().length;
  // What Orca said since `mark`, but the echoes of keys.
  desktop.said = (mark) => desktop.utterances().slice(mark).filter((u) => !u.key).map((u) => u.said);
  // Real key events: "\n" is Return, the rest typed as it stands.
  desktop.type = async (text) => {
    for (const part of text.split(/(\n)/)) {
      if (part === "\n") execFileSync("/usr/bin/xdotool", ["key", "Return"], { env: desktop.env });
      else if (part) execFileSync("/usr/bin/xdotool", ["type", "--delay", "60", "--", part], { env: desktop.env });
    }
  };
  // Real key events of keys by their X names, one after the other ("ctrl+l", "F5").
  desktop.press = async (...keys) => {
    for (const key of keys) {
      execFileSync("/usr/bin/xdotool", ["key", key], { env: desktop.env });
      await pause(100);
    }
  };
  // Resolves once Orca has said nothing new for `ms` and the speaker has been silent as
  // long: what it was saying has been heard to the end.
  desktop.quiet = async (ms = 700, limit = 60000) => {
    let count = desktop.utterances().length;
    let since = Date.now();
    await until(() => {
      const now = desktop.utterances().length;
      if (now !== count || desktop.sound.loud()) [count, since] = [now, Date.now()];
      return Date.now() - since >= ms;
    }, limit, () => `Orca did not fall quiet within ${limit / 1000} s ` +
       `(${desktop.sound.loud() ? "the speaker is not silent" : "it says more and more"}); ` +
       `it last said: ${JSON.stringify(desktop.utterances().slice(-3).map((u) => u.said))}`);
  };
  try {
    const bus = start("/usr/bin/dbus-daemon", ["--session", "--nofork", "--print-address=1"], process.env,
                      { stdio: ["ignore", "pipe", "ignore"] });
    const address = await firstLine(bus.stdout, "the D-Bus session did not start");
    const xvfb = start("/usr/bin/Xvfb", ["-displayfd", "3", "-screen", "0", `${WIDTH}x${HEIGHT}x24`, "-nolisten", "tcp"],
                       process.env, { stdio: ["ignore", "ignore", "ignore", "pipe"] });
    const display = `:${await firstLine(xvfb.stdio[3], "Xvfb did not start")}`;
    const runtime = join(folder, "run");
    execFileSync("mkdir", ["-m", "700", runtime]);
    desktop.env = { ...process.env, DISPLAY: display, DBUS_SESSION_BUS_ADDRESS: address, XDG_RUNTIME_DIR: runtime,
                    HOME: folder, GNOME_ACCESSIBILITY: "1", GTK_MODULES: "gail:atk-bridge", NO_AT_BRIDGE: "0" };
    // Without a sound server speech-dispatcher fails, and Orca waits on it for good.
    start("/usr/bin/pulseaudio", ["-n", "--daemonize=no", "--exit-idle-time=-1", "--load=module-null-sink",
                                  "--load=module-native-protocol-unix"], desktop.env);
    await until(() => existsSync(join(runtime, "pulse", "native")), 10000, "PulseAudio did not start");
    start("/usr/libexec/at-spi-bus-launcher", ["--launch-immediately"], desktop.env);
    desktop.sound = listen(start("/usr/bin/parec", ["-d", "null.monitor", "--raw", "--format=s16le", "--rate=8000",
                                                    "--channels=1"], desktop.env, { stdio: ["ignore", "pipe", "ignore"] }));
    const settings = join(folder, "orca");
    execFileSync("mkdir", ["-p", settings]);
    writeFileSync(join(settings, "user-settings.conf"), JSON.stringify(ORCA_SETTINGS));
    writeFileSync(desktop.log, "");
    start("/usr/bin/python3", [join(here, "orca_speech.py"), desktop.log, "--replace", "-u", settings, ...(process.env.ORCA_DEBUG ? ["--debug-file", process.env.ORCA_DEBUG] : [])], desktop.env);
    await until(() => desktop.said(0).includes("Screen reader on."), 30000, "Orca did not start");
    execFileSync("/usr/bin/xdotool", ["mousemove", `${WIDTH / 2}`, `${HEIGHT / 2}`], { env: desktop.env });
  } catch (error) {
    end(children);
    throw error;
  }

  desktop.stop = async () => {
    end(children);
    // speech-dispatcher, started by Orca, leaves the process group as a daemon.
    spawnSync("/usr/bin/pkill", ["-f", `--socket-path ${join(folder, "run")}/`]);
    await pause(200);
    rmSync(folder, { recursive: true, force: true });
  };
  return desktop;
}

// Each child with what it started: the bus launcher its bus and registry, Orca its
// speech-dispatcher.
function end(children) {
  for (const child of children.reverse()) {
    try {
      process.kill(-child.pid, "SIGTERM");
    } catch {
      // ended already
    }
  }
}

// Whether the null sink has played anything but silence in the last 100 ms.
function listen(recorder) {
  let lastLoud = 0;
  recorder.stdout.on("data", (data) => {
    for (let at = 0; at + 1 < data.length; at += 2) {
      if (Math.abs(data.readInt16LE(at)) > 64) {
        lastLoud = Date.now();
        break;
      }
    }
  });
  return { loud: () => Date.now() - lastLoud < 100 };
}
