// What a screen of the page is: a module fetched on demand, and a tab of a tab bar. The route
// table, the tab tables and the screens all read these; this file imports no screen, so none of
// them imports another through it.
import { createElement, use, type ComponentType } from "react";
import type { MessageKey } from "./i18n/locales/ru-RU";
import type { Installation } from "./state/types";

/** A screen module loaded on demand; `Component` renders it, `preload` fetches it ahead. */
export interface Screen<P> {
  Component: ComponentType<P>;
  preload: () => Promise<unknown>;
}

/** The screens whose module could not be fetched; a retry asks for them again. */
const failedScreens = new Set<() => void>();

/** Forgets every failed fetch of a screen module, so that the screens ask again. */
export function retryFailedScreens() {
  for (const reset of [...failedScreens]) reset();
}

/** Wraps a dynamic import: while the module is on its way the screen suspends, once it is there
 * the screen renders at once (no suspense), and a failed fetch reaches the error boundary and is
 * kept until a retry asks again. */
export function screen<P extends object>(load: () => Promise<{ default: ComponentType<P> }>): Screen<P> {
  let loaded: ComponentType<P> | null = null;
  let pending: Promise<unknown> | null = null;
  let failure: { error: unknown } | null = null;
  const reset = () => {
    failure = null;
    pending = null;
    failedScreens.delete(reset);
  };
  const fetch = () =>
    (pending ??= load().then(
      (module) => {
        loaded = module.default;
      },
      (error) => {
        failure = { error };
        failedScreens.add(reset);
      },
    ));
  const Component = (props: P) => {
    // `use` suspends until the fetch has settled; it settles either way, and the next render
    // finds the module or the failure.
    if (!loaded && !failure) use(fetch());
    if (failure) throw failure.error;
    return createElement(loaded!, props);
  };
  return { Component, preload: () => fetch() };
}

/** A tab of a tab bar: its path below the screen's own, its label and its view. */
export interface Tab<P> {
  path: string;
  label: MessageKey;
  view: Screen<P>;
  /** A view reached from another tab's screen: the bar shows that tab as chosen instead. */
  under?: string;
}

/** What every tab of an installation is given. */
export type InstallationTabProps = { installation: Installation };
