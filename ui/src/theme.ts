// The colour theme lives in local storage under `theme` and `primary` (JSON texts), shared by
// the main window and the console window.
export type ThemeName = "dark" | "light";
export const PRIMARY_COLOURS = ["#3fa66b", "#3b82f6", "#a855f7", "#f59e0b", "#ef4444"] as const;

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
  root.style.setProperty("--primary", primary);
}

export function saveTheme(theme: ThemeName, primary: string) {
  localStorage.setItem("theme", JSON.stringify(theme));
  localStorage.setItem("primary", JSON.stringify(primary));
  applyTheme(theme, primary);
}
