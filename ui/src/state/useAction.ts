// Runs a user's action: clears the last error, keeps the failure's text, then runs `after`.
import { useCallback, useState } from "react";
import { errorText } from "./launcher";

export function useAction(after?: () => unknown) {
  const [error, setError] = useState<string | null>(null);
  const act = useCallback(
    async (work: () => Promise<unknown>) => {
      setError(null);
      try {
        await work();
      } catch (failure) {
        setError(errorText(failure));
      }
      await after?.();
    },
    [after],
  );
  return { error, setError, act };
}
