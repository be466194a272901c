import { createRoot } from "react-dom/client";
import { getCommonConfig } from "./commands/settings";
import { I18nProvider, isLanguage, type Language } from "./i18n/i18n";
import { applyTheme, storedTheme } from "./theme";
import { applyFont, storedFont } from "./fonts";
import { mark } from "./marks";
import type { CommonConfig } from "./state/types";
import { App } from "./App";
import { HOME } from "./routes";
import { keepFieldMenus } from "./contextMenu";
import "./startup";
import "./styles/global.css";

mark("module_eval");
keepFieldMenus();
const { theme, primary } = storedTheme();
applyTheme(theme, primary);
applyFont(storedFont());

// The home screen is the first one shown: fetch its module while the backend starts.
void HOME.preload();

async function start() {
  let config: CommonConfig | null = null;
  try {
    config = await getCommonConfig();
  } catch {
    config = null;
  }
  const language: Language = isLanguage(config?.language) ? config.language : "ru-RU";
  mark("i18n_ready");
  createRoot(document.getElementById("root")!).render(
    <I18nProvider initial={language}>
      <App config={config} />
    </I18nProvider>,
  );
  mark("first_render");
}

void start();
