// The background picture or video the player chose, behind every screen; read again whenever
// the appearance settings change it.
import { useEffect, useState } from "react";
import { BACKGROUND_CHANGED, chosenMedia, type MediaEntry } from "../commands/appearance";

export function AppBackground() {
  const [media, setMedia] = useState<MediaEntry | null>(null);
  useEffect(() => {
    const read = () => void chosenMedia().then(setMedia, () => setMedia(null));
    read();
    window.addEventListener(BACKGROUND_CHANGED, read);
    return () => window.removeEventListener(BACKGROUND_CHANGED, read);
  }, []);
  if (!media) return null;
  return media.kind === "video" ? (
    <video className="app-background" src={media.url} autoPlay muted loop playsInline aria-hidden="true" />
  ) : (
    <img className="app-background" src={media.url} alt="" />
  );
}
