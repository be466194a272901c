// The signed-in user's own profile on the social service, or null (signed out, or the service
// did not answer): it decides which posts may be deleted and which profile may be edited.
import { useEffect, useState } from "react";
import { myProfile } from "../commands/feed";
import { readProfile, type Profile } from "./records";

export function useMe(): Profile | null {
  const [me, setMe] = useState<Profile | null>(null);
  useEffect(() => {
    let live = true;
    myProfile().then(
      (answer) => live && setMe(readProfile(answer)),
      () => {},
    );
    return () => {
      live = false;
    };
  }, []);
  return me;
}
