// The page's font, in local storage under `font` (a JSON record of `family`, null for the page's
// own, and `size` in pixels): a family installed on this computer, set as a style property.
export interface FontChoice {
  family: string | null;
  size: number;
}

export const FONT_SIZES = [13, 14, 15, 16, 18] as const;
const DEFAULT: FontChoice = { family: null, size: 15 };
const FALLBACK = '"DejaVu Sans", "Noto Sans", system-ui, sans-serif';

export function storedFont(): FontChoice {
  try {
    const stored = JSON.parse(localStorage.getItem("font") ?? "null");
    const family = typeof stored?.family === "string" && stored.family ? stored.family : null;
    const size = FONT_SIZES.includes(stored?.size) ? stored.size : DEFAULT.size;
    return { family, size };
  } catch {
    return DEFAULT;
  }
}

export function applyFont({ family, size }: FontChoice) {
  const root = document.documentElement.style;
  // The family is quoted as a CSS string, so a name can never be read as more than a name.
  if (family) root.setProperty("--page-font", `${JSON.stringify(family)}, ${FALLBACK}`);
  else root.removeProperty("--page-font");
  root.setProperty("--page-font-size", `${size}px`);
}

export function saveFont(choice: FontChoice) {
  localStorage.setItem("font", JSON.stringify(choice));
  applyFont(choice);
}
