// The colour theme lives in local storage under `theme` and `primary` (JSON texts), shared by
// the main window and the console window. Whatever accent is chosen, text drawn on it and text
// drawn in it keeps a contrast of at least 4.5:1: the page derives a deeper shade for filled
// buttons and a lighter (dark theme) or deeper (light theme) shade for links and marks.
export type ThemeName = "dark" | "light";
export const PRIMARY_COLOURS = ["#3fa66b", "#3b82f6", "#a855f7", "#f59e0b", "#ef4444"] as const;

/** The page's own background colours per theme (global.css), against which accents are read. */
const BACKGROUNDS: Record<ThemeName, string[]> = {
  dark: ["#15171b", "#1e2127", "#272b33"],
  light: ["#f3f4f6", "#ffffff", "#e8eaee"],
};
const MIN_CONTRAST = 4.5;

type Rgb = [number, number, number];

function rgb(hex: string): Rgb {
  const value = parseInt(hex.slice(1), 16);
  return [(value >> 16) & 255, (value >> 8) & 255, value & 255];
}

function hex([r, g, b]: Rgb): string {
  return "#" + [r, g, b].map((c) => Math.round(c).toString(16).padStart(2, "0")).join("");
}

function luminance(colour: Rgb): number {
  const [r, g, b] = colour.map((c) => {
    const s = c / 255;
    return s <= 0.03928 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4;
  });
  return 0.2126 * r + 0.7152 * g + 0.0722 * b;
}

export function contrast(a: string, b: string): number {
  const [high, low] = [luminance(rgb(a)), luminance(rgb(b))].sort((x, y) => y - x);
  return (high + 0.05) / (low + 0.05);
}

function mix(colour: Rgb, toward: Rgb, amount: number): Rgb {
  return colour.map((c, i) => c + (toward[i] - c) * amount) as Rgb;
}

/** `colour` moved toward `toward` in small steps until it reads against every one of `against`. */
function readable(colour: string, toward: Rgb, against: string[]): string {
  for (let step = 0; step <= 20; step++) {
    const candidate = hex(mix(rgb(colour), toward, step / 20));
    if (against.every((background) => contrast(candidate, background) >= MIN_CONTRAST)) return candidate;
  }
  return hex(toward);
}

/** The shades the page draws for an accent in a theme. */
export function accentShades(theme: ThemeName, primary: string) {
  const black: Rgb = [0, 0, 0];
  const white: Rgb = [255, 255, 255];
  return {
    /** Filled buttons and marks that carry white text. */
    strong: readable(primary, black, ["#ffffff"]),
    /** Links and other text in the accent colour on the page's backgrounds. */
    text: readable(primary, theme === "dark" ? white : black, BACKGROUNDS[theme]),
  };
}

function read(key: string): unknown {
  try {
    const raw = localStorage.getItem(key);
    return raw === null ? undefined : JSON.parse(raw);
  } catch {
    return undefined;
  }
}

export function storedTheme(): { theme: ThemeName; primary: string } {
  const theme = read("theme");
  const primary = read("primary");
  return {
    theme: theme === "light" ? "light" : "dark",
    primary: typeof primary === "string" && /^#[0-9a-fA-F]{6}$/.test(primary) ? primary : PRIMARY_COLOURS[0],
  };
}

export function applyTheme(theme: ThemeName, primary: string) {
  const root = document.documentElement;
  root.dataset.theme = theme;
  const shades = accentShades(theme, primary);
  root.style.setProperty("--primary", primary);
  root.style.setProperty("--primary-strong", shades.strong);
  root.style.setProperty("--primary-text", shades.text);
}

export function saveTheme(theme: ThemeName, primary: string) {
  localStorage.setItem("theme", JSON.stringify(theme));
  localStorage.setItem("primary", JSON.stringify(primary));
  applyTheme(theme, primary);
}
