// Profiles the service suggests, each with Follow.
import { useEffect, useState } from "react";
import { useT } from "../i18n/i18n";
import { follow, suggestedProfiles } from "../commands/feed";
import { ErrorNotice } from "../components/Field";
import { readProfiles, type Profile } from "./records";

export function SuggestedProfiles() {
  const t = useT();
  const [profiles, setProfiles] = useState<Profile[]>([]);
  const [error, setError] = useState<unknown>(null);
  useEffect(() => {
    let live = true;
    suggestedProfiles().then(
      (answer) => live && setProfiles(readProfiles(answer)),
      () => {},
    );
    return () => {
      live = false;
    };
  }, []);
  const toggle = async (profile: Profile) => {
    setError(null);
    try {
      await follow(profile.nickname, !profile.isFollowing);
      setProfiles((current) => current.map((p) => (p.nickname === profile.nickname ? { ...p, isFollowing: !p.isFollowing } : p)));
    } catch (failure) {
      setError(failure);
    }
  };
  if (profiles.length === 0) return null;
  return (
    <div className="card">
      <h2>{t("feed.suggested")}</h2>
      <ul className="list compact">
        {profiles.map((profile) => (
          <li key={profile.nickname} className="row suggested">
            <a className="grow author" href={`#/profile/${encodeURIComponent(profile.nickname)}`} dir="auto">
              <bdi>{profile.displayName}</bdi>
            </a>
            <button type="button" aria-pressed={profile.isFollowing} onClick={() => void toggle(profile)}>
              {t(profile.isFollowing ? "profile.unfollow" : "profile.follow")}
            </button>
          </li>
        ))}
      </ul>
      <ErrorNotice error={error} fallback="feed.failed" onClose={() => setError(null)} />
    </div>
  );
}
