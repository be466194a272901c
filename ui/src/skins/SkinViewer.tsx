// The skin in 3D (skinview3d on three, loaded with this screen only): classic or slim arms, the
// cape when there is one; turned by dragging, by the arrow keys or by the two buttons. The viewer
// starts before its skin is known (WebGL's start is most of the wait for the first frame), out of
// sight until there is a skin to show.
import { useEffect, useRef, useState } from "react";
import { SkinViewer as Viewer } from "skinview3d";
import { useT } from "../i18n/i18n";
import { mark } from "../marks";
import type { SkinVariant } from "../commands/skins";

const STEP = Math.PI / 8;

export function SkinViewer({
  skin,
  cape,
  variant,
  label,
  hidden = false,
}: {
  skin: string | null;
  cape: string | null;
  variant: SkinVariant;
  label: string;
  hidden?: boolean;
}) {
  const t = useT();
  const canvas = useRef<HTMLCanvasElement>(null);
  const viewer = useRef<Viewer | null>(null);
  const [angle, setAngle] = useState(0);
  const [failed, setFailed] = useState(false);

  useEffect(() => {
    if (!canvas.current) return;
    try {
      const made = new Viewer({ canvas: canvas.current, width: 260, height: 340 });
      made.zoom = 0.85;
      viewer.current = made;
    } catch {
      setFailed(true);
    }
    return () => {
      viewer.current?.dispose();
      viewer.current = null;
    };
  }, []);

  useEffect(() => {
    const shown = viewer.current;
    if (!shown || !skin) return;
    let live = true;
    // A picture replaced while it still loads fails to load: the newer one is on its way.
    if (canvas.current) canvas.current.dataset.loaded = "false";
    shown.loadSkin(skin, { model: variant === "slim" ? "slim" : "default" }).then(
      () => {
        if (!live) return;
        requestAnimationFrame(() => mark("skin_viewer_first_frame"));
        if (canvas.current) canvas.current.dataset.loaded = "true";
      },
      () => {},
    );
    if (cape) shown.loadCape(cape).catch(() => {});
    else shown.resetCape();
    return () => {
      live = false;
    };
  }, [skin, cape, variant]);

  const turn = (by: number) => {
    const shown = viewer.current;
    if (!shown) return;
    shown.playerObject.rotation.y += by;
    setAngle(Math.round((shown.playerObject.rotation.y * 180) / Math.PI));
  };

  if (failed) return <p className="muted">{t("skins.viewerUnavailable")}</p>;
  return (
    <div className="skin-viewer" hidden={hidden} data-angle={angle} data-variant={variant} data-cape={cape ? "true" : "false"}>
      <canvas
        ref={canvas}
        tabIndex={0}
        role="img"
        aria-label={label}
        onKeyDown={(event) => {
          if (event.key === "ArrowLeft") turn(-STEP);
          else if (event.key === "ArrowRight") turn(STEP);
          else return;
          event.preventDefault();
        }}
      />
      <div className="row">
        <button type="button" onClick={() => turn(-STEP)}>
          ↺ {t("skins.turnLeft")}
        </button>
        <button type="button" onClick={() => turn(STEP)}>
          {t("skins.turnRight")} ↻
        </button>
      </div>
    </div>
  );
}
