// Where the launcher publishes a log (src/paste/paste_service.cpp): the host of the address the
// network settings give in place of the service's, else the host of the chosen service; a
// selector the launcher does not know goes to its default service.
const SERVICE_HOSTS: Record<string, string> = {
  "mclo.gs": "mclo.gs",
  hastebin: "hastebin.com",
  "paste.rs": "paste.rs",
  "paste.fernwick.app": "paste.fernwick.app",
};
const DEFAULT_HOST = "mclo.gs";

export function pasteHost(network: { pastebin_service?: unknown; pastebin_api_url?: unknown } | null | undefined): string {
  const address = network?.pastebin_api_url;
  if (typeof address === "string" && address) {
    try {
      return new URL(address).host || address;
    } catch {
      return address;
    }
  }
  const service = network?.pastebin_service;
  return (typeof service === "string" && SERVICE_HOSTS[service]) || DEFAULT_HOST;
}
