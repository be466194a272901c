import { invoke, listen } from "./bridge.js";

const status = document.getElementById("status");
const rows = document.querySelector("#timeline tbody");

async function showTimeline() {
  const timeline = await invoke("startup_timeline");
  rows.replaceChildren(
    ...timeline.map((entry) => {
      const row = document.createElement("tr");
      for (const value of [entry.name, entry.at_ms, entry.since_previous_ms]) {
        const cell = document.createElement("td");
        cell.textContent = String(value);
        row.appendChild(cell);
      }
      return row;
    }),
  );
}

async function started() {
  status.textContent = "Ready";
  await showTimeline();
}

let done = false;
const once = () => {
  if (!done) {
    done = true;
    started().catch((error) => (status.textContent = String(error)));
  }
};
listen("launcher:start", once);
invoke("has_launcher_start")
  .then((emitted) => emitted && once())
  .catch((error) => (status.textContent = String(error)));
