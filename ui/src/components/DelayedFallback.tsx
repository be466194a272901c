// What a screen shows while its module is still on the way: nothing for the first 150 ms (a
// module that comes within that time never flashes a loading text), then a loading text.
import { useEffect, useState } from "react";
import { useT } from "../i18n/i18n";

export const FALLBACK_DELAY_MS = 150;

export function DelayedFallback() {
  const t = useT();
  const [late, setLate] = useState(false);
  useEffect(() => {
    const timer = setTimeout(() => setLate(true), FALLBACK_DELAY_MS);
    return () => clearTimeout(timer);
  }, []);
  return late ? (
    <p className="muted page" role="status" data-testid="screen-loading">
      {t("common.loading")}
    </p>
  ) : null;
}
