// Reads and clicks the tray menu the host exports over D-Bus (the com.canonical.dbusmenu
// interface), as a desktop's tray host does.
import { execFile } from "node:child_process";
import { promisify } from "node:util";

const run = promisify(execFile);
const busName = "com.pelk.quorvel.beta";
const menuPath = "/org/ayatana/NotificationItem/quorvel_main/Menu";

async function gdbus(...args) {
  const { stdout } = await run("gdbus", ["call", "--session", "-d", busName, "-o", menuPath, ...args]);
  return stdout;
}

// Parses the GVariant text of GetLayout into {id, label, enabled, toggleState, type, children}.
function parseLayout(text) {
  let i = 0;
  const skip = () => { while (/[\s,]/.test(text[i])) i++; };
  const expect = (c) => { skip(); if (text[i] !== c) throw new Error(`expected ${c} at ${i}: ${text.slice(i, i + 40)}`); i++; };
  function value() {
    skip();
    if (text.startsWith("<", i)) { i++; const v = value(); expect(">"); return v; }
    if (text[i] === "'" || text[i] === '"') {
      const quote = text[i++];
      let out = "";
      while (text[i] !== quote) { if (text[i] === "\\") i++; out += text[i++]; }
      i++;
      return out;
    }
    if (text.startsWith("true", i)) { i += 4; return true; }
    if (text.startsWith("false", i)) { i += 5; return false; }
    if (text[i] === "@") { while (text[i] !== " ") i++; return value(); }
    if (text[i] === "[") {
      i++;
      const out = [];
      skip();
      while (text[i] !== "]") { out.push(value()); skip(); }
      i++;
      return out;
    }
    if (text[i] === "{") {
      i++;
      const out = {};
      skip();
      while (text[i] !== "}") { const k = value(); expect(":"); out[k] = value(); skip(); }
      i++;
      return out;
    }
    if (text[i] === "(") {
      i++;
      const out = [];
      skip();
      while (text[i] !== ")") { out.push(value()); skip(); }
      i++;
      return out;
    }
    const m = /^(?:int32 |uint32 |byte )?(-?\d+)/.exec(text.slice(i));
    if (m) { i += m[0].length; return Number(m[1]); }
    throw new Error(`cannot parse at ${i}: ${text.slice(i, i + 40)}`);
  }
  const [, layout] = value();
  const toItem = ([id, props, children]) => ({
    id,
    label: props.label ?? "",
    type: props.type ?? "standard",
    enabled: props.enabled !== false,
    toggleType: props["toggle-type"] ?? "",
    checked: props["toggle-state"] === 1,
    children: children.map(toItem),
  });
  return toItem(layout);
}

export async function readMenu() {
  return parseLayout(await gdbus("-m", "com.canonical.dbusmenu.GetLayout", "--", "0", "-1", "[]"));
}

export function findItem(menu, label) {
  for (const child of menu.children) {
    if (child.label === label) return child;
    const nested = findItem(child, label);
    if (nested) return nested;
  }
  return null;
}

export async function clickItem(label) {
  const item = findItem(await readMenu(), label);
  if (!item) throw new Error(`no menu item ${label}`);
  await gdbus("-m", "com.canonical.dbusmenu.Event", "--", String(item.id), "clicked", "<0>", "0");
}
