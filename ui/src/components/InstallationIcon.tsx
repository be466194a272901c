// An installation's icon. A built-in icon is drawn from its picture; other local files are asked
// of the bridge's file address; web addresses and in-memory or inline images are used as they
// are. A picture that does not load shows the installation's initial instead.
import { useState } from "react";
import type { Image } from "../state/types";
import { builtinPicture } from "./builtinIcons";
import { PixelPicture } from "./PixelPicture";

export function iconSource(icon: Image | null | undefined): string | null {
  if (!icon || !icon.value) return null;
  if (/^(https?:|blob:|data:)/.test(icon.value)) return icon.value;
  return `/asset?path=${encodeURIComponent(icon.value)}`;
}

export function InstallationIcon({ icon, name, size = 40 }: { icon?: Image | null; name: string; size?: number }) {
  const [failed, setFailed] = useState<string | null>(null);
  const picture = builtinPicture(icon?.value);
  if (picture) return <PixelPicture picture={picture} size={size} />;
  const source = iconSource(icon);
  if (!source || failed === source) {
    return (
      <span className="installation-icon placeholder" style={{ width: size, height: size, fontSize: size / 2 }} aria-hidden="true">
        {name.slice(0, 1).toUpperCase()}
      </span>
    );
  }
  return <img className="installation-icon" src={source} alt="" width={size} height={size} onError={() => setFailed(source)} />;
}
