// Texts of the page. Russian is compiled in and is both the starting language and the fallback;
// the other languages are loaded from their own modules when chosen.
import { createContext, useContext, useEffect, useState, type ReactNode } from "react";
import ru, { type MessageKey, type Messages } from "./locales/ru-RU";

export const LANGUAGES = ["ru-RU", "en-US", "es-ES", "de-DE", "fr-FR", "uk-UA"] as const;
export type Language = (typeof LANGUAGES)[number];

const loaders: Record<Exclude<Language, "ru-RU">, () => Promise<{ default: Messages }>> = {
  "en-US": () => import("./locales/en-US"),
  "es-ES": () => import("./locales/es-ES"),
  "de-DE": () => import("./locales/de-DE"),
  "fr-FR": () => import("./locales/fr-FR"),
  "uk-UA": () => import("./locales/uk-UA"),
};

export function isLanguage(value: unknown): value is Language {
  return typeof value === "string" && (LANGUAGES as readonly string[]).includes(value);
}

async function loadMessages(language: Language): Promise<Messages> {
  if (language === "ru-RU") return ru;
  try {
    return (await loaders[language]()).default;
  } catch {
    return ru;
  }
}

export type Translate = (key: MessageKey, params?: Record<string, string | number>) => string;

function translator(messages: Messages): Translate {
  return (key, params) => {
    let text: string = messages[key] ?? ru[key] ?? key;
    if (params) {
      for (const [name, value] of Object.entries(params)) text = text.replaceAll(`{${name}}`, String(value));
    }
    return text;
  };
}

interface I18nState {
  language: Language;
  t: Translate;
  setLanguage: (language: Language) => void;
}

const I18nContext = createContext<I18nState>({
  language: "ru-RU",
  t: translator(ru),
  setLanguage: () => {},
});

export function I18nProvider({ initial, children }: { initial: Language; children: ReactNode }) {
  const [language, setLanguage] = useState<Language>(initial);
  const [messages, setMessages] = useState<Messages>(ru);
  useEffect(() => {
    let live = true;
    void loadMessages(language).then((loaded) => {
      if (live) setMessages(loaded);
    });
    document.documentElement.lang = language.slice(0, 2);
    return () => {
      live = false;
    };
  }, [language]);
  return (
    <I18nContext.Provider value={{ language, t: translator(messages), setLanguage }}>
      {children}
    </I18nContext.Provider>
  );
}

export function useI18n() {
  return useContext(I18nContext);
}

export function useT(): Translate {
  return useContext(I18nContext).t;
}
