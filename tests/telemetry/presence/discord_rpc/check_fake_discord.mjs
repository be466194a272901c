// Talks to the fake Discord the way a real rich-presence program does: connect, show an
// activity, clear it, leave. Prints "ok" when every step got Discord's answer.
import { Client } from "@xhayper/discord-rpc";

const client = new Client({ clientId: process.argv[2] });
const timeout = setTimeout(() => {
  console.error("timed out");
  process.exit(2);
}, 15000);
try {
  await client.login();
  await client.user.setActivity({
    details: "In the main menu",
    startTimestamp: 1700000000,
    largeImageKey: "icon",
    largeImageText: "Fernwick",
    buttons: [{ label: "Download Fernwick", url: "https://fernwick.app/" }],
  });
  await client.user.clearActivity();
  await client.destroy();
  clearTimeout(timeout);
  console.log("ok");
  process.exit(0);
} catch (error) {
  console.error(String(error?.message ?? error));
  process.exit(1);
}
