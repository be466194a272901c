import { createRoot } from "react-dom/client";
import { getCommonConfig } from "./commands/settings";
import { I18nProvider, isLanguage } from "./i18n/i18n";
import { applyTheme, storedTheme } from "./theme";
import { ConsolePage } from "./screens/ConsolePage";
import { pasteHost } from "./pasteHost";
import { keepFieldMenus } from "./contextMenu";
import "./styles/global.css";

keepFieldMenus();
const { theme, primary } = storedTheme();
applyTheme(theme, primary);
const query = new URLSearchParams(window.location.search);

void getCommonConfig()
  .catch(() => null)
  .then((config) => {
    createRoot(document.getElementById("root")!).render(
      <I18nProvider initial={isLanguage(config?.language) ? config.language : "ru-RU"}>
        <ConsolePage name={query.get("name") ?? ""} id={query.get("id") ?? ""} find={query.get("find") ?? ""} pasteHost={pasteHost(config?.network_settings)} />
      </I18nProvider>,
    );
  });
