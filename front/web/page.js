// The page around the program: the canvas, the keys, the browser's storage
// as the program's current folder, and the buttons. The program itself
// (glyphed.js and .wasm) reads keys and draws through the Module hooks below.
"use strict";

const HOME = "/home/glyphed";
// Where the program keeps a changed set when it ends (its state folder,
// private as the program wants it). At a close each file in it also goes
// to local storage under PENDING and its name, and the list of the names
// under PENDING alone.
const STATE = HOME + "/.state";
const PENDING = "glyphed-state:";
const FONTS = ["HANKOP.FNT", "HGRKOP.FNT", "KSSKOP.FNT", "ENGKOP.FNT", "EGRKOP.FNT"];

const canvas = document.getElementById("screen");
// Drawn through an offscreen canvas where the browser has one: its frames go
// to the screen without the page's own rendering, which halves what a
// blinking cursor costs the browser.
const surface = canvas.transferControlToOffscreen ? canvas.transferControlToOffscreen() : canvas;
const ctx = surface.getContext("2d");
const statusLine = document.getElementById("status");
const fileList = document.getElementById("files");
let lastLines = null;
let chosen = null;
let ended = false;

function say(text) { statusLine.textContent = text; }

// ---- The screen -------------------------------------------------------------
function ink() {
  const rgb = Module._web_phosphor_rgb(Number(document.getElementById("phosphor").value));
  return [(rgb >> 16) & 255, (rgb >> 8) & 255, rgb & 255];
}

// The rectangle given (all of the screen without one): a blinking cursor
// repaints a cell, not the canvas. lastLines holds the screen packed, 80
// bytes a line, bit 7 of a byte the leftmost pixel. The pixels go through an
// image of the rectangle's own size, kept while the size stays: the browser
// copies all of an image it is given, whatever part of it is put.
let patch = null;
function draw(x = 0, y = 0, w = 640, h = 400) {
  if (!lastLines) return;
  const [r, g, b] = ink();
  if (!patch || patch.width !== w || patch.height !== h) patch = ctx.createImageData(w, h);
  const px = patch.data;
  for (let row = 0, j = 0; row < h; ++row) {
    const line = (y + row) * 80;
    for (let col = x; col < x + w; ++col, j += 4) {
      const on = (lastLines[line + (col >> 3)] >> (7 - (col & 7))) & 1;
      px[j] = on ? r : 0; px[j + 1] = on ? g : 0; px[j + 2] = on ? b : 0; px[j + 3] = 255;
    }
  }
  ctx.putImageData(patch, x, y);
}

// The last screen a byte a pixel, 1 lit (for the browser test).
function lastBits() {
  if (!lastLines) return null;
  const bits = new Uint8Array(640 * 400);
  for (let i = 0; i < bits.length; ++i) bits[i] = (lastLines[i >> 3] >> (7 - (i & 7))) & 1;
  return bits;
}

// The largest integer scale at which the screen and the line under it fit
// the window (the buttons may then be below it); 4:3 stretches the 400
// lines to 480.
function fit() {
  const tall = document.getElementById("aspect").checked ? 480 : 400;
  let others = 24;  // the canvas's margins
  for (const id of ["status", "again"]) others += document.getElementById(id).offsetHeight;
  const room = window.innerHeight - others;
  const s = Math.max(1, Math.floor(Math.min((window.innerWidth - 16) / 640, room / tall)));
  canvas.style.width = 640 * s + "px";
  canvas.style.height = tall * s + "px";
}

// ---- Keys ------------------------------------------------------------------------
// By key position (KeyboardEvent.code); the program maps them with the same
// table as the window.
function queueKey(ev, down) {
  if (ended) return;
  Module.glyphedKeys.push({ code: ev.code, down, repeat: ev.repeat });
  if (Module.glyphedWake) Module.glyphedWake();
}

canvas.addEventListener("keydown", (ev) => {
  // The program owns Alt, Ctrl and F-keys while it has the focus.
  ev.preventDefault();
  queueKey(ev, true);
});
canvas.addEventListener("keyup", (ev) => {
  ev.preventDefault();
  queueKey(ev, false);
});
// A key released elsewhere would stay down for the program.
canvas.addEventListener("blur", () => {
  Module.glyphedKeys.push({ code: "", down: false, repeat: false, releaseAll: true });
  if (Module.glyphedWake) Module.glyphedWake();
});

// ---- Buttons: every command, and the keys a touch device has not ---------------------
// Each sends key positions as the keyboard would: down on press, up on
// release, so D held on a button paints as D held on the keyboard. Alt
// stays down for the next button after it (and shows so).
const COMMANDS = [
  ["KeyN", "새 글꼴"], ["KeyL", "불러오기"], ["KeyS", "저장하기"], ["KeyW", "내보내기"],
  ["KeyI", "삽입하기"], ["KeyE", "지우기"], ["KeyC", "복사하기"], ["KeyV", "붙이기"],
  ["KeyU", "되돌리기"], ["KeyR", "다시하기"], ["KeyG", "찾아가기"], ["KeyJ", "쓰이는 글자"],
  ["KeyP", "미리보기"], ["KeyX", "끝내기"],
];
const KEYS = [
  ["AltLeft", "Alt"], ["Enter", "Enter"], ["Escape", "Esc"], ["F11", "한/영"],
  ["ArrowLeft", "←"], ["ArrowUp", "↑"], ["ArrowDown", "↓"], ["ArrowRight", "→"],
  ["PageUp", "PgUp"], ["PageDown", "PgDn"], ["Home", "Home"], ["End", "End"],
  ["KeyD", "D 점"], ["KeyE", "E 지움"], ["KeyU", "U"], ["KeyR", "R"], ["KeyH", "H"], ["KeyV", "V"],
  ["KeyN", "N"], ["KeyC", "C"], ["Minus", "− 축소"], ["Equal", "+ 확대"],
  ["BracketLeft", "[ 너비−"], ["BracketRight", "] 너비+"], ["Backspace", "⌫"],
];
function sendKey(code, down) {
  if (ended) return;
  Module.glyphedKeys.push({ code, down, repeat: false });
  if (Module.glyphedWake) Module.glyphedWake();
}
let altOn = null;  // the Alt button while it holds Alt down
function releaseAlt() {
  if (!altOn) return;
  sendKey("AltLeft", false);
  altOn.classList.remove("on");
  altOn = null;
}
function addButton(row, text, press, release) {
  const b = document.createElement("button");
  b.textContent = text;
  b.addEventListener("pointerdown", (ev) => { ev.preventDefault(); press(b); });
  b.addEventListener("pointerup", (ev) => { ev.preventDefault(); release(b); canvas.focus(); });
  b.addEventListener("pointerleave", () => { if (b.dataset.down) release(b); });
  b.addEventListener("contextmenu", (ev) => ev.preventDefault());
  row.appendChild(b);
  return b;
}
const keyRow = document.getElementById("keys");
for (const [code, text] of COMMANDS) {
  const b = addButton(keyRow, "Alt+" + code.slice(3) + " " + text, (b) => {
    b.dataset.down = "1";
    releaseAlt();
    sendKey("AltLeft", true);
    sendKey(code, true);
  }, (b) => {
    if (!b.dataset.down) return;
    delete b.dataset.down;
    sendKey(code, false);
    sendKey("AltLeft", false);
  });
  b.dataset.command = code;
}
for (const [code, text] of KEYS) {
  const b = addButton(keyRow, text, (b) => {
    if (code === "AltLeft") {
      if (altOn) { releaseAlt(); return; }
      altOn = b;
      b.classList.add("on");
      sendKey("AltLeft", true);
      return;
    }
    b.dataset.down = "1";
    sendKey(code, true);
  }, (b) => {
    if (code === "AltLeft" || !b.dataset.down) return;
    delete b.dataset.down;
    sendKey(code, false);
    releaseAlt();
  });
  b.dataset.key = code;
}

// ---- The mouse, and touch as its left button ---------------------------------------
function queueMouse(kind, a, b) {
  if (ended) return;
  Module.glyphedMouse.push({ kind, a, b });
  if (Module.glyphedWake) Module.glyphedWake();
}
// A page position as a screen pixel, whatever the canvas's scale and aspect.
function mouseAt(clientX, clientY) {
  const r = canvas.getBoundingClientRect();
  queueMouse(1, Math.floor((clientX - r.left) * 640 / r.width), Math.floor((clientY - r.top) * 400 / r.height));
}
const BUTTONS = { 0: 0, 2: 1, 1: 2 };  // the page's left, right, middle
canvas.addEventListener("mousemove", (ev) => mouseAt(ev.clientX, ev.clientY));
canvas.addEventListener("mousedown", (ev) => {
  ev.preventDefault();
  canvas.focus();
  mouseAt(ev.clientX, ev.clientY);
  if (ev.button in BUTTONS) queueMouse(2, BUTTONS[ev.button], 1);
});
// Released anywhere: a button let go off the canvas must not stay down.
window.addEventListener("mouseup", (ev) => {
  if (ev.target === canvas) mouseAt(ev.clientX, ev.clientY);
  if (ev.button in BUTTONS) queueMouse(2, BUTTONS[ev.button], 0);
});
canvas.addEventListener("contextmenu", (ev) => ev.preventDefault());
canvas.addEventListener("wheel", (ev) => {
  ev.preventDefault();
  const notches = Math.sign(ev.deltaY) * Math.max(1, Math.round(Math.abs(ev.deltaY) / 100));
  if (notches) queueMouse(3, notches, 0);
}, { passive: false });
// One finger is the left button; the page does not scroll or zoom under it.
let touching = null;
canvas.addEventListener("touchstart", (ev) => {
  ev.preventDefault();
  if (touching !== null) return;
  const t = ev.changedTouches[0];
  touching = t.identifier;
  mouseAt(t.clientX, t.clientY);
  queueMouse(2, 0, 1);
}, { passive: false });
canvas.addEventListener("touchmove", (ev) => {
  ev.preventDefault();
  for (const t of ev.changedTouches) if (t.identifier === touching) mouseAt(t.clientX, t.clientY);
}, { passive: false });
function touchEnd(ev) {
  ev.preventDefault();
  for (const t of ev.changedTouches)
    if (t.identifier === touching) {
      mouseAt(t.clientX, t.clientY);
      queueMouse(2, 0, 0);
      touching = null;
    }
}
canvas.addEventListener("touchend", touchEnd, { passive: false });
canvas.addEventListener("touchcancel", touchEnd, { passive: false });

// ---- Files -------------------------------------------------------------------------
// `then` runs once everything written so far is in the browser's storage.
let syncing = false, dirtyAgain = false, afterSync = [];
// What the program writes reaches the browser's storage a second after the
// first change; while it writes nothing, no timer runs.
let syncTimer = null;
function filesChanged() {
  if (syncTimer !== null) return;
  syncTimer = setTimeout(() => {
    syncTimer = null;
    if (ended) return;
    persist();
    listFiles();
  }, 1000);
}
function persist(then) {
  if (then) afterSync.push(then);
  if (syncing) { dirtyAgain = true; return; }
  syncing = true;
  FS.syncfs(false, () => {
    syncing = false;
    if (dirtyAgain) {
      dirtyAgain = false;
      persist();
    } else {
      const waiting = afterSync;
      afterSync = [];
      for (const f of waiting) f();
    }
  });
}

function listFiles() {
  let names = [];
  try {
    names = FS.readdir(HOME).filter((n) => n !== "." && n !== ".." &&
                                           FS.isFile(FS.stat(HOME + "/" + n).mode));
  } catch (e) { return; }
  names.sort();
  const shown = Array.from(fileList.children).map((li) => li.dataset.name).join("\n");
  if (shown === names.join("\n")) return;
  fileList.textContent = "";
  for (const n of names) {
    const li = document.createElement("li");
    li.dataset.name = n;
    li.textContent = n + " (" + FS.stat(HOME + "/" + n).size + ")";
    if (n === chosen) li.className = "chosen";
    li.onclick = () => { chosen = n; relist(); };
    fileList.appendChild(li);
  }
}
function relist() { fileList.textContent = ""; listFiles(); }

function offer(blob, name) {
  const a = document.createElement("a");
  a.href = URL.createObjectURL(blob);
  a.download = name;
  document.body.appendChild(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(a.href), 10000);
}

document.getElementById("upload").addEventListener("change", async (ev) => {
  for (const f of ev.target.files) {
    // A plain name in the folder: no path from outside decides where it goes.
    const name = f.name.replace(/[\/\\]/g, "_");
    FS.writeFile(HOME + "/" + name, new Uint8Array(await f.arrayBuffer()));
  }
  ev.target.value = "";
  persist();
  relist();
  canvas.focus();
});

document.getElementById("download").addEventListener("click", () => {
  if (!chosen) { say("내려받을 화일을 목록에서 고르십시오."); return; }
  offer(new Blob([FS.readFile(HOME + "/" + chosen)]), chosen);
  canvas.focus();
});

function stamp() {
  const d = new Date(), p = (n) => String(n).padStart(2, "0");
  return `${d.getFullYear()}${p(d.getMonth() + 1)}${p(d.getDate())}-` +
         `${p(d.getHours())}${p(d.getMinutes())}${p(d.getSeconds())}`;
}
function screenshot() {
  const save = (b) => offer(b, "glyphed-" + stamp() + ".png");
  if (surface.convertToBlob) surface.convertToBlob({ type: "image/png" }).then(save);
  else canvas.toBlob(save, "image/png");
}
document.getElementById("shot").addEventListener("click", () => { screenshot(); canvas.focus(); });
document.getElementById("phosphor").addEventListener("change", () => { draw(); canvas.focus(); });
document.getElementById("aspect").addEventListener("change", () => { fit(); canvas.focus(); });
// Once the folder is written out, the program starts again on it.
document.getElementById("again").addEventListener("click", () => persist(() => location.reload()));
window.addEventListener("resize", fit);

// ---- The program -------------------------------------------------------------------
var Module = {
  canvas,
  glyphedKeys: [],
  glyphedMouse: [],
  glyphedWake: null,
  glyphedFrames: 0,
  glyphedLastBits: lastBits,
  glyphedDownload(name) { chosen = name; relist(); document.getElementById("download").click(); },
  glyphedPresent(lines, x, y, w, h) {
    // Only the changed lines differ from the last screen.
    if (!lastLines) lastLines = new Uint8Array(lines.length);
    lastLines.set(lines.subarray(y * 80, (y + h) * 80), y * 80);
    Module.glyphedFrames++;
    draw(x, y, w, h);
    if (!Module.glyphedDrawn) {
      Module.glyphedDrawn = performance.now();
      say("");
    }
  },
  glyphedScreenshot: screenshot,
  glyphedEnded(code) {
    ended = true;
    persist();
    // 1 is every ordinary end (Alt+X); only another one is worth its number.
    say("글꼴 편집기를 마쳤습니다." + (code === 1 ? "" : " (오류 번호 " + code + ")") +
        " 다시 시작해도 화일은 그대로 있습니다.");
    document.getElementById("again").style.display = "block";
    fit();
  },
  print: (t) => console.log(t),
  printErr: (t) => console.warn(t),
  preRun: [() => {
    // Every change to the files goes through these.
    for (const f of ["write", "mknod", "rename", "unlink", "rmdir", "truncate", "ftruncate", "symlink", "chmod"]) {
      const was = FS[f];
      FS[f] = function (...args) { filesChanged(); return was.apply(this, args); };
    }
    FS.mkdir(HOME);
    FS.mount(IDBFS, {}, HOME);
    FS.chdir(HOME);
    FS.mkdir("/fonts");
    addRunDependency("fonts");
    Promise.all(FONTS.map((f) => fetch("fonts/" + f).then((r) => {
      if (!r.ok) throw new Error("fonts/" + f + ": " + r.status);
      return r.arrayBuffer();
    }).then((b) => FS.writeFile("/fonts/" + f, new Uint8Array(b)))))
      .catch((e) => say("글꼴을 읽을 수 없습니다: " + e.message))
      .finally(() => removeRunDependency("fonts"));
    addRunDependency("storage");
    FS.syncfs(true, (err) => {
      if (err) console.warn("storage:", err);
      takePending();
      removeRunDependency("storage");
    });
  }],
  onRuntimeInitialized() {
    fit();
    canvas.focus();
    listFiles();
  },
};
// The page may be gone before the program runs again, so its exit handlers
// run here and now (a changed set is kept in the state folder). The
// browser's storage is written asynchronously, which a closing page may not
// live to see, so the state folder also goes to the synchronous local
// storage, from where the next start takes it back.
window.addEventListener("pagehide", () => {
  if (!ended && Module._web_page_closing) {
    ended = true;
    Module._web_page_closing();
    try {
      for (const key of Object.keys(localStorage)) if (key.startsWith(PENDING)) localStorage.removeItem(key);
      const names = FS.readdir(STATE).filter((n) => n !== "." && n !== "..");
      localStorage.setItem(PENDING, JSON.stringify(names));
      for (const name of names) {
        const bytes = FS.readFile(STATE + "/" + name);
        let text = "";
        for (let i = 0; i < bytes.length; i += 0x8000)
          text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
        localStorage.setItem(PENDING + name, btoa(text));
      }
    } catch (e) {
      console.warn("recovery:", e);  // too large for local storage: the folder may still keep it
    }
  }
  persist();
});
window.addEventListener("pageshow", (ev) => { if (ev.persisted) location.reload(); });

function takePending() {
  try {
    if (!FS.analyzePath(STATE).exists) FS.mkdir(STATE, 0o700);
    FS.chmod(STATE, 0o700);
    const list = localStorage.getItem(PENDING);
    if (list === null) return;
    const names = JSON.parse(list);
    for (const name of FS.readdir(STATE))
      if (name !== "." && name !== ".." && !names.includes(name)) FS.unlink(STATE + "/" + name);
    for (const name of names) {
      const text = localStorage.getItem(PENDING + name);
      if (text === null) continue;
      const raw = atob(text), bytes = new Uint8Array(raw.length);
      for (let i = 0; i < raw.length; ++i) bytes[i] = raw.charCodeAt(i);
      FS.writeFile(STATE + "/" + name, bytes);
    }
  } catch (e) {
    console.warn("recovery:", e);
  }
  for (const key of Object.keys(localStorage)) if (key.startsWith(PENDING)) localStorage.removeItem(key);
}
fit();
