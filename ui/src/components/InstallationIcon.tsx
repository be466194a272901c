// An installation's icon. A built-in icon is drawn from its picture; other local files are asked
// of the bridge's file address; web addresses and in-memory or inline images are used as they
// are. A picture that does not load shows the installation's initial instead.
import { useState } from "react";
import type { Image } from "../state/types";
import { builtinPicture, type Picture } from "./builtinIcons";

export function iconSource(icon: Image | null | undefined): string | null {
  if (!icon || !icon.value) return null;
  if (/^(https?:|blob:|data:)/.test(icon.value)) return icon.value;
  return `/asset?path=${encodeURIComponent(icon.value)}`;
}

/** A picture as pixels: one rectangle per run of a colour in a row. */
export function PixelPicture({ picture, size }: { picture: Picture; size: number }) {
  const runs: { x: number; y: number; width: number; fill: string }[] = [];
  picture.rows.forEach((row, y) => {
    for (let x = 0; x < row.length; ) {
      const letter = row[x];
      let end = x + 1;
      while (end < row.length && row[end] === letter) end++;
      const fill = picture.palette[letter];
      if (letter !== "." && fill) runs.push({ x, y, width: end - x, fill });
      x = end;
    }
  });
  return (
    <svg className="installation-icon builtin" width={size} height={size} viewBox="0 0 8 8" shapeRendering="crispEdges" aria-hidden="true" data-picture={picture.key}>
      {runs.map((run) => (
        <rect key={`${run.x}-${run.y}`} x={run.x} y={run.y} width={run.width} height={1} fill={run.fill} />
      ))}
    </svg>
  );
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
