// Whether one installation's game runs, for a window without the launcher's state (the console):
// the running games are asked again after each state change and when the connection is back. A
// game that has loaded is Idle to the states and still runs, so the states alone cannot tell.
import { useEffect, useState } from "react";
import { listen, RECONNECTED } from "../bridge/client";
import { getRunningGames } from "../commands/game";

export function useGameRunning(id: string): boolean {
  const [running, setRunning] = useState(false);
  useEffect(() => {
    let live = true;
    let asked = 0;
    // Only the newest answer counts, so a slow early one never brings back an ended game.
    const read = () => {
      const mine = ++asked;
      getRunningGames().then(
        (ids) => {
          if (live && mine === asked) setRunning(Array.isArray(ids) && ids.includes(id));
        },
        () => {},
      );
    };
    read();
    const stops = [listen("game_manager:state", read), listen(RECONNECTED, read)];
    return () => {
      live = false;
      stops.forEach((stop) => stop());
    };
  }, [id]);
  return running;
}
