// A link to one field of another screen: the link says which field (`landOn`), and that screen,
// once shown, brings the field into view and gives it the focus (`useLanding` on the field).
import { useEffect, useRef } from "react";

let wanted: { field: string; route: string } | null = null;

/** Lands the next screen shown at `href` ("#/…") on its field `field`. */
export function landOn(field: string, href: string) {
  wanted = { field, route: href };
}

/** The ref of the field `field`: when a link asked to land on it, the field is scrolled into
 * view and focused, and kept in view while parts above it come in late (a list of pictures, a
 * loader's versions), until it loses the focus or the player scrolls or types. */
export function useLanding<T extends HTMLElement>(field: string) {
  const ref = useRef<T>(null);
  useEffect(() => {
    const element = ref.current;
    if (!element || wanted?.field !== field || wanted.route !== window.location.hash) return;
    wanted = null;
    const land = () => element.scrollIntoView({ block: "center" });
    land();
    element.focus({ preventScroll: true });
    const keep = new ResizeObserver(() => document.activeElement === element && land());
    keep.observe(element.closest("form") ?? document.body);
    const moves = ["wheel", "touchmove", "keydown", "pointerdown"] as const;
    const stop = () => {
      keep.disconnect();
      element.removeEventListener("blur", stop);
      for (const move of moves) window.removeEventListener(move, stop, true);
    };
    element.addEventListener("blur", stop);
    for (const move of moves) window.addEventListener(move, stop, true);
    return stop;
  }, [field]);
  return ref;
}
