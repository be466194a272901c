// Runs a user's action: clears the last failure, keeps the new one (shown in the page's
// language by ErrorNotice), then runs `after`.
import { useCallback, useState } from "react";

export function useAction(after?: () => unknown) {
  const [error, setError] = useState<unknown>(null);
  const act = useCallback(
    async (work: () => Promise<unknown>) => {
      setError(null);
      let done = true;
      try {
        await work();
      } catch (failure) {
        setError(failure);
        done = false;
      }
      await after?.();
      return done;
    },
    [after],
  );
  return { error, setError, act };
}
