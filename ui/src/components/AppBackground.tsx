// The background picture or video the player chose, behind every screen; replaced by the one the
// appearance settings announce whenever they change it.
import { useEffect, useState } from "react";
import { BACKGROUND_CHANGED, chosenMedia, type MediaEntry } from "../commands/appearance";

export function AppBackground() {
  const [media, setMedia] = useState<MediaEntry | null>(null);
  useEffect(() => {
    let announced = false;
    void chosenMedia().then(
      (chosen) => !announced && setMedia(chosen),
      () => {},
    );
    const changed = (event: Event) => {
      announced = true;
      setMedia((event as CustomEvent<MediaEntry | null>).detail ?? null);
    };
    window.addEventListener(BACKGROUND_CHANGED, changed);
    return () => window.removeEventListener(BACKGROUND_CHANGED, changed);
  }, []);
  if (!media) return null;
  return media.kind === "video" ? (
    <video className="app-background" src={media.url} autoPlay muted loop playsInline aria-hidden="true" />
  ) : (
    <img className="app-background" src={media.url} alt="" />
  );
}
