// A built-in icon's picture as SVG: its pixels face-on, or for a block a cube seen from above
// whose three faces carry the texture, the sides shaded as the light falls from the top left.
import type { Picture } from "./builtinIcons";

interface Run {
  x: number;
  y: number;
  width: number;
  fill: string;
}

/** One rectangle per run of a colour in a row. */
function runsOf(rows: string[], palette: Picture["palette"]): Run[] {
  const runs: Run[] = [];
  rows.forEach((row, y) => {
    for (let x = 0; x < row.length; ) {
      const letter = row[x];
      let end = x + 1;
      while (end < row.length && row[end] === letter) end++;
      const fill = palette[letter];
      if (letter !== "." && fill) runs.push({ x, y, width: end - x, fill });
      x = end;
    }
  });
  return runs;
}

/** The colour most of a texture's pixels have, and whether any of them is transparent. */
function ground(rows: string[], palette: Picture["palette"]): { fill: string | undefined; clear: boolean } {
  const counts = new Map<string, number>();
  for (const letter of rows.join("")) counts.set(letter, (counts.get(letter) ?? 0) + 1);
  const letters = [...counts].filter(([letter]) => letter !== "." && palette[letter]).sort((a, b) => b[1] - a[1]);
  return { fill: letters.length ? palette[letters[0][0]] : undefined, clear: counts.has(".") };
}

function Pixels({ runs }: { runs: Run[] }) {
  return runs.map((run) => <rect key={`${run.x}-${run.y}`} x={run.x} y={run.y} width={run.width} height={1} fill={run.fill} />);
}

// The 8 x 8 texture laid on each face of a cube in a 16 x 16 box: the top's corners at
// (0,4) (8,0) (16,4) (8,8), the left side below (0,4)-(8,8), the right below (8,8)-(16,4).
const FACES = [
  { name: "top", matrix: "matrix(1 -0.5 1 0.5 0 4)", shade: 0 },
  { name: "left", matrix: "matrix(1 0.5 0 1 0 4)", shade: 0.18 },
  { name: "right", matrix: "matrix(1 -0.5 0 1 8 8)", shade: 0.38 },
] as const;

export function PixelPicture({ picture, size }: { picture: Picture; size: number }) {
  if (!picture.cube) {
    return (
      <svg className="installation-icon builtin" width={size} height={size} viewBox="0 0 8 8" shapeRendering="crispEdges" aria-hidden="true" data-picture={picture.key}>
        <Pixels runs={runsOf(picture.rows, picture.palette)} />
      </svg>
    );
  }
  const textures = {
    side: { runs: runsOf(picture.rows, picture.palette), ...ground(picture.rows, picture.palette) },
    top: { runs: runsOf(picture.top ?? picture.rows, picture.palette), ...ground(picture.top ?? picture.rows, picture.palette) },
  };
  return (
    <svg className="installation-icon builtin" width={size} height={size} viewBox="-0.5 -0.5 17 17" aria-hidden="true" data-picture={picture.key}>
      {FACES.map((face) => {
        const texture = textures[face.name === "top" ? "top" : "side"];
        return (
          <g key={face.name} transform={face.matrix}>
            {/* The face is filled first so that no seam between its pixels shows what lies behind; see-through where the texture has holes. */}
            <rect width={8} height={8} fill={texture.fill} opacity={texture.clear ? 0.35 : 1} />
            <Pixels runs={texture.runs} />
            {face.shade > 0 && <rect width={8} height={8} fill="#000" opacity={face.shade} />}
          </g>
        );
      })}
    </svg>
  );
}
