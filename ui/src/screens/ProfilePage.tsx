// A profile of the social service: its name, its text (as text), its counts and posts, the
// people it follows and who follow it; Follow and Report for others, editing for one's own.
import { useCallback, useEffect, useState } from "react";
import { useT } from "../i18n/i18n";
import { deletePost, feed, follow, followers, following, profile as fetchProfile, myProfile, updateProfile } from "../commands/feed";
import { ErrorNotice, Field, Notice } from "../components/Field";
import { entries, nextCursor, readPosts, readProfile, readProfiles, type Post, type Profile } from "../social/records";
import { PostCard } from "../social/PostCard";
import { ReportDialog } from "../social/ReportDialog";
import { useMe } from "../social/useMe";
import { navigate } from "../router";

type People = "followers" | "following";

function PeopleList({ nickname, which }: { nickname: string; which: People }) {
  const t = useT();
  const [people, setPeople] = useState<Profile[] | null>(null);
  const [cursor, setCursor] = useState<string | null>(null);
  const [error, setError] = useState<unknown>(null);
  const load = useCallback(
    async (from: string | null) => {
      try {
        const answer = await (which === "followers" ? followers : following)(nickname, from);
        setPeople((current) => [...(from ? (current ?? []) : []), ...readProfiles(entries(answer))]);
        setCursor(nextCursor(answer));
      } catch (failure) {
        setError(failure);
        setPeople((current) => current ?? []);
      }
    },
    [nickname, which],
  );
  useEffect(() => void load(null), [load]);
  return (
    <div className="card">
      <h2>{t(which === "followers" ? "profile.followers" : "profile.following")}</h2>
      <ErrorNotice error={error} fallback="feed.failed" />
      {people !== null && people.length === 0 && error === null && <p className="muted">{t("profile.nobody")}</p>}
      <ul className="list compact" aria-label={t(which === "followers" ? "profile.followers" : "profile.following")}>
        {(people ?? []).map((person) => (
          <li key={person.nickname}>
            <a className="author" href={`#/profile/${encodeURIComponent(person.nickname)}`} dir="auto">
              <bdi>{person.displayName}</bdi>
            </a>
          </li>
        ))}
      </ul>
      {cursor && (
        <button type="button" className="link" onClick={() => void load(cursor)}>
          {t("profile.more")}
        </button>
      )}
    </div>
  );
}

function ProfileEditor({ profile, onSaved, onCancel }: { profile: Profile; onSaved: (profile: Profile) => void; onCancel: () => void }) {
  const t = useT();
  const [displayName, setDisplayName] = useState(profile.displayName);
  const [bio, setBio] = useState(profile.bio);
  const [error, setError] = useState<unknown>(null);
  const save = async () => {
    setError(null);
    try {
      const answer = readProfile(await updateProfile({ displayName, bio }));
      onSaved(answer ?? { ...profile, displayName, bio });
    } catch (failure) {
      setError(failure);
    }
  };
  return (
    <form
      className="card stack"
      onSubmit={(event) => {
        event.preventDefault();
        void save();
      }}
    >
      <Field label={t("profile.displayName")}>
        <input value={displayName} maxLength={64} onChange={(event) => setDisplayName(event.target.value)} />
      </Field>
      <Field label={t("profile.bio")}>
        <textarea value={bio} rows={4} maxLength={1000} onChange={(event) => setBio(event.target.value)} />
      </Field>
      <ErrorNotice error={error} fallback="feed.failed" />
      <div className="row">
        <button type="submit" className="primary">
          {t("common.save")}
        </button>
        <button type="button" onClick={onCancel}>
          {t("common.cancel")}
        </button>
      </div>
    </form>
  );
}

export default function ProfilePage({ nickname }: { nickname: string | null }) {
  const t = useT();
  const me = useMe();
  const [profile, setProfile] = useState<Profile | null>(null);
  const [posts, setPosts] = useState<Post[]>([]);
  const [error, setError] = useState<unknown>(null);
  const [people, setPeople] = useState<People | null>(null);
  const [editing, setEditing] = useState(false);
  const [reporting, setReporting] = useState<{ target: "post" | "profile"; id: string } | null>(null);
  const [notice, setNotice] = useState<string | null>(null);

  useEffect(() => {
    let live = true;
    setProfile(null);
    setPeople(null);
    setError(null);
    (nickname === null ? myProfile() : fetchProfile(nickname)).then(
      (answer) => {
        if (!live) return;
        const read = readProfile(answer);
        setProfile(read);
        if (read) void feed({ author: read.nickname }).then((page) => live && setPosts(readPosts(page)), () => {});
      },
      (failure) => live && setError(failure),
    );
    return () => {
      live = false;
    };
  }, [nickname]);

  const mine = profile !== null && me !== null && me.nickname === profile.nickname;
  const toggleFollow = async () => {
    if (!profile) return;
    setError(null);
    try {
      await follow(profile.nickname, !profile.isFollowing);
      setProfile({ ...profile, isFollowing: !profile.isFollowing, followers: Math.max(0, profile.followers + (profile.isFollowing ? -1 : 1)) });
    } catch (failure) {
      setError(failure);
    }
  };

  return (
    <section className="page">
      <h1 dir="auto">{profile ? <bdi>{profile.displayName}</bdi> : t("profile.title")}</h1>
      <ErrorNotice error={error} fallback="profile.failed" onClose={() => setError(null)} />
      {notice && (
        <Notice kind="info" onClose={() => setNotice(null)} closeLabel={t("common.close")}>
          {notice}
        </Notice>
      )}
      {!profile && error === null && (
        <p className="muted card" role="status">
          {t("common.loading")}
        </p>
      )}
      {profile && !editing && (
        <div className="card stack">
          <p className="muted" dir="auto">
            @<bdi>{profile.nickname}</bdi>
          </p>
          {profile.bio && (
            <p className="profile-bio" dir="auto">
              {profile.bio}
            </p>
          )}
          <div className="row">
            <button type="button" className="link" aria-pressed={people === "followers"} onClick={() => setPeople(people === "followers" ? null : "followers")}>
              {t("profile.followersCount", { count: profile.followers })}
            </button>
            <button type="button" className="link" aria-pressed={people === "following"} onClick={() => setPeople(people === "following" ? null : "following")}>
              {t("profile.followingCount", { count: profile.following })}
            </button>
          </div>
          <div className="row">
            {mine ? (
              <button type="button" onClick={() => setEditing(true)}>
                {t("profile.edit")}
              </button>
            ) : (
              <>
                <button type="button" className="primary" aria-pressed={profile.isFollowing} onClick={() => void toggleFollow()}>
                  {t(profile.isFollowing ? "profile.unfollow" : "profile.follow")}
                </button>
                <button type="button" className="ghost" onClick={() => setReporting({ target: "profile", id: profile.nickname })}>
                  {t("feed.report")}
                </button>
              </>
            )}
          </div>
        </div>
      )}
      {profile && editing && (
        <ProfileEditor
          profile={profile}
          onCancel={() => setEditing(false)}
          onSaved={(saved) => {
            setProfile(saved);
            setEditing(false);
            setNotice(t("common.saved"));
          }}
        />
      )}
      {profile && people && <PeopleList nickname={profile.nickname} which={people} />}
      {profile && (
        <div className="stack">
          <h2 className="section-title">{t("profile.posts")}</h2>
          {posts.length === 0 ? (
            <p className="muted">{t("feed.empty")}</p>
          ) : (
            posts.map((post, index) => (
              <PostCard
                key={post.id}
                post={post}
                me={me}
                position={index + 1}
                total={posts.length}
                onChange={(changed) => setPosts((current) => current.map((p) => (p.id === changed.id ? changed : p)))}
                onDelete={(gone) =>
                  void deletePost(gone.id).then(
                    () => setPosts((current) => current.filter((p) => p.id !== gone.id)),
                    (failure) => setError(failure),
                  )
                }
                onReport={(post) => setReporting({ target: "post", id: post.id })}
                onTag={() => navigate("/feed")}
              />
            ))
          )}
        </div>
      )}
      {reporting && (
        <ReportDialog
          target={reporting.target}
          id={reporting.id}
          onCancel={() => setReporting(null)}
          onDone={() => {
            setReporting(null);
            setNotice(t("feed.report.sent"));
          }}
        />
      )}
    </section>
  );
}
