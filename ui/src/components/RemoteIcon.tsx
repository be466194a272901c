// A picture a content source names: shown only from an http or https address, else (and when
// it does not load) the name's initial.
import { isWebAddress } from "../opener";
import { InstallationIcon } from "./InstallationIcon";

export function RemoteIcon({ url, name, size = 48 }: { url: string | null | undefined; name: string; size?: number }) {
  return <InstallationIcon icon={isWebAddress(url) ? { type: "url", value: url } : null} name={name} size={size} />;
}
