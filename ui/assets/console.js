import { listen } from "./bridge.js";

const query = new URLSearchParams(window.location.search);
const name = query.get("name") || "";
const id = query.get("id") || "";
document.title = `Fernwick - Console${name ? ` - ${name}` : ""}`;
document.getElementById("title").textContent = name;
document.getElementById("root").dataset.installation = id;

const log = document.getElementById("log");
const lines = [];
listen("game:log", (line) => {
  lines.push(String(line));
  if (lines.length > 10000) lines.splice(0, lines.length - 10000);
  log.textContent = lines.join("\n");
});
